/*
 * Builds and runs the window in which a comic document is edited. The constructor makes the
 * widgets, the menus and empty hosts for the panes; windowControllerDidLoadNib then links the
 * canvas with the document and fills the hosts with controllers from registered factories. Menu
 * items, buttons and shortcuts meet in performAction, which asks validateMenuItem before it acts,
 * so they obey the same rules. Work put off to a later pass checks _closing, which close() sets
 * once before it takes the parts down in a fixed order.
 */
#include "Documents/ComicWindow.h"

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/Overview.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/DWSplitView.h"
#include "Kit/YKFilterBar/YKFilterBar.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Threads/DelayedPerform.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One table shared by all windows, with at most one factory for a pane.
std::map<WindowPane, WindowPaneFactory>& paneFactories()
{
    static std::map<WindowPane, WindowPaneFactory> factories;
    return factories;
}

// A menu row added through addMenuRow, with the code that carries it out. For a separator the
// handler is null.
struct ExtraRow
{
    MenuRow row;
    std::function<void(ComicWindow&)> handler;
};

// A static inside a function exists from the first call on. The rows are added while other source
// files initialise their constants, in an order C++ does not fix, so a plain global might not be
// constructed yet.
std::vector<ExtraRow>& extraRows()
{
    static std::vector<ExtraRow> rows;
    return rows;
}

// Shared by all windows and empty until setDocumentValidator is called, which is why
// validateMenuItem tests it before asking.
ComicWindow::Validator& documentValidator()
{
    static ComicWindow::Validator validator;
    return validator;
}

// A state without a check mark. The empty optional makes validateMenus turn the item's checkable
// flag off, whereas false would leave it checkable but unchecked.
MenuItemState only(bool enabled)
{
    return MenuItemState{enabled, std::nullopt, {}};
}

// Tells apart rows that share an action: "zoomToXPercent:" with tag 25 becomes
// "zoomToXPercent:#25", while tag 0 leaves the action as it is. validateMenus splits the key at
// the first '#', so an action name must not contain one.
QString actionKey(const QString& action, int tag)
{
    return tag ? u"%1#%2"_s.arg(action).arg(tag) : action;
}

// The document's canvas side, used as it becomes available: the document may or may not yet
// answer the canvas's questions, hold a view, or add a page of its own.
ComicViewDelegate* canvasDelegateOf(ComicDocument* document)
{
    // Going through the Document base makes this a run-time check. It gives null when the document
    // is null or is not a ComicViewDelegate as well, so callers must test the result.
    return dynamic_cast<ComicViewDelegate*>(static_cast<Document*>(document));
}

// A template so that each "requires" is decided for the actual document class: a call the class
// lacks is left out at compile time instead of breaking the build. The other document helpers
// below work the same way.
template <typename D>
void connectDocumentWithView(D& document, ComicView* view)
{
    if constexpr (requires { document.setComicView(view); })
        document.setComicView(view);
    // The delegate is in place before awakeFromNib runs and before the view is given any content.
    if (ComicViewDelegate* delegate = canvasDelegateOf(&document)) {
        view->setDelegate(delegate);
        view->awakeFromNib();
    }
    // A document that makes the link itself is left to do so. Otherwise the comic's existing
    // elements and then its sheets are handed to the view here, provided there is a comic and a
    // delegate to answer for it.
    if constexpr (requires { document._connectComicWithDocumentAndView(); }) {
        document._connectComicWithDocumentAndView();
    } else if (document.comic() && canvasDelegateOf(&document)) {
        view->comicDidAddElements(document.comic()->elements());
        view->comicDidAddSheets(document.comic()->sheets());
    }
}

// Undoes connectDocumentWithView from the inside out: first the link with the comic, then the
// view's observing, then the delegate, and last the document's pointer to the view. Observing has
// to stop while the view still has its delegate.
template <typename D>
void disconnectDocumentFromView(D& document, ComicView* view)
{
    if constexpr (requires { document._disconnectComicWithDocumentAndView(); })
        document._disconnectComicWithDocumentAndView();
    view->stopObservingDelegate();
    view->setDelegate(nullptr);
    if constexpr (requires { document.setComicView(nullptr); })
        document.setComicView(nullptr);
}

// Gives an empty comic its first page, by the document's own addPage if it has one. Otherwise a
// blank one-page sheet is marked as initialized before it is added, so whoever hears of the new
// sheet finds it ready.
template <typename D>
void addFirstPage(D& document)
{
    if constexpr (requires { document.addPage(); }) {
        document.addPage();
    } else {
        Comic* comic = document.comic();
        if (!comic)
            return;
        const std::shared_ptr<Sheet> sheet = comic->newBlankOnePageSheet();
        sheet->setInitialized(true);
        comic->addSheet(sheet);
    }
}

// An empty result means that the document has no say at all, which differs from an answer that
// disables the item.
template <typename D>
std::optional<MenuItemState> documentValidation(D& document, const QString& action)
{
    if constexpr (requires { document.validateMenuItem(action).enabled; }) {
        const auto answer = document.validateMenuItem(action);
        return MenuItemState{answer.enabled, answer.checked, answer.reason};
    } else {
        return std::nullopt;
    }
}

}

// ============================================================================================
// Icon overlay
// ============================================================================================

IconOverlay::IconOverlay(QWidget* parent)
    : QWidget(parent)
{
    // Clicks go through to the canvas underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(40, 40);
}

// The busy animation writes this property for each of its frames, so every new value has to ask
// for a repaint.
void IconOverlay::setScale(qreal scale)
{
    _scale = scale;
    update();
}

void IconOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = rect().center();
    // The origin moves to the middle first, so that the scale grows the drawing from its centre
    // and not from the top left corner.
    painter.translate(center);
    painter.scale(_scale, _scale);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    painter.setBrush(QColor(60, 60, 60, 160));
    painter.drawRoundedRect(QRectF(-16, -16, 32, 32), 6, 6);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(QPointF(0, 0), 6, 6);
}

// ============================================================================================
// Building
// ============================================================================================

