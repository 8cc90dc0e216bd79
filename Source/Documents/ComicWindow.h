// The window of one comic document: the canvas over the page strip in the middle, the library
// (its filter bar and style browser over the image sources) on the left, the details pane
// (style and selection inspectors) on the right, the bottom bar holding the template browser,
// and the icon overlay that pulses while pictures load.
//
// The controllers of the panes belong to other parts of the program: each registers a factory
// for its pane; a pane without one stays an empty host. The window makes them in a fixed order
// at set-up and tells them to clean up in a fixed order at close.
//
// The menu bar is built from one table (menu, title, shortcut, action name). Items are enabled
// and checked by validateMenuItem when their menu is about to show and on every state change.
//
// Main thread only.
#pragma once

#include "Documents/PaneSplitView.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ComicDocument;
class ComicView;
class Overview;
class QAction;
class QLabel;
class QMenu;
class QProgressDialog;
class QPropertyAnimation;
class QSplitter;
class QStackedWidget;
class YKFilterBar;
class QTableWidget;
class QDialog;

// A controller of a pane made by a later part of the program.
class WindowPaneController
{
public:
    virtual ~WindowPaneController() = default;
    // Stops observing the document and lets go of the pane, before the window goes.
    virtual void clean() {}
};

// The panes other parts fill, in the order the window makes their controllers.
enum class WindowPane {
    PageStrip,
    TemplateBrowser,
    ImageSource,
    StyleBrowser,
    StyleInspector,
    SelectionInspector,
    StyleCarrousel,
    ResourceCarrousel,
    ParticleWindow,
};

class ComicWindow;
using WindowPaneFactory =
    std::function<std::unique_ptr<WindowPaneController>(ComicWindow& window, QWidget* host, ComicDocument* document)>;

// The enabled and checked state of a menu item.
struct MenuItemState
{
    bool enabled = true;
    std::optional<bool> checked;
    QString reason;  // why it is disabled, shown as its tool tip
};

// One row of the menu bar table.
struct MenuRow
{
    QString menu;       // "File", "Edit", "View", "Window", "Help", "Debug"
    QString title;      // empty for a separator
    QKeySequence shortcut;
    QString action;     // "newDocument:", "zoomIn:", ...
    int tag = 0;        // the percent of "zoomToXPercent:"
};

// The busy pulse: the icon overlay's scale goes from 1.0 to 0.9 and back in 0.4 s each way,
// eased in and out, without end.
class IconOverlay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    explicit IconOverlay(QWidget* parent = nullptr);
    qreal scale() const { return _scale; }
    void setScale(qreal scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal _scale = 1.0;
};

class ComicWindow : public QMainWindow, public PaneSplitDelegate
{
    Q_OBJECT

public:
    static constexpr int kBusyHalfPeriodMs = 400;
    static constexpr qreal kBusyScale = 0.9;
    static constexpr int kConversionNoticeDelayMs = 1000;
    static constexpr int kDetailsDividerOffset = 100;

    // The window of the document (not owned). Builds the panes and the menu bar; the set-up of
    // the comic in them is windowControllerDidLoadNib.
    explicit ComicWindow(ComicDocument* document, QWidget* parent = nullptr);
    ~ComicWindow() override;

    // ---- Pane factories (registered once by the parts that own the panes) ----

    static void registerPaneFactory(WindowPane pane, WindowPaneFactory factory);
    static void unregisterPaneFactory(WindowPane pane);

    // ---- Set-up ----

    // Connects the comic with the canvas and makes the controllers of the panes. A comic
    // without pages gets one; the canvas then fits a page.
    void windowControllerDidLoadNib();
    void delayedWindowControllerDidLoadNib();
    // Shows the window with the icon overlay above it.
    void showWindows();
    // The canvas fits its bounds to the sheets.
    void _adjustViewBounds();

