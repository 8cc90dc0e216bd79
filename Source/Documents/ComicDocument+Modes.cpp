// The two modes that take the window over: spray-can mode, in which presses on the canvas go to
// the spray can, and the darkened window while a picture opens in the image-editing mode, with
// the particle burst when it comes back.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Documents/ComicWindow.h"
#include "Documents/WindowPaneServices.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

ComicDocument::SprayCanvasMaker& sprayCanvasMaker()
{
    static ComicDocument::SprayCanvasMaker maker;
    return maker;
}

// How long a change of the overlay's darkness takes to show, as an implicit fade.
constexpr int kOverlayFadeMs = 250;

// A black cover over the window's content whose darkness fades to each value it is given. It
// takes every click and wheel turn itself, so nothing underneath reacts while it is there.
class NixelOverlay : public QWidget
{
public:
    explicit NixelOverlay(QWidget* content)
        : QWidget(content)
    {
        setObjectName(u"nixelOverlay"_s);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(content->rect());
        content->installEventFilter(this);
        _fade.setDuration(kOverlayFadeMs);
        QObject::connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            _opacity = value.toDouble();
            update();
        });
    }

    double opacity() const { return _opacity; }

    void fadeTo(double opacity)
    {
        _fade.stop();
        _fade.setStartValue(_opacity);
        _fade.setEndValue(opacity);
        _fade.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, qBound(0, int(std::lround(_opacity * 255)), 255)));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    double _opacity = 0;
    QVariantAnimation _fade;
};

// While it lives, no key, pointer or shortcut reaches any widget: the nested fade-in loop must
// not let a click or a key close the document under the image editor that is about to open.
class InputBlocker : public QObject
{
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

}

// ---- Spray-can mode ----

void ComicDocument::setSprayCanvasMaker(SprayCanvasMaker maker)
{
    sprayCanvasMaker() = std::move(maker);
}

std::shared_ptr<DWCanvas> ComicDocument::prepForSpraying()
{
    const std::shared_ptr<Sheet> sheet = selectedSheet();
    if (!sheet)
        return nullptr;
    deselectAll();
    if (!sprayCanvasMaker()) {
        logFailure(u"no spray can is installed: spray-can mode stays off"_s);
        return nullptr;
    }
    std::shared_ptr<DWCanvas> canvas = sprayCanvasMaker()(sheet->size());
    if (!canvas) {
        logFailure(u"could not make a spray canvas of %1 x %2 points"_s.arg(sheet->size().width).arg(sheet->size().height));
        return nullptr;
    }
    setSpraying(true);
    if (_comicView)
        _comicView->scrollRectToVisible(_comicView->convertRectFromSheet(Rect(ZeroPoint, sheet->size()), sheet.get()));
    return canvas;
}

void ComicDocument::cleanupAfterSpraying()
{
    setSpraying(false);
}

// ---- The image-editing overlay ----

QWidget* ComicDocument::nixelOverlay() const
{
    return _overlayView;
}

void ComicDocument::showNixelOverlay()
{
    ComicWindow* window = this->window();
    QWidget* content = window ? window->centralWidget() : nullptr;
    if (!content)
        return;
    if (_overlayView)
        _overlayView->deleteLater();
    auto* overlay = new NixelOverlay(content);
    overlay->show();
    overlay->raise();
    _overlayView = overlay;
    QPointer<ComicDocument> self(this);
    QTimer::singleShot(0, overlay, [self] {
        if (self)
            self->delayedSetOverlayOpacity(0.5);
    });
    // The fade shows before the modal editing window comes up; nothing the user does meanwhile
    // is taken.
    InputBlocker blocker;
    QEventLoop loop;
    QTimer::singleShot(kOverlayFadeInMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ComicDocument::delayedSetOverlayOpacity(double opacity)
{
    if (auto* overlay = static_cast<NixelOverlay*>(_overlayView.data()))
        overlay->fadeTo(opacity);
}

void ComicDocument::hideNixelOverlay()
{
    auto* overlay = static_cast<NixelOverlay*>(_overlayView.data());
    if (!overlay)
        return;
    overlay->fadeTo(0);
    QTimer::singleShot(kOverlayRemovalDelayMs, overlay, [overlay] {
        overlay->hide();
        overlay->deleteLater();
    });
    _overlayView = nullptr;
}

void ComicDocument::nixelDoneInRect(const Rect& rect)
{
    ComicWindow* window = this->window();
    if (!window || !_comicView)
        return;
    auto* particles = dynamic_cast<ParticleBurstPane*>(window->paneController(WindowPane::ParticleWindow));
    if (!particles)
        return;
    const Rect inView = _comicView->convertRectToViewport(rect);
    const QRect local = inView.toQRectF().toAlignedRect();
    particles->oneShotInRect(QRect(_comicView->viewport()->mapToGlobal(local.topLeft()), local.size()));
}
