// The window's panes: the split views with their divider limits, collapsing and resizing; the
// details pane sliding in from the left; the bottom bar that slides away below the window's
// lower edge and comes back when the pointer touches it; the button states refreshed as the
// window updates; the window becoming and stopping being the active one.
//
// The slides move only their own widget: the details pane slides over the canvas, which takes
// its new size once (after a slide in, before a slide out), and the bottom bar slides over the
// content, so no animation frame repaints the whole canvas.
#include "Documents/ComicWindow.h"

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Documents/WindowPaneServices.h"
#include "Kit/DWMenuButton.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/KitStyle.h"
#include "Kit/YKFilterBar/YKFilterBar.h"
#include "Model/Comic.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Threads/DelayedPerform.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The faded side border of the main background, the details pane's left inset; ours has none.
constexpr int kMainBackgroundBorderWidth = 0;

}

// ============================================================================================
// Building
// ============================================================================================

void ComicWindow::_buildBottomBar(QWidget* stack)
{
    auto* bar = new DWSmoothBorderView(_content);
    bar->setObjectName(u"bottomBar"_s);
    bar->setColor(Color::fromQColor(QColor(72, 72, 72)));
    bar->setShowLeftBorder(false);
    bar->setShowRightBorder(false);
    _bottomBar = bar;
    auto* layout = new QVBoxLayout(_bottomBar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& title, const QString& action) {
        auto* item = new QToolButton;
        item->setObjectName(name);
        item->setText(LocalizedString(title));
        if (!action.isEmpty())
            connect(item, &QToolButton::clicked, this, [this, action] { performAction(action); });
        buttons->addWidget(item);
        return item;
    };
    // The details button's gradient runs across it.
    KitStyle::setHorizontalGradient(button(u"showDetailsButton"_s, u"Details"_s, u"toggleDetails:"_s), true);
    // A click adds a page; the arrow, or a press held for a moment, offers the other kinds.
    auto* newPage = new DWMenuButton;
    newPage->setObjectName(u"newPageButton"_s);
    newPage->setText(LocalizedString(u"New Page"_s));
    connect(newPage, &QAbstractButton::clicked, this, [this] { performAction(u"addPage:"_s); });
    buttons->addWidget(newPage);
    auto* menu = new QMenu(newPage);
    for (const auto& [title, action] : {std::pair{u"Add Page"_s, u"addPage:"_s},
                                        std::pair{u"Add Two-Page Spread"_s, u"addTwoPageSpread:"_s},
                                        std::pair{u"Add Page with Grid Layout…"_s, u"addPageWithGridLayout:"_s}}) {
        QAction* item = menu->addAction(LocalizedString(title));
        item->setObjectName(action);
        connect(item, &QAction::triggered, this, [this, selector = action] { performAction(selector); });
    }
    newPage->setMenu(menu);
    newPage->setEnabled(false);
    _newPageButton = newPage;
    buttons->addStretch(1);
    button(u"undoButton"_s, u"Undo"_s, u"undo:"_s)->setEnabled(false);
    button(u"smallerButton"_s, u"Smaller"_s, u"toolbarSmaller:"_s)->setEnabled(false);
    button(u"biggerButton"_s, u"Bigger"_s, u"toolbarBigger:"_s)->setEnabled(false);
    layout->addLayout(buttons);
    layout->addWidget(stack, 1);
    _bottomBar->resize(width(), kBottomBarHeight);
}