ComicWindow::ComicWindow(ComicDocument* document, QWidget* parent)
    : QMainWindow(parent)
    , _document(document)
{
    // Closing leaves the object alive; deleting the window is up to its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1200, 800);
    _buildPanes();
    _buildMenus();
    // A window can be made without a document. It then has its panes and menus, but nothing is
    // connected and windowControllerDidLoadNib does nothing.
    if (document) {
        // The edited state shows in two places: the mark in the title, and the Save and Revert
        // items.
        connect(document, &Document::documentEditedChanged, this, [this] {
            updateTitle();
            validateMenus();
        });
        connect(document, &Document::displayNameChanged, this, &ComicWindow::updateTitle);
        // What the menus read changed: re-validated once per pass (actions check again when run).
        connect(document, &ComicDocument::validationInputsChanged, this, [this] {
            DelayedPerform::performOncePerPass(this, u"validateMenus"_s, [this] { validateMenus(); });
        });
        connect(document, &ComicDocument::busyAnimationStarted, this, &ComicWindow::startBusyAnimation);
        connect(document, &ComicDocument::busyAnimationStopped, this, &ComicWindow::stopBusyAnimation);
        connect(document, &ComicDocument::openProgressShown, this, &ComicWindow::_showOpenProgressWindow);
        connect(document, &ComicDocument::openProgressHidden, this, &ComicWindow::_hideOpenProgressWindow);
        // The dialog is gone once opening is over, so a late report is dropped. The value is
        // capped at the dialog's maximum.
        connect(document, &ComicDocument::openProgressAdvanced, this, [this](int value) {
            if (_openProgress)
                _openProgress->setValue(std::min(value, _openProgress->maximum()));
        });
        // Warnings found after the comic is on screen (pictures restored later) are told too;
        // before that, the first drawing tells them all.
        connect(document, &ComicDocument::documentWarningsAdded, this, [this] {
            if (_drawnOnce)
                _queueWarningsAlert();
            // A panel that is already open is filled again, so its list keeps up with the
            // document.
            if (_warningsPanel && _warningsPanel->isVisible())
                showDocumentWarnings();
        });
        // The canvas is unlinked and linked again so that it lets go of the old content and
        // receives that of the reverted comic. The fit is made anew because the page size may have
        // changed.
        connect(document, &ComicDocument::documentReverted, this, [this] {
            if (!_document || !_comicView)
                return;
            disconnectDocumentFromView(*_document, _comicView);
            connectDocumentWithView(*_document, _comicView);
            _adjustViewBounds();
            zoomToFit();
        });
    }
    updateTitle();
}

// Covers a window that is deleted without having been closed; closed() is then emitted from here.
// After an earlier close the call returns at once.
ComicWindow::~ComicWindow()
{
    close();
}

// A later registration replaces an earlier one for the same pane. Windows already set up keep the
// controllers they have.
void ComicWindow::registerPaneFactory(WindowPane pane, WindowPaneFactory factory)
{
    paneFactories()[pane] = std::move(factory);
}

void ComicWindow::unregisterPaneFactory(WindowPane pane)
{
    paneFactories().erase(pane);
}

