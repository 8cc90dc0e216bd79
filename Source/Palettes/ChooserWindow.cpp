/*
 * Builds the window from the outside in: outer layout, filter box with its search field, list box
 * with its grid, and last the resize grip, which lies outside the layouts. The parts are made with
 * the window or one of its boxes as parent, so they go when the window is deleted and the returned
 * struct only points at them. As no layout places the grip, an event filter on the window does.
 */
#include "Palettes/ChooserWindow.h"

#include "Kit/ChildWindowLink.h"
#include "Kit/DWCollectionViews.h"
#include "Kit/DWResizeView.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Platform/Core/Bundle.h"

#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The window, the list box and the grid's base all use this colour, so they read as one surface.
// The function-local static is built on first use, not at program start.
const Color& listColor()
{
    static const Color color = Color::colorWithCalibratedRed(0.102f, 0.1059f, 0.1294f, 1.0f);
    return color;
}

const Color& filterColor()
{
    static const Color color = Color::colorWithCalibratedRed(0.1451f, 0.149f, 0.1765f, 1.0f);
    return color;
}

constexpr int kMargin = 6;
constexpr int kGripSize = 16;

// Keeps the grip in the window's bottom right corner as the window resizes.
class CornerKeeper : public QObject
{
public:
    // The window is the parent, so the filter lives as long as the window it watches.
    CornerKeeper(QWidget* window, QWidget* grip) : QObject(window), _grip(grip)
    {
        window->installEventFilter(this);
        // Without this first call the grip would stay at its default position until the next
        // resize.
        _place(window);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            _place(static_cast<QWidget*>(watched));
        // Returning false lets the resize event go on to the window, whose layout depends on it.
        return false;
    }

private:
    void _place(QWidget* window)
    {
        // In a window of 250 × 350 the 16 point grip goes to (234, 334). Raising it keeps it above
        // sibling boxes that cover the same corner.
        _grip->move(window->width() - _grip->width(), window->height() - _grip->height());
        _grip->raise();
    }
    QWidget* _grip;
};

}

ChooserWindow ChooserWindow::make(const QString& objectName, const QSize& size)
{
    ChooserWindow frame;
    frame.window = new DWTitlelessKeyWindow;
    frame.window->setObjectName(objectName);
    frame.window->setBackgroundColor(listColor());
    frame.window->setMinimumSize(250, 350);
    frame.window->resize(size);

    auto* layout = new QVBoxLayout(frame.window);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);

    frame.filterBox = new DWRoundedBox(frame.window);
    frame.filterBox->setObjectName(QStringLiteral("filterBox"));
    frame.filterBox->setBackgroundColor(filterColor());
    frame.filterLayout = new QVBoxLayout(frame.filterBox);
    frame.filterLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    frame.filterLayout->setSpacing(kMargin);
    frame.searchField = new QLineEdit(frame.filterBox);
    frame.searchField->setObjectName(QStringLiteral("searchField"));
    frame.searchField->setPlaceholderText(LocalizedString(QStringLiteral("Search")));
    frame.searchField->setClearButtonEnabled(true);
    frame.filterLayout->addWidget(frame.searchField);
    layout->addWidget(frame.filterBox);

    frame.backgroundBox = new DWRoundedBox(frame.window);
    frame.backgroundBox->setObjectName(QStringLiteral("backgroundBox"));
    frame.backgroundBox->setBackgroundColor(listColor());
    frame.listLayout = new QVBoxLayout(frame.backgroundBox);
    // Only the bottom has a margin, so the grid reaches the other three edges of its box.
    frame.listLayout->setContentsMargins(0, 0, 0, kMargin);
    frame.listLayout->setSpacing(kMargin);
    frame.collectionView = new DWSelectableCollectionView(frame.backgroundBox);
    frame.collectionView->setObjectName(QStringLiteral("collectionView"));
    frame.collectionView->setSelectionMode(QAbstractItemView::SingleSelection);
    frame.collectionView->setDragEnabled(false);
    frame.collectionView->setUniformItemSizes(true);
    frame.collectionView->setFrameShape(QFrame::NoFrame);
    QPalette colours = frame.collectionView->palette();
    colours.setColor(QPalette::Base, listColor().toQColor());
    colours.setColor(QPalette::Text, Qt::white);
    frame.collectionView->setPalette(colours);
    // This stretch and the list box's own below give all spare height to the grid, while the
    // filter box keeps its natural height.
    frame.listLayout->addWidget(frame.collectionView, 1);
    layout->addWidget(frame.backgroundBox, 1);

    // The grip sits over the window's bottom right corner, above the boxes.
    frame.resizeView = new DWResizeView(frame.window);
    frame.resizeView->setResizeDirection(2);
    frame.resizeView->setImageNamed(QStringLiteral("palette-resize-bottomright"));
    frame.resizeView->resize(kGripSize, kGripSize);
    // Comes after the grip has its size, which the placement subtracts. The window owns the
    // object, so its pointer is not kept.
    new CornerKeeper(frame.window, frame.resizeView);
    return frame;
}

void ChooserWindow::orderOut() const
{
    window->parentLink()->detach();
    window->hide();
}