void ComicWindow::_setUpPanes()
{
    _mainSplitter->setDelegate(this);
    _detailsSplitter->setDelegate(this);
    // Opaque, so sliding it over the canvas paints only the pane, not the canvas beneath.
    _details->setAutoFillBackground(true);
    _detailsSlide = new QPropertyAnimation(_details, "pos", this);
    _detailsSlide->setDuration(kDetailsSlideMs);
    _detailsSlide->setEasingCurve(QEasingCurve::InOutQuad);
    _bottomBarSlide = new QPropertyAnimation(_bottomBar, "pos", this);
    _bottomBarSlide->setDuration(kBottomBarSlideMs);
    _bottomBarSlide->setEasingCurve(QEasingCurve::InOutQuad);
    if (QWidget* styleHost = paneHost(WindowPane::StyleInspector))
        styleHost->installEventFilter(this);
    if (auto* scroll = _styleDocumentView->parentWidget())
        scroll->installEventFilter(this);   // the viewport: its width is the document's

    // The bar starts below the lower edge; the lowest strip of the window brings it back.
    _installBottomTracking(QRect(0, height() - kBottomStripHeight, width(), kBottomStripHeight), false);

    if (!_document)
        return;
    ComicDocument* document = _document;
    // The style browser filters by the bar itself; the document has nothing to add.
    // One segment of the snippet kinds; its handler does nothing, the bar shows the choice.
    QStringList filters;
    for (const QString& key : filterBarTitles())
        filters.append(LocalizedString(key));
    _filterBar->addItems(filters, {}, [this] {
        if (_document)
            _document->_filterBarClicked();
        // The style browser shows what the bar chose.
        const int chosen = _filterBar->selectedIndexInSegment(0);
        auto* browser = dynamic_cast<StyleBrowserPane*>(paneController(WindowPane::StyleBrowser));
        if (browser && chosen >= 0 && chosen < filterBarTitles().size())
            browser->filterBarChose(filterBarTitles().at(chosen));
    });
    connect(document, &ComicDocument::validationInputsChanged, this, [this] {
        DelayedPerform::performOncePerPass(this, u"windowDidUpdate"_s, [this] {
            if (_document && !_closing)
                _document->windowDidUpdate();
        });
    });
    // A reverted comic brings its own view settings: the details pane follows them.
    connect(document, &ComicDocument::documentReverted, this, [this] {
        if (!_document || _closing)
            return;
        const auto settings = _document->comic() ? _document->comic()->viewSettings() : nullptr;
        const bool shown = settings && settings->detailsShown();
        if (shown != _document->detailsShown())
            _document->setDetailsShown(shown);
    });
    connect(document, &ComicDocument::windowStateChanged, this, [this](const QString& key, bool value) {
        const QString name = key == u"undoValid"_s      ? u"undoButton"_s
                             : key == u"biggerValid"_s  ? u"biggerButton"_s
                             : key == u"smallerValid"_s ? u"smallerButton"_s
                                                        : QString();
        if (!name.isEmpty()) {
            if (auto* item = _bottomBar->findChild<QToolButton*>(name))
                item->setEnabled(value);
        }
    });
}

const QStringList& ComicWindow::filterBarTitles()
{
    static const QStringList titles{u"All Snippets"_s, u"Captions"_s, u"Images"_s, u"Effects"_s,
                                    u"Panes"_s,        u"Groups"_s,   u"SprayCan"_s};
    return titles;
}

void ComicWindow::selectFilterBarTitle(const QString& title)
{
    const int index = int(filterBarTitles().indexOf(title));
    if (_filterBar && index >= 0 && _filterBar->segmentCount() > 0)
        _filterBar->deselectAllItemsExcept(0, index);
}

void ComicWindow::_configurePanes()
{
    if (!_document)
        return;
    // The details pane follows the comic's view settings; before the window is fully set up it
    // takes its place at once, without a sound.
    const auto settings = _document->comic() ? _document->comic()->viewSettings() : nullptr;
    const bool shown = settings && settings->detailsShown();
    _document->setDetailsShown(shown);
    // The canvas may not be linked with the document yet: the pane is placed here.
    _slideDetailsPane(shown ? kDetailsPaneWidth : 0.0f, false);
    // The selection inspector starts 100 points tall at the bottom of the details pane.
    const int total = std::max(0, _content->height() - _detailsSplitter->handleWidth());
    _detailsSplitter->setSizes({std::max(0, total - kDetailsDividerOffset), std::min(total, kDetailsDividerOffset)});
    _document->windowDidUpdate();
    setNewPageButtonEnabled(_document->newPageValid());
}

void ComicWindow::setNewPageButtonEnabled(bool enabled)
{
    if (_newPageButton)
        _newPageButton->setEnabled(enabled);
}

// ============================================================================================
// Split views
// ============================================================================================

ComicWindow::SplitRole ComicWindow::roleOfSplitView(const PaneSplitView& splitView) const
{
    if (&splitView == _mainSplitter)
        return SplitRole::Main;
    if (&splitView == _detailsSplitter)
        return SplitRole::Details;
    return SplitRole::Other;
}

int ComicWindow::constrainMinCoordinate(SplitRole role, const PaneSplitView& splitView, int proposed, int divider)
{
    switch (role) {
    case SplitRole::Main:
        return divider == 0 ? splitView.originOfSubview(0) + 200 : proposed;
    case SplitRole::Details:
        if (divider == 0)
            return splitView.originOfSubview(0) + 75;
        return divider == 1 ? splitView.originOfSubview(1) + 200 : proposed;
    case SplitRole::Other:
        if (divider == 0)
            return splitView.originOfSubview(0) + 75;
        return divider == 1 ? splitView.originOfSubview(1) + 200 : proposed;
    }
    return proposed;
}

