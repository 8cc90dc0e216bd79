#include "Palettes/CarrouselWindow.h"

#include "Palettes/ResourceCarrouselView.h"

#include <QEvent>
#include <QRegion>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CarrouselWindow::CarrouselWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(u"carrouselWindow"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new ResourceCarrouselView(this);
    layout->addWidget(_view);
    resize(kSide, kSide);
    setFocusProxy(_view);
}

bool CarrouselWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        emit resignedKey();
    return QWidget::event(event);
}

void CarrouselWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the ring's disc is the window: without a compositor a see-through part would show
    // black. The hub is inset by 10 and no picture reaches beyond it.
    setMask(QRegion(rect().adjusted(kMaskInset, kMaskInset, -kMaskInset, -kMaskInset), QRegion::Ellipse));
}

void CarrouselWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit shown();
}