// Makes the widgets with empty hosts; the controllers that fill them come later, in
// windowControllerDidLoadNib. Most widgets start without a parent and get one, which then owns
// them, when they are put into a splitter or layout.
void ComicWindow::_buildPanes()
{
    const QColor grey1(128, 128, 128);   // canvas background
    // The window's, page strip's and library's backgrounds; the kit's controls on them take it.
    const auto background = [](const QString& name) {
        auto* view = new DWSmoothBorderView;
        view->setObjectName(name);
        view->setColor(vestrelGrey2());
        return view;
    };

    // Makes the empty, marginless container for a pane and records it in _hosts, where paneHost
    // and the controller factories find it.
    auto makeHost = [this](WindowPane pane, const QString& name) {
        auto* host = new QWidget;
        host->setObjectName(name);
        host->setLayout(new QVBoxLayout);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        _hosts[pane] = host;
        return host;
    };

    // Library: the filter bar over the style browser's host.
    auto* library = background(u"library"_s);
    auto* libraryLayout = new QVBoxLayout(library);
    libraryLayout->setContentsMargins(0, 0, 0, 0);
    _filterBar = new YKFilterBar;
    _filterBar->setObjectName(u"filterBar"_s);
    _filterBar->setFixedHeight(YKFilterBar::kHeight);
    _filterBar->setNoBackground(true);
    libraryLayout->addWidget(_filterBar);
    // The style browser over the image sources, split so that either can take more room.
    auto* librarySplitter = new PaneSplitView(Qt::Vertical);
    librarySplitter->setObjectName(u"librarySplitter"_s);
    librarySplitter->addWidget(makeHost(WindowPane::StyleBrowser, u"libraryHost"_s));
    librarySplitter->addWidget(makeHost(WindowPane::ImageSource, u"imageSourceHost"_s));
    // When the library changes height, the style browser takes the difference and the image
    // sources keep their size.
    librarySplitter->setStretchFactor(0, 1);
    librarySplitter->setStretchFactor(1, 0);
    librarySplitter->setSizes({500, 300});
    libraryLayout->addWidget(librarySplitter, 1);
    library->setMinimumWidth(160);

    // Canvas over the page strip.
    _comicView = new ComicView;
    _comicView->setObjectName(u"comicView"_s);
    _comicView->setBackgroundColor(grey1);
    // A scroll area is painted and resized through its viewport, so that is the widget to watch
    // for the first drawing and for moving the overlay.
    _comicView->viewport()->installEventFilter(this);
    _canvasSplitter = new DWSplitView(Qt::Vertical);
    _canvasSplitter->setObjectName(u"canvasSplitter"_s);
    _canvasSplitter->addWidget(_comicView);
    QWidget* strip = background(u"pageStripBackground"_s);
    strip->setLayout(new QVBoxLayout);
    strip->layout()->setContentsMargins(0, 0, 0, 0);
    strip->layout()->addWidget(makeHost(WindowPane::PageStrip, u"pageStripHost"_s));
    strip->setMinimumHeight(90);
    _canvasSplitter->addWidget(strip);
    _canvasSplitter->setStretchFactor(0, 1);
    _canvasSplitter->setStretchFactor(1, 0);

    // Details: the style inspector (in a scroll view of its own) over the selection inspector.
    _details = new QWidget;
    _details->setObjectName(u"details"_s);
    auto* detailsLayout = new QVBoxLayout(_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    _detailsSplitter = new PaneSplitView(Qt::Vertical);
    _detailsSplitter->setObjectName(u"detailsSplitter"_s);
    auto* styleScroll = new QScrollArea;
    styleScroll->setObjectName(u"styleScrollView"_s);
    styleScroll->setFrameShape(QFrame::NoFrame);
    styleScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _styleDocumentView = new QWidget;
    _styleDocumentView->setObjectName(u"styleDocumentView"_s);
    QWidget* styleHost = makeHost(WindowPane::StyleInspector, u"styleHost"_s);
    // The host is placed by hand and no layout sizes it. _panesEventFilter keeps it and the
    // document view in step when either the host or the viewport is resized.
    styleHost->setParent(_styleDocumentView);
    styleHost->move(0, 0);
    // This makes the viewport the document view's parent, which _setUpPanes relies on when it
    // watches parentWidget().
    styleScroll->setWidget(_styleDocumentView);
    _detailsSplitter->addWidget(styleScroll);
    _detailsSplitter->addWidget(makeHost(WindowPane::SelectionInspector, u"selectionHost"_s));
    detailsLayout->addWidget(_detailsSplitter);

    // The canvas pane, then the library.
    _mainSplitter = new PaneSplitView(Qt::Horizontal);
    _mainSplitter->setObjectName(u"mainSplitter"_s);
    _mainSplitter->addWidget(_canvasSplitter);
    _mainSplitter->addWidget(library);
    _mainSplitter->setSizes({900, 300});

    // The bottom bar: its buttons over the template browser.
    auto* stack = new QStackedWidget;
    stack->addWidget(makeHost(WindowPane::TemplateBrowser, u"templatesHost"_s));

    // Hosts without a place of their own in the layout.
    makeHost(WindowPane::StyleCarrousel, u"styleCarrouselHost"_s)->setParent(this);
    makeHost(WindowPane::ResourceCarrousel, u"resourceCarrouselHost"_s)->setParent(this);
    makeHost(WindowPane::ParticleWindow, u"particleHost"_s)->setParent(this);
    // Without a layout these hosts would lie over the window's top left corner, so they stay
    // hidden.
    for (WindowPane pane : {WindowPane::StyleCarrousel, WindowPane::ResourceCarrousel, WindowPane::ParticleWindow})
        _hosts[pane]->hide();

    // The content places its panes itself: the details pane and the bottom bar slide over it.
    _content = background(u"content"_s);
    // _content gets no layout, since a layout would fight the slides over the positions.
    // _layOutContent sets the geometry instead each time the content is resized.
    _mainSplitter->setParent(_content);
    _details->setParent(_content);
    _details->hide();
    _buildBottomBar(stack);
    // The filter brings two things: Resize starts _layOutContent, and Show is the moment when the
    // native window exists and can be watched for pointer moves.
    _content->installEventFilter(this);
    setCentralWidget(_content);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vestrelGrey2().toQColor());
    setPalette(palette);
    // Has to follow the building above, because it uses the splitters, the details pane, the
    // bottom bar and the filter bar without testing them.
    _setUpPanes();

    _iconOverlay = new IconOverlay(_comicView->viewport());
    _iconOverlay->setObjectName(u"iconOverlay"_s);
    _iconOverlay->hide();
    // One loop goes from 1.0 to kBusyScale and back. It ends where it began, so it repeats without
    // a jump. The easing bends the progress of the whole loop but passes 0.5 at half-time, so the
    // peak stays in the middle.
    _busyAnimation = new QPropertyAnimation(_iconOverlay, "scale", this);
    _busyAnimation->setDuration(2 * kBusyHalfPeriodMs);
    _busyAnimation->setKeyValueAt(0.0, 1.0);
    _busyAnimation->setKeyValueAt(0.5, kBusyScale);
    _busyAnimation->setKeyValueAt(1.0, 1.0);
    _busyAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Runs until stopBusyAnimation stops it.
    _busyAnimation->setLoopCount(-1);
}

QWidget* ComicWindow::paneHost(WindowPane pane) const
{
    const auto found = _hosts.find(pane);
    return found == _hosts.end() ? nullptr : found->second;
}

// Null for a pane without a controller: before set-up, after closing, or when no factory supplied
// one.
WindowPaneController* ComicWindow::paneController(WindowPane pane) const
{
    const auto found = _controllers.find(pane);
    return found == _controllers.end() ? nullptr : found->second.get();
}

// A pane without a factory stays empty, and so does one whose factory returns null. The factory
// gets the host and is expected to fill it.
void ComicWindow::_makePaneController(WindowPane pane)
{
    const auto factory = paneFactories().find(pane);
    if (factory == paneFactories().end() || !factory->second)
        return;
    if (std::unique_ptr<WindowPaneController> controller = factory->second(*this, paneHost(pane), _document))
        _controllers[pane] = std::move(controller);
}

// Tells the controller to let go but does not destroy it; close() destroys them together once all
// have been cleaned.
void ComicWindow::_cleanPaneController(WindowPane pane)
{
    if (WindowPaneController* controller = paneController(pane))
        controller->clean();
}

// ============================================================================================
// Set-up
// ============================================================================================