    ComicDocument* document() const { return _document; }
    ComicView* comicView() const { return _comicView; }
    QWidget* paneHost(WindowPane pane) const;
    WindowPaneController* paneController(WindowPane pane) const;
    IconOverlay* iconOverlay() const { return _iconOverlay; }
    // The page strip, unless a registered factory supplies the pane.
    Overview* pageStrip() const { return _pageStrip; }

    // ---- Busy pulse and open progress ----

    void startBusyAnimation();
    void stopBusyAnimation();
    bool isBusyAnimating() const;
    void _showOpenProgressWindow();
    void _incrementProgressIndicator();
    void _hideOpenProgressWindow();
    QProgressDialog* openProgressWindow() const { return _openProgress; }

    // ---- Warnings ----

    // "DocumentWarningsReview" opens the warnings panel.
    void _showWarningsAlertSheet();
    // Shows the warnings alert once the current event is over; warnings arriving meanwhile
    // join the same alert.
    void _queueWarningsAlert();
    void showDocumentWarnings();
    QDialog* warningsPanel() const { return _warningsPanel; }
    void _showConversionWarningSheet();

    // ---- Zoom (writes the comic's view settings; the canvas follows) ----

    void zoomToActualSize();
    void zoomToFit();
    void zoomIn();
    void zoomOut();
    void zoomToXPercent(int percent);
    // One step up: 0.2 from 1.0 on, else 0.1; down: 0.1 below 1.1, else 0.2.
    static float zoomInScale(float scale);
    static float zoomOutScale(float scale);

    // ---- Menus ----

    static const std::vector<MenuRow>& menuTable();
    // Later parts add rows and their handlers (the window's own handlers win).
    static void addMenuRow(const MenuRow& row, std::function<void(ComicWindow&)> handler);
    // The state the item of the action takes now.
    MenuItemState validateMenuItem(const QString& action, int tag = 0) const;
    void validateMenus();
    // Runs the action as its menu item would.
    bool performAction(const QString& action, int tag = 0);
    QAction* actionFor(const QString& action, int tag = 0) const;
    // Replaces the document's own validation (it answers only actions it knows).
    using Validator = std::function<std::optional<MenuItemState>(const QString& action)>;
    static void setDocumentValidator(Validator validator);

    // ---- Closing ----

    // Asks Save, Don't Save or Cancel when the document is edited (window-modal); false when
    // the user cancelled or the save failed. true at once when nothing is edited.
    bool reviewUnsavedChanges();
    // Tears the window down once: the panes' controllers clean up in order, the canvas lets
    // go of the comic, the helper windows close. A second call does nothing.
    void close();
    bool isClosing() const { return _closing; }
    // Takes every child view down, depth first.
    static void removeSubviews(QWidget* view);

    // Tests: the names of the set-up and tear-down steps as they run.
    std::vector<QString> stepTrace() const { return _trace; }

    void updateTitle();

    // ---- Panes and window events (ComicWindow+Panes.cpp) ----
    //
    // The details pane (style over selection inspector) lies left of the main split view (the
    // canvas over its page strip, then the library); the bottom bar lies over the content's
    // lower edge and slides away below it, coming back when the pointer touches the lowest
    // 2 points of the window.

    static constexpr float kDetailsPaneWidth = 235.0f;
    static constexpr int kDetailsSlideMs = 250;
    static constexpr int kBottomBarSlideMs = 200;
    static constexpr int kBottomBarHeight = 150;
    static constexpr int kBottomStripHeight = 2;