int ComicWindow::constrainMaxCoordinate(SplitRole role, const PaneSplitView& splitView, int proposed, int divider)
{
    const int thickness = splitView.handleWidth();
    switch (role) {
    case SplitRole::Main:
        return divider == 0 ? splitView.farEdgeOfSubview(1) - 270 - thickness : proposed;
    case SplitRole::Details: {
        const QRect frame = splitView.geometry();
        return std::min(proposed, frame.y() + frame.height() - 100);
    }
    case SplitRole::Other:
        if (divider == 0)
            return splitView.farEdgeOfSubview(1) - 200 - thickness;
        return divider == 1 ? splitView.farEdgeOfSubview(2) - 75 - thickness : proposed;
    }
    return proposed;
}

int ComicWindow::constrainMinCoordinate(PaneSplitView& splitView, int proposed, int divider)
{
    return constrainMinCoordinate(roleOfSplitView(splitView), splitView, proposed, divider);
}

int ComicWindow::constrainMaxCoordinate(PaneSplitView& splitView, int proposed, int divider)
{
    return constrainMaxCoordinate(roleOfSplitView(splitView), splitView, proposed, divider);
}

bool ComicWindow::canCollapseSubview(PaneSplitView&, QWidget* subview)
{
    return !(subview && _comicView && (subview == _comicView || subview->isAncestorOf(_comicView)));
}

void ComicWindow::resizeSubviewsKeepingLast(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent)
{
    const int n = splitView.count();
    if (n < 2 || oldSizes.size() != n)
        return;
    const QSize size = splitView.size();
    const int extent = splitView.orientation() == Qt::Horizontal ? size.width() : size.height();
    QList<int> sizes = oldSizes;
    sizes[n - 2] = std::max(0, sizes[n - 2] + extent - oldExtent);
    splitView.setSizes(sizes);
}

void ComicWindow::resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent)
{
    resizeSubviewsKeepingLast(splitView, oldSizes, oldExtent);
}

// ============================================================================================
// Content layout
// ============================================================================================