void ComicWindow::windowControllerDidLoadNib()
{
    // Set-up happens once. A call without a document leaves _setUp false and changes nothing.
    if (_setUp || !_document)
        return;
    // Raised before the work begins, so a second call made during set-up returns at once.
    // eventFilter also waits for it before it takes a paint of the canvas for the first drawing.
    _setUp = true;
    // _trace collects the names of the steps in the order they happen; no decision in this file
    // reads it.
    _trace.push_back(u"incrementProgress"_s);
    _document->_incrementProgressIndicator();
    // The document tells the window (and anyone else) when its pictures are all in.
    _trace.push_back(u"startBusyAnimation"_s);
    _document->startBusyAnimation();
    // The canvas's zoom range follows the view settings.
    _trace.push_back(u"configureWindow"_s);
    _configurePanes();
    if (Comic* comic = _document->comic()) {
        if (const std::shared_ptr<ViewSettings> settings = comic->viewSettings())
            _comicView->setZoomRange(settings->zoomMinimum(), settings->zoomMaximum());
    }
    _trace.push_back(u"connectComic"_s);
    Comic* comic = _document->comic();
    // Done before the canvas is linked, so that the new page reaches it together with the rest of
    // the comic.
    if (comic && comic->countOfPages() == 0) {
        addFirstPage(*_document);
        // The page added here is not the user's change. Clearing the count keeps an untouched new
        // comic from asking to be saved when it closes.
        _document->updateChangeCount(Document::ChangeCleared);
    }
    // The page strip is the window's own unless another part supplies one.
    if (paneFactories().count(WindowPane::PageStrip) == 0) {
        _pageStrip = new Overview;
        _pageStrip->setObjectName(u"pageStrip"_s);
        paneHost(WindowPane::PageStrip)->layout()->addWidget(_pageStrip);
        _document->setPageStrip(_pageStrip);
    }
    // The document already knows the page strip at this point, and the strip itself wakes only
    // after the link is made.
    connectDocumentWithView(*_document, _comicView);
    if (_pageStrip)
        _pageStrip->awakeFromNib();
    _adjustViewBounds();
    zoomToFit();
    _trace.push_back(u"paneControllers"_s);
    _makePaneController(WindowPane::PageStrip);
    _makePaneController(WindowPane::TemplateBrowser);
    _makePaneController(WindowPane::ImageSource);
    delayedWindowControllerDidLoadNib();
    // If the pictures are in by now, the pulse started above ends here. Otherwise it goes on until
    // the document stops it.
    if (_document->resourcesLoaded()) {
        _trace.push_back(u"stopBusyAnimation"_s);
        _document->stopBusyAnimation();
    }
    _document->_incrementProgressIndicator();
    if (_document->convertedFromFY1()) {
        _trace.push_back(u"scheduleConversionNotice"_s);
        // Passing this as the context cancels the call if the window is deleted first. The
        // _closing test covers a window that is closed but still exists.
        QTimer::singleShot(kConversionNoticeDelayMs, this, [this] {
            if (!_closing)
                _showConversionWarningSheet();
        });
    }
    validateMenus();
}

// Makes the remaining controllers, and is called directly from the set-up above. The undo stack is
// emptied after the browsers and inspectors are made, so whatever they registered while starting
// up is dropped.
void ComicWindow::delayedWindowControllerDidLoadNib()
{
    _trace.push_back(u"delayedSetUp"_s);
    _makePaneController(WindowPane::StyleBrowser);
    _makePaneController(WindowPane::StyleInspector);
    _makePaneController(WindowPane::SelectionInspector);
    _makePaneController(WindowPane::StyleCarrousel);
    _makePaneController(WindowPane::ResourceCarrousel);
    // Setting up is not an edit the user can undo.
    if (_document && _document->undoManager())
        _document->undoManager()->removeAllActions();
    _makePaneController(WindowPane::ParticleWindow);
    _fullySetUp = true;
}

void ComicWindow::showWindows()
{
    // Has to be read before show(), after which isVisible() is true. _shownOnce keeps a window
    // that was hidden and shown again from losing the zoom the user chose.
    const bool firstShow = !isVisible() && !_shownOnce;
    show();
    raise();
    activateWindow();
    _positionOverlay();
    // The canvas knows its real size only once laid out on screen: the fit is made again then.
    if (firstShow) {
        _shownOnce = true;
        QTimer::singleShot(0, this, [this] {
            if (!_closing) {
                _adjustViewBounds();
                zoomToFit();
            }
        });
    }
}

void ComicWindow::_adjustViewBounds()
{
    if (_comicView)
        _comicView->adjustBoundsIfNeeded();
}

void ComicWindow::_positionOverlay()
{
    if (!_iconOverlay || !_comicView)
        return;
    // Keeps the overlay 12 pixels from the right and bottom edges: in a viewport of 800 by 600 the
    // 40-pixel icon goes to 748, 548.
    const QSize area = _comicView->viewport()->size();
    _iconOverlay->move(area.width() - _iconOverlay->width() - 12, area.height() - _iconOverlay->height() - 12);
}

