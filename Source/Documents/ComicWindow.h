// The window of one comic document: the canvas over the page strip in the middle, the library
// with its filter bar on the left, the details pane (style and selection inspectors) on the
// right, the bottom bar holding the template browser and the image sources, and the icon
// overlay that pulses while pictures load.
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
class QTabBar;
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

class ComicWindow : public QMainWindow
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

    QPointer<ComicDocument> _document;
    ComicView* _comicView = nullptr;
    QPointer<Overview> _pageStrip;
    QSplitter* _mainSplitter = nullptr;
    QSplitter* _canvasSplitter = nullptr;
    QTabBar* _filterBar = nullptr;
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
    std::vector<QString> _trace;
};