    // Which limits a split view's dividers follow.
    enum class SplitRole { Main, Details, Other };
    SplitRole roleOfSplitView(const PaneSplitView& splitView) const;
    static int constrainMinCoordinate(SplitRole role, const PaneSplitView& splitView, int proposed, int divider);
    static int constrainMaxCoordinate(SplitRole role, const PaneSplitView& splitView, int proposed, int divider);
    // The second-to-last pane takes every change of the split view's size; the last keeps its own.
    static void resizeSubviewsKeepingLast(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent);
    int constrainMinCoordinate(PaneSplitView& splitView, int proposed, int divider) override;
    int constrainMaxCoordinate(PaneSplitView& splitView, int proposed, int divider) override;
    // Every pane but the one holding the canvas.
    bool canCollapseSubview(PaneSplitView& splitView, QWidget* subview) override;
    void resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent) override;

    PaneSplitView* mainSplitView() const { return _mainSplitter; }
    PaneSplitView* detailsSplitView() const { return _detailsSplitter; }
    QWidget* detailsView() const { return _details; }
    QWidget* bottomBar() const { return _bottomBar; }
    QWidget* newPageMenuButton() const { return _newPageButton; }
    void setNewPageButtonEnabled(bool enabled);
    // The window set-up has run to its end (the browsers and inspectors are made).
    bool isFullySetUp() const { return _fullySetUp; }

    // Slides the details pane to the width (0 hides it); the main split view keeps its right edge.
    void _slideDetailsPane(float width, bool animated);
    bool isSlidingDetails() const;

    void showBottomBar();
    void hideBottomBar();
    bool bottomBarShown() const { return _bottomTracking.shown; }
    bool isSlidingBottomBar() const;
    // The area whose entry or exit the window follows, in the content's coordinates, and
    // whether it is the one over the shown bar.
    QRect bottomTrackingRect() const { return _bottomTracking.rect; }
    void mouseEntered(bool areaShown);
    void mouseExited(bool areaShown);
    // The pointer moved to the point (content coordinates), or left the window (nullopt).
    void _pointerMoved(std::optional<QPoint> point);
    // The library's filter bar: its titles (unlocalized, in order), and the one shown chosen.
    static const QStringList& filterBarTitles();
    void selectFilterBarTitle(const QString& title);
    YKFilterBar* filterBar() const { return _filterBar; }
    // The style palette's scroll view keeps its document as tall as the palette.
    void styleOrSelectionViewDidResize();
    QWidget* styleDocumentView() const { return _styleDocumentView; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _buildPanes();
    void _buildMenus();
    void _makePaneController(WindowPane pane);
    void _cleanPaneController(WindowPane pane);
    void _setScale(float scale);
    void _positionOverlay();
    void _buildBottomBar(QWidget* stack);
    void _layOutContent();
    void _setUpPanes();
    void _installBottomTracking(const QRect& rect, bool shown);
    bool _panesEventFilter(QObject* watched, QEvent* event);
    void _panesChangeEvent(QEvent* event);
    void _configurePanes();

    QPointer<ComicDocument> _document;
    ComicView* _comicView = nullptr;
    QPointer<Overview> _pageStrip;
    PaneSplitView* _mainSplitter = nullptr;
    PaneSplitView* _detailsSplitter = nullptr;
    QWidget* _content = nullptr;
    QWidget* _styleDocumentView = nullptr;
    QWidget* _newPageButton = nullptr;
    QPropertyAnimation* _detailsSlide = nullptr;
    QPropertyAnimation* _bottomBarSlide = nullptr;
    float _mainSplitViewX = 0;
    bool _fullySetUp = false;
    struct BottomTracking
    {
        QRect rect;
        bool shown = false;
        bool inside = false;
    } _bottomTracking;
    std::optional<QPoint> _pointer;
    QSplitter* _canvasSplitter = nullptr;
    YKFilterBar* _filterBar = nullptr;
    QWidget* _details = nullptr;
    QWidget* _bottomBar = nullptr;
    std::map<WindowPane, QWidget*> _hosts;
    std::map<WindowPane, std::unique_ptr<WindowPaneController>> _controllers;
    IconOverlay* _iconOverlay = nullptr;
    QPropertyAnimation* _busyAnimation = nullptr;
    QProgressDialog* _openProgress = nullptr;
    QDialog* _warningsPanel = nullptr;
    std::vector<std::pair<QString, QAction*>> _actions;  // action name (with tag) -> item
    QMenu* _recentMenu = nullptr;
    bool _closing = false;
    bool _setUp = false;
    bool _shownOnce = false;
    bool _drawnOnce = false;
    bool _warningsAlertQueued = false;
    std::vector<QString> _trace;
};