// Receives the events of the widgets watched here and in _setUpPanes. The pane code looks first;
// this part only observes, so the events still reach their widgets.
bool ComicWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (_panesEventFilter(watched, event))
        return true;
    if (_comicView && watched == _comicView->viewport() && event->type() == QEvent::Resize)
        _positionOverlay();
    if (_comicView && watched == _comicView->viewport() && event->type() == QEvent::Paint && _setUp && !_drawnOnce) {
        // After the first drawing of the canvas the comic is on screen: the progress goes, and
        // what went wrong while reading is told, once the paint is over.
        _drawnOnce = true;
        QTimer::singleShot(0, this, [this] {
            if (_closing || !_document)
                return;
            _document->_hideOpenProgressWindow();
            if (!_document->documentWarnings().isEmpty())
                _queueWarningsAlert();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ============================================================================================
// Busy pulse and open progress
// ============================================================================================

void ComicWindow::startBusyAnimation()
{
    // Starts are not counted. A second start while the pulse runs is ignored, and a single stop
    // ends it.
    if (!_iconOverlay || _busyAnimation->state() == QAbstractAnimation::Running)
        return;
    _positionOverlay();
    _iconOverlay->show();
    _iconOverlay->raise();
    _busyAnimation->start();
}

void ComicWindow::stopBusyAnimation()
{
    if (!_iconOverlay)
        return;
    _busyAnimation->stop();
    // Stopping leaves the icon at whatever size the pulse had reached; it is put back so that the
    // next start does not flash that size.
    _iconOverlay->setScale(1.0);
    _iconOverlay->hide();
}

bool ComicWindow::isBusyAnimating() const
{
    return _busyAnimation && _busyAnimation->state() == QAbstractAnimation::Running;
}

void ComicWindow::_showOpenProgressWindow()
{
    // The dialog is made when first needed and used again if it is still there. It has no cancel
    // button and does not block the window, and a minimum duration of 0 removes Qt's usual wait
    // before showing it.
    if (!_openProgress) {
        _openProgress = new QProgressDialog(this);
        _openProgress->setWindowTitle(LocalizedString(u"Opening"_s));
        _openProgress->setCancelButton(nullptr);
        _openProgress->setRange(0, 7);
        _openProgress->setMinimumDuration(0);
        _openProgress->setWindowModality(Qt::NonModal);
    }
    // A dialog that is used again may still hold the value of an earlier run.
    _openProgress->setValue(0);
    _openProgress->show();
}

void ComicWindow::_incrementProgressIndicator()
{
    // Steps count only while the dialog is showing. The step from 6 to 7 reaches the maximum, at
    // which QProgressDialog by default resets and hides itself, so further steps are ignored.
    if (_openProgress && _openProgress->isVisible())
        _openProgress->setValue(std::min(_openProgress->value() + 1, _openProgress->maximum()));
}

void ComicWindow::_hideOpenProgressWindow()
{
    if (!_openProgress)
        return;
    _openProgress->hide();
    // Deleted later because this can be reached from a signal handler. The pointer is cleared at
    // once, so calls in the meantime find no dialog.
    _openProgress->deleteLater();
    _openProgress = nullptr;
}

// ============================================================================================
// Warnings
// ============================================================================================

void ComicWindow::_queueWarningsAlert()
{
    // Several warnings in one pass of the event loop lead to one alert.
    if (_warningsAlertQueued)
        return;
    _warningsAlertQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the alert runs, so warnings that arrive while it is open can queue
        // another one.
        _warningsAlertQueued = false;
        if (!_closing && _document)
            _showWarningsAlertSheet();
    });
}

void ComicWindow::_showWarningsAlertSheet()
{
    AlertRequest request;
    request.identifier = u"DocumentWarningsMsg"_s;
    request.messageText = LocalizedString(u"DocumentWarningsMsg"_s);
    request.informativeText = LocalizedString(u"DocumentWarningsInfo"_s);
    // The order matters: answer 0, tested below, stands for the first button, the one that opens
    // the list.
    request.buttons = {LocalizedString(u"DocumentWarningsReview"_s), LocalizedString(u"DocumentWarningsNoReview"_s)};
    request.style = AlertStyle::Warning;
    request.window = this;
    if (Alerts::run(request) == 0)
        showDocumentWarnings();
}

// Opens the list of warnings. The panel is built once and filled again on each call, which lets
// documentWarningsAdded use the same method to refresh an open panel.
void ComicWindow::showDocumentWarnings()
{
    if (!_warningsPanel) {
        _warningsPanel = new QDialog(this);
        _warningsPanel->setObjectName(u"warningsPanel"_s);
        _warningsPanel->setWindowTitle(LocalizedString(u"DocumentWarningsMsg"_s));
        auto* layout = new QVBoxLayout(_warningsPanel);
        auto* table = new QTableWidget(_warningsPanel);
        table->setObjectName(u"warningsTable"_s);
        table->setColumnCount(2);
        table->setHorizontalHeaderLabels({LocalizedString(u"type"_s), LocalizedString(u"description"_s)});
        table->horizontalHeader()->setStretchLastSection(true);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(table);
        _warningsPanel->resize(520, 300);
    }
    auto* table = _warningsPanel->findChild<QTableWidget*>(u"warningsTable"_s);
    const QVariantList warnings = _document ? _document->documentWarnings() : QVariantList();
    // Surplus rows from an earlier filling are removed with their items. For the rows that stay,
    // setItem takes ownership of the new item and deletes the old one.
    table->setRowCount(int(warnings.size()));
    for (int row = 0; row < warnings.size(); ++row) {
        const QVariantMap warning = warnings.at(row).toMap();
        table->setItem(row, 0, new QTableWidgetItem(warning.value(u"type"_s).toString()));
        table->setItem(row, 1, new QTableWidgetItem(warning.value(u"description"_s).toString()));
    }
    _warningsPanel->show();
    _warningsPanel->raise();
}

void ComicWindow::_showConversionWarningSheet()
{
    AlertRequest request;
    request.identifier = u"ConversionComplete"_s;
    request.messageText = LocalizedString(u"ConversionComplete"_s);
    request.informativeText = LocalizedString(u"ConversionCompleteMsg"_s);
    request.buttons = {LocalizedString(u"OK"_s)};
    request.style = AlertStyle::Informational;
    request.window = this;
    // There is one button, so the answer does not matter.
    Alerts::run(request);
}

// ============================================================================================
// Zoom
// ============================================================================================

float ComicWindow::zoomInScale(float scale)
{
    // Steps of 0.1 below full size and 0.2 from there on: 0.5 becomes 0.6 and 1.0 becomes 1.2.
    // Adding in double and rounding once brings 0.9f to exactly 1.0f, so the following step is the
    // larger one.
    const double step = scale >= 1.0f ? 0.2 : 0.1;
    return float(double(scale) + step);
}

float ComicWindow::zoomOutScale(float scale)
{
    // The limit is 1.1 and not 1.0, so that 1.2 goes to 1.0 and 1.0 goes to 0.9, the same stops as
    // on the way in. The margin also catches a scale that rounding has left slightly above 1.0.
    const double step = scale < 1.1f ? 0.1 : 0.2;
    return float(double(scale) - step);
}

// All zoom commands end here. The scale goes into the view settings first and from there to the
// canvas, so both agree and the menus are validated against the final value. Without settings
// nothing happens.
void ComicWindow::_setScale(float scale)
{
    Comic* comic = _document ? _document->comic() : nullptr;
    const std::shared_ptr<ViewSettings> settings = comic ? comic->viewSettings() : nullptr;
    if (!settings)
        return;
    // The settings refuse a scale outside their range; the canvas shows what they hold.
    settings->setScale(scale);
    // The canvas is left alone when it already shows the scale; the tolerance absorbs float
    // rounding.
    if (_comicView && std::abs(_comicView->userScale() - settings->scale()) > 1e-4f)
        _comicView->zoomViewToAbsoluteScale(settings->scale());
    _adjustViewBounds();
    validateMenus();
}

void ComicWindow::zoomToActualSize()
{
    _setScale(1.0f);
}

// Fits the height of one page with its bleed and the space above and below it; the width plays no
// part. Without a delegate the spaces are 36 each, so a page 792 high asks for 792 + 36 + 36 + 1 =
// 865.
void ComicWindow::zoomToFit()
{
    Comic* comic = _document ? _document->comic() : nullptr;
    if (!comic || !_comicView)
        return;
    const Size page = comic->pageSettings()->pageSizeIncludingBleed();
    ComicViewDelegate* delegate = canvasDelegateOf(_document);
    const float below = delegate ? delegate->spaceBelowSheets() : 36.0f;
    const float above = delegate ? delegate->spaceAboveSheets() : 36.0f;
    const float height = float(page.height) + below + above + 1.0f;
    _setScale(_comicView->calcScaleForHeight(height));
}

void ComicWindow::zoomIn()
{
    Comic* comic = _document ? _document->comic() : nullptr;
    if (comic && comic->viewSettings())
        _setScale(zoomInScale(comic->viewSettings()->scale()));
}

void ComicWindow::zoomOut()
{
    Comic* comic = _document ? _document->comic() : nullptr;
    if (comic && comic->viewSettings())
        _setScale(zoomOutScale(comic->viewSettings()->scale()));
}

void ComicWindow::zoomToXPercent(int percent)
{
    // Dividing by 100.0 avoids integer division: 150 gives 1.5, where 150 / 100 would give 1.
    _setScale(float(percent / 100.0));
}

// ============================================================================================
// Menus
// ============================================================================================

const std::vector<MenuRow>& ComicWindow::menuTable()
{
    // Built on the first call and not while the program loads: standard keys such as
    // QKeySequence::New are looked up through the platform theme, which needs the application
    // object.
    static const std::vector<MenuRow> table = [] {
        std::vector<MenuRow> rows = {
            {u"File"_s, u"New"_s, QKeySequence::New, u"newDocument:"_s},
            {u"File"_s, u"Open…"_s, QKeySequence::Open, u"openDocument:"_s},
            {u"File"_s, u"Open Recent"_s, {}, u"openRecent:"_s},
            {u"File"_s, {}, {}, {}},
            {u"File"_s, u"Close"_s, QKeySequence::Close, u"performClose:"_s},
            {u"File"_s, u"Save"_s, QKeySequence::Save, u"saveDocument:"_s},
            {u"File"_s, u"Save As…"_s, QKeySequence(u"Ctrl+Shift+S"_s), u"saveDocumentAs:"_s},
            {u"File"_s, u"Revert to Saved"_s, {}, u"revertDocumentToSaved:"_s},
            {u"File"_s, {}, {}, {}},
            // Ctrl+Q whatever the platform theme says (some themes bind nothing to Quit).
            {u"File"_s, u"Quit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), u"terminate:"_s},
            {u"Edit"_s, u"Undo"_s, QKeySequence::Undo, u"undo:"_s},
            {u"Edit"_s, u"Redo"_s, QKeySequence(u"Ctrl+Shift+Z"_s), u"redo:"_s},
            {u"View"_s, u"Show Details"_s, QKeySequence(u"Ctrl+Alt+I"_s), u"toggleDetails:"_s},
            {u"View"_s, {}, {}, {}},
            {u"View"_s, u"Actual Size"_s, QKeySequence(u"Ctrl+0"_s), u"zoomToActualSize:"_s},
            {u"View"_s, u"Zoom to Fit"_s, QKeySequence(u"Ctrl+9"_s), u"zoomToFit:"_s},
            {u"View"_s, u"Zoom In"_s, QKeySequence::ZoomIn, u"zoomIn:"_s},
            {u"View"_s, u"Zoom Out"_s, QKeySequence::ZoomOut, u"zoomOut:"_s},
        };
        // These rows share one action and differ by their tag, the percentage, which travels
        // through actionKey and performAction to zoomToXPercent.
        for (int percent : {25, 50, 75, 100, 150, 200, 300, 400})
            rows.push_back({u"View/Zoom"_s, u"%1%"_s.arg(percent), {}, u"zoomToXPercent:"_s, percent});
        rows.push_back({u"Window"_s, u"Minimize"_s, QKeySequence(u"Ctrl+M"_s), u"performMiniaturize:"_s});
        rows.push_back({u"Debug"_s, u"Validate"_s, QKeySequence(u"Ctrl+Alt+Meta+T"_s), u"validate:"_s});
        return rows;
    }();
    return table;
}

// The row appears in windows built after this call, since _buildMenus reads the list once for each
// window. A handler is needed for anything but a separator.
void ComicWindow::addMenuRow(const MenuRow& row, std::function<void(ComicWindow&)> handler)
{
    extraRows().push_back({row, std::move(handler)});
}

// The validator is asked before all the built-in rules, so an answer from it replaces them.
void ComicWindow::setDocumentValidator(Validator validator)
{
    documentValidator() = std::move(validator);
}

void ComicWindow::_buildMenus()
{
    std::map<QString, QMenu*> menus;
    // Finds or creates the menu for a path. "View/Guides" becomes a submenu Guides of View, and
    // View itself is created if no row has named it yet. The path is split at its first slash, so
    // there is one level of submenus.
    auto menuFor = [&](const QString& path) {
        if (const auto found = menus.find(path); found != menus.end())
            return found->second;
        QMenu* menu = nullptr;
        const qsizetype slash = path.indexOf(u'/');
        if (slash < 0) {
            menu = menuBar()->addMenu(LocalizedString(path));
        } else {
            const QString parent = path.left(slash);
            auto found = menus.find(parent);
            QMenu* parentMenu = found != menus.end() ? found->second : menuBar()->addMenu(LocalizedString(parent));
            menus[parent] = parentMenu;
            menu = parentMenu->addMenu(LocalizedString(path.mid(slash + 1)));
        }
        menus[path] = menu;
        // A menu is also validated as it opens, which catches changes that no signal announced.
        connect(menu, &QMenu::aboutToShow, this, &ComicWindow::validateMenus);
        return menu;
    };
    auto addRow = [&](const MenuRow& row) {
        QMenu* menu = menuFor(row.menu);
        if (row.title.isEmpty()) {
            menu->addSeparator();
            return;
        }
        // This row becomes a submenu that is filled each time it opens. It has no entry in
        // _actions, so validateMenus leaves it alone.
        if (row.action == u"openRecent:"_s) {
            _recentMenu = menu->addMenu(LocalizedString(row.title));
            _recentMenu->setObjectName(u"openRecentMenu"_s);
            connect(_recentMenu, &QMenu::aboutToShow, this, [this] {
                AppController::sharedAppController().fillOpenRecentMenu(_recentMenu);
            });
            return;
        }
        QAction* action = menu->addAction(LocalizedString(row.title));
        action->setObjectName(row.action);
        if (!row.shortcut.isEmpty()) {
            action->setShortcut(row.shortcut);
            // The consistency check answers anywhere in the application.
            if (row.action == u"validate:"_s)
                action->setShortcutContext(Qt::ApplicationShortcut);
        }
        const QString name = row.action;
        const int tag = row.tag;
        connect(action, &QAction::triggered, this, [this, name, tag] { performAction(name, tag); });
        _actions.emplace_back(actionKey(row.action, row.tag), action);
    };
    // The window's own rows come first and added ones follow in the order they were registered, so
    // additions land at the end of the menus they share.
    for (const MenuRow& row : menuTable())
        addRow(row);
    for (const ExtraRow& extra : extraRows())
        addRow(extra.row);
}

// Finds the item by action and tag, or gives null when no row has that pair. Separators and the
// recent files submenu are not in the list.
QAction* ComicWindow::actionFor(const QString& action, int tag) const
{
    const QString key = actionKey(action, tag);
    for (const auto& [name, item] : _actions)
        if (name == key)
            return item;
    return nullptr;
}

// Decides whether an action can run now, and its check mark. The first to answer wins: the shared
// validator, then the rules below, then the document. An action none of them knows gets the
// default MenuItemState.
MenuItemState ComicWindow::validateMenuItem(const QString& action, int tag) const
{
    ComicDocument* document = _document;
    if (documentValidator()) {
        if (std::optional<MenuItemState> answer = documentValidator()(action))
            return *answer;
    }
    Comic* comic = document ? document->comic() : nullptr;
    const std::shared_ptr<ViewSettings> settings = comic ? comic->viewSettings() : nullptr;
    // Saving waits until all pictures are loaded. After that a comic can be saved if it was edited
    // or has no file yet, so a new, untouched one can be saved too.
    if (action == u"saveDocument:"_s)
        return only(document && document->resourcesLoaded()
                    && (document->isDocumentEdited() || !document->fileURL().isValid()));
    if (action == u"revertDocumentToSaved:"_s)
        return only(document && document->fileURL().isValid() && document->isDocumentEdited());
    // Nothing is undone while the spray can takes the canvas.
    if (action == u"undo:"_s)
        return only(document && document->_isUndoable());
    if (action == u"redo:"_s)
        return only(document && document->_isRedoable());
    // Tests where the next step would land, not the present scale. With a maximum of 4.0, a scale
    // of 3.9 would go to 4.1, so the item is disabled although the maximum is not reached.
    if (action == u"zoomIn:"_s)
        return only(settings && zoomInScale(settings->scale()) <= settings->zoomMaximum());
    if (action == u"zoomOut:"_s)
        return only(settings && zoomOutScale(settings->scale()) >= settings->zoomMinimum());
    if (action == u"zoomToActualSize:"_s || action == u"zoomToFit:"_s)
        return only(bool(settings));
    if (action == u"zoomToXPercent:"_s) {
        // Tag 150 stands for a scale of 1.5. The check mark below allows a difference of 1e-4,
        // because repeated zoom steps need not hit the value exactly.
        const bool inRange = settings && tag / 100.0f >= settings->zoomMinimum() && tag / 100.0f <= settings->zoomMaximum();
        return {inRange, settings && std::abs(settings->scale() - tag / 100.0f) < 1e-4f, {}};
    }
    if (action == u"validate:"_s)
        return only(comic != nullptr);
    if (action == u"toggleDetails:"_s)
        return {true, document && document->detailsShown(), {}};
    if (document) {
        if (std::optional<MenuItemState> answer = documentValidation(*document, action))
            return *answer;
    }
    return {};
}

void ComicWindow::validateMenus()
{
    if (_closing)
        return;
    for (const auto& [key, item] : _actions) {
        // Takes apart what actionKey put together: "zoomToXPercent:#25" gives the action and tag
        // 25, and a key without '#' has tag 0.
        const qsizetype hash = key.indexOf(u'#');
        const QString action = hash < 0 ? key : key.left(hash);
        const int tag = hash < 0 ? 0 : key.mid(hash + 1).toInt();
        const MenuItemState state = validateMenuItem(action, tag);
        item->setEnabled(state.enabled);
        item->setToolTip(state.reason);  // empty: the item's own text
        // Comes before setChecked, which has no effect on an item that is not checkable. Qt flips
        // a checkable item when it is clicked, so setting the mark here also brings it back to the
        // document's real state.
        item->setCheckable(state.checked.has_value());
        if (state.checked)
            item->setChecked(*state.checked);
    }
}

// Runs an action by name and tells whether it was carried out. False means that it is disabled now
// or that nothing handles it.
bool ComicWindow::performAction(const QString& action, int tag)
{
    // Checked again because the items are refreshed once per pass and may lag behind, and because
    // buttons call this without going through a menu item.
    if (!validateMenuItem(action, tag).enabled)
        return false;
    AppController& app = AppController::sharedAppController();
    if (action == u"newDocument:"_s)
        app.newDocument();
    else if (action == u"openDocument:"_s)
        app.openDocument(this);
    else if (action == u"performClose:"_s)
        QMainWindow::close();
    else if (action == u"saveDocument:"_s)
        app.saveDocument(_document, this);
    else if (action == u"saveDocumentAs:"_s)
        app.saveDocumentAs(_document, this);
    else if (action == u"revertDocumentToSaved:"_s)
        app.revertDocumentToSaved(_document, this);
    else if (action == u"terminate:"_s) {
        // Once quitting has begun this window is being torn down: nothing of it is touched.
        if (app.terminate())
            return true;
    }
    else if (action == u"undo:"_s)
        _document->undoManager()->undo();
    else if (action == u"redo:"_s)
        _document->undoManager()->redo();
    else if (action == u"zoomToActualSize:"_s)
        zoomToActualSize();
    else if (action == u"zoomToFit:"_s)
        zoomToFit();
    else if (action == u"zoomIn:"_s)
        zoomIn();
    else if (action == u"zoomOut:"_s)
        zoomOut();
    else if (action == u"zoomToXPercent:"_s)
        zoomToXPercent(tag);
    else if (action == u"toggleDetails:"_s)
        _document->setDetailsShown(!_document->detailsShown());
    else if (action == u"performMiniaturize:"_s)
        showMinimized();
    else if (action == u"validate:"_s)
        handleValidateHotKey();
    else {
        // Reached for names not handled above, so an added row cannot replace a built-in action.
        // Both action and tag must match, and the first row with a handler is the one that runs.
        for (const ExtraRow& extra : extraRows()) {
            if (extra.row.action == action && extra.row.tag == tag && extra.handler) {
                extra.handler(*this);
                validateMenus();
                return true;
            }
        }
        return false;
    }
    // The command may have changed what is possible next. If it closed the window, validateMenus
    // returns at once.
    validateMenus();
    return true;
}

// ============================================================================================
// Closing
// ============================================================================================

void ComicWindow::updateTitle()
{
    const QString name = _document ? _document->displayName() : QString();
    // Qt shows its mark for unsaved changes at "[*]" and hides the placeholder otherwise.
    // setWindowModified needs it in the title.
    setWindowTitle(name + u"[*]"_s);
    setWindowModified(_document && _document->isDocumentEdited());
}

void ComicWindow::changeEvent(QEvent* event)
{
    // The application learns of the current document before _panesChangeEvent tells the document
    // that its window has become the main one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && _document)
        AppController::sharedAppController().setCurrentDocument(_document);
    _panesChangeEvent(event);
    QMainWindow::changeEvent(event);
}

// True means that closing may go on. With no document or no changes the user is not asked.
bool ComicWindow::reviewUnsavedChanges()
{
    if (!_document || !_document->isDocumentEdited())
        return true;
    return AppController::sharedAppController().reviewUnsavedDocument(_document, this);
}

void ComicWindow::closeEvent(QCloseEvent* event)
{
    // The changes are reviewed when the close was asked for from outside. If the tear-down has
    // already run, the question is skipped.
    if (!_closing && !reviewUnsavedChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    // This is the window's own close() below, which takes things down without asking.
    // QMainWindow::close(), used by the Close item, sends a close event and so leads here first.
    close();
}

// Takes the window apart once, without a question about unsaved changes. Both closeEvent and the
// destructor call it.
void ComicWindow::close()
{
    if (_closing)
        return;
    // Set before anything else, so that a call coming back here during the tear-down returns, and
    // queued work finds the window closing.
    _closing = true;
    _trace.push_back(u"close"_s);
    _hideOpenProgressWindow();
    stopBusyAnimation();
    // The canvas and the page strip are cut off from the document before any controller is
    // cleaned.
    if (_document && _comicView)
        disconnectDocumentFromView(*_document, _comicView);
    if (_pageStrip) {
        _pageStrip->stopObserving();
        if (_document)
            _document->setPageStrip(nullptr);
    }
    // The inspectors first, then the browsers, as they were made the other way round.
    for (WindowPane pane : {WindowPane::SelectionInspector, WindowPane::StyleInspector, WindowPane::StyleBrowser,
                            WindowPane::StyleCarrousel, WindowPane::TemplateBrowser, WindowPane::ImageSource,
                            WindowPane::ResourceCarrousel, WindowPane::PageStrip, WindowPane::ParticleWindow}) {
        _trace.push_back(u"clean %1"_s.arg(int(pane)));
        _cleanPaneController(pane);
    }
    if (_warningsPanel)
        _warningsPanel->close();
    // Emptied before the controllers are destroyed, so that no undo step outlives one it may refer
    // to.
    if (_document && _document->undoManager())
        _document->undoManager()->removeAllActions();
    // Destroyed only after every one has been cleaned, so a controller can still reach another
    // through paneController while it cleans up.
    _controllers.clear();
    hide();
    // Comes last, so whoever listens finds the window hidden and fully taken down.
    emit closed();
}

// Empties a widget from the innermost children outwards; the widget itself stays. Null is
// accepted.
void ComicWindow::removeSubviews(QWidget* view)
{
    if (!view)
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(view)) {
        // Page 0 is taken each time because the rest move up when a tab is removed. removeTab does
        // not delete the page, so that is asked for separately.
        while (tabs->count() > 0) {
            QWidget* page = tabs->widget(0);
            removeSubviews(page);
            tabs->removeTab(0);
            page->deleteLater();
        }
    }
    // The list is taken before the loop, since removing a parent changes the widget's own list of
    // children.
    const QList<QWidget*> children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        removeSubviews(child);
        // Hidden before it loses its parent, because a widget without a parent counts as a window
        // of its own. The deletion waits for the event loop, so a child still handling an event is
        // not destroyed under it.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}