void ComicWindow::_layOutContent()
{
    if (!_content)
        return;
    const int w = _content->width();
    const int h = _content->height();
    const int mainX = std::clamp(int(std::lround(_mainSplitViewX)), 0, w);
    _mainSplitter->setGeometry(mainX, 0, w - mainX, h);
    if (!isSlidingDetails()) {
        const int paneWidth = std::max(0, int(kDetailsPaneWidth) - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        if (_document && _document->detailsShown()) {
            _details->setGeometry(kMainBackgroundBorderWidth, 0, paneWidth, h);
        } else {
            _details->resize(_details->width(), h);
        }
    } else {
        _details->resize(_details->width(), h);
    }
    _bottomBar->resize(w, kBottomBarHeight);
    if (!isSlidingBottomBar())
        _bottomBar->move(0, bottomBarShown() ? h - kBottomBarHeight : h);
    _bottomBar->raise();
    // The tracking area follows the content's size.
    if (bottomBarShown())
        _installBottomTracking(QRect(0, h - kBottomBarHeight, w, kBottomBarHeight), true);
    else
        _installBottomTracking(QRect(0, h - kBottomStripHeight, w, kBottomStripHeight), false);
}

// ============================================================================================
// Details pane
// ============================================================================================

bool ComicWindow::isSlidingDetails() const
{
    return _detailsSlide && _detailsSlide->state() == QAbstractAnimation::Running;
}

void ComicWindow::_slideDetailsPane(float width, bool animated)
{
    if (!_details || !_content)
        return;
    _detailsSlide->stop();
    _detailsSlide->disconnect(this);
    const int h = _content->height();
    const int paneWidth = std::max(0, int(std::lround(width)) - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    if (width > 0) {
        const QPoint target(kMainBackgroundBorderWidth, 0);
        if (!_details->isVisible())
            _details->setGeometry(kMainBackgroundBorderWidth - paneWidth, 0, paneWidth, h);
        else
            _details->resize(paneWidth, h);
        _details->show();
        _details->raise();
        _bottomBar->raise();
        if (!animated || _details->pos() == target) {
            _details->move(target);
            _mainSplitViewX = width;
            _layOutContent();
            return;
        }
        // The canvas keeps its size under the sliding pane and takes the new one once at the end.
        connect(_detailsSlide, &QPropertyAnimation::finished, this, [this, width] {
            _mainSplitViewX = width;
            _layOutContent();
        });
        _detailsSlide->setStartValue(_details->pos());
        _detailsSlide->setEndValue(target);
        _detailsSlide->start();
        return;
    }
    // Hiding: the canvas takes the room at once, under the pane that slides out over it.
    _mainSplitViewX = 0;
    _layOutContent();
    if (!animated || !_details->isVisible()) {
        _details->hide();
        return;
    }
    _details->raise();
    _bottomBar->raise();
    connect(_detailsSlide, &QPropertyAnimation::finished, _details, &QWidget::hide);
    _detailsSlide->setStartValue(_details->pos());
    _detailsSlide->setEndValue(QPoint(kMainBackgroundBorderWidth - _details->width(), 0));
    _detailsSlide->start();
}

// ============================================================================================
// Bottom bar
// ============================================================================================

bool ComicWindow::isSlidingBottomBar() const
{
    return _bottomBarSlide && _bottomBarSlide->state() == QAbstractAnimation::Running;
}

void ComicWindow::_installBottomTracking(const QRect& rect, bool shown)
{
    _bottomTracking.rect = rect;
    _bottomTracking.shown = shown;
    _bottomTracking.inside = _pointer && rect.contains(*_pointer);
}

void ComicWindow::showBottomBar()
{
    if (!_bottomBar || !_content)
        return;
    const int h = _content->height();
    _bottomBarSlide->stop();
    _bottomBarSlide->setStartValue(_bottomBar->pos());
    _bottomBarSlide->setEndValue(QPoint(0, h - kBottomBarHeight));
    _bottomBar->raise();
    _bottomBarSlide->start();
    _installBottomTracking(QRect(0, h - kBottomBarHeight, _bottomBar->width(), kBottomBarHeight), true);
}

void ComicWindow::hideBottomBar()
{
    if (!_bottomBar || !_content)
        return;
    const int h = _content->height();
    _bottomBarSlide->stop();
    _bottomBarSlide->setStartValue(_bottomBar->pos());
    _bottomBarSlide->setEndValue(QPoint(0, h));
    _bottomBarSlide->start();
    _installBottomTracking(QRect(0, h - kBottomStripHeight, _content->width(), kBottomStripHeight), false);
}

void ComicWindow::mouseEntered(bool areaShown)
{
    if (!areaShown)
        showBottomBar();
}

void ComicWindow::mouseExited(bool areaShown)
{
    if (areaShown)
        hideBottomBar();
}

void ComicWindow::_pointerMoved(std::optional<QPoint> point)
{
    _pointer = point;
    const bool inside = point && _bottomTracking.rect.contains(*point);
    if (inside == _bottomTracking.inside)
        return;
    _bottomTracking.inside = inside;
    if (inside)
        mouseEntered(_bottomTracking.shown);
    else
        mouseExited(_bottomTracking.shown);
}

// ============================================================================================
// Window events
// ============================================================================================

void ComicWindow::styleOrSelectionViewDidResize()
{
    QWidget* styleHost = paneHost(WindowPane::StyleInspector);
    if (!styleHost || !_styleDocumentView)
        return;
    _styleDocumentView->resize(_styleDocumentView->width(), styleHost->height());
}

bool ComicWindow::_panesEventFilter(QObject* watched, QEvent* event)
{
    if (watched == _content) {
        if (event->type() == QEvent::Resize)
            _layOutContent();
        if (event->type() == QEvent::Show && windowHandle()) {
            windowHandle()->removeEventFilter(this);
            windowHandle()->installEventFilter(this);
        }
        return false;
    }
    if (watched == windowHandle() && windowHandle()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            _pointerMoved(_content->mapFrom(this, move->position().toPoint()));
        } else if (event->type() == QEvent::Leave) {
            _pointerMoved(std::nullopt);
        }
        return false;
    }
    if (watched == paneHost(WindowPane::StyleInspector) && event->type() == QEvent::Resize) {
        styleOrSelectionViewDidResize();
        return false;
    }
    if (_styleDocumentView && watched == _styleDocumentView->parentWidget() && event->type() == QEvent::Resize) {
        // The document keeps the scroll view's width.
        _styleDocumentView->resize(static_cast<QWidget*>(watched)->width(), _styleDocumentView->height());
        if (QWidget* styleHost = paneHost(WindowPane::StyleInspector))
            styleHost->resize(static_cast<QWidget*>(watched)->width(), styleHost->height());
    }
    return false;
}

void ComicWindow::_panesChangeEvent(QEvent* event)
{
    if (!_document || _closing)
        return;
    switch (event->type()) {
    case QEvent::ActivationChange:
        if (isActiveWindow()) {
            _document->windowDidBecomeMain();
        } else {
            // Asked once the window that takes over is the active one, so the current document
            // is known.
            QTimer::singleShot(0, this, [this] {
                if (_document && !_closing && !isActiveWindow())
                    _document->windowDidResignMain();
            });
        }
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        _document->textSelectionColorChanged();
        break;
    default:
        break;
    }
}
