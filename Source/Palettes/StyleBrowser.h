// The library pane of the document window, from which the user takes new elements.
//
// For the comic's stylesheet it shows one live prototype element per style of the balloon,
// caption, lettering and panel types (in that class order, each type in stylesheet order),
// followed by the comic's extras (elements the user kept, pictures dropped onto the pane), as a
// grid of two-sided cards (StyleBrowserItemView). A filter row in the pane's bottom bar, and the
// window's filter bar above the pane, restrict the grid to one element class. A second mode shows
// the pictures of the bundle's "props" folder; a third hands the pane to the spray can, which
// another part of the program supplies through setSprayCanControllerFactory.
//
// Prototypes are dragged onto the canvas as archived elements, props as file names; picture
// files dropped onto the grid become extras. The stylesheet's changes show at once: a style
// added gets a card, a deleted one loses it, a renamed one is relabelled, an edited one is drawn
// again. Prototypes whose style survives a change are kept, with their cards.
//
// Pictures of the cards are rendered on worker threads; each prototype has a sheet of its own, so
// that their drawing locks do not queue the renders behind each other, and the pane never waits
// for them. Main thread only otherwise.
#pragma once

#include "Documents/DocumentLinks.h"
#include "Documents/WindowPaneServices.h"
#include "Kit/DWDroppableViews.h"
#include "Kit/DWImageBrowserViews.h"
#include "Kit/DWMatrix.h"
#include "Kit/DWMatrixMatrix.h"
#include "Palettes/StyleBrowserGrid.h"
#include "Palettes/StyleBrowserItemView.h"
#include "Platform/Runtime/KeyValueObserving.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ComicDocument;
class Element;
class PropsChooserItem;
class Sheet;
class StyleBrowserComic;
class StyleDef;
class Stylesheet;
class StyledObject;

// The spray-can mode's controller, as the browser sees it.
class StyleBrowserSprayCan
{
public:
    virtual ~StyleBrowserSprayCan() = default;
    // Takes the pane (the browser's grid hides) and gives it back (the grid shows again).
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void clean() {}
};

class StyleBrowser : public QObject,
                     public StyleBrowserPane,
                     public ExtrasLink,
                     public KeyValueObserver,
                     public DroppableCollectionViewDelegate,
                     public ImageBrowserDataSource,
                     public StyleBrowserItemDelegate
{
    Q_OBJECT
    Q_PROPERTY(int browseMode READ browseMode WRITE setBrowseMode NOTIFY browseModeChanged)
    Q_PROPERTY(int filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)

public:
    enum BrowseMode { SprayCanMode = 0, PropsMode = 1, StylesMode = 2 };
    static constexpr int kAllClasses = -1;
    static constexpr float kPrototypeSheetSide = 500.0f;

    // The class names by filter tag: "Balloon", "Caption", "Lettering", "Panel", "Image",
    // "GroupElement".
    static const QStringList& classesByTag();
    // The filter mode each title of the window's filter bar stands for; "SprayCan" answers the
    // spray-can mode instead (filter unchanged).
    static int filterModeForFilterBarTitle(const QString& title, bool* sprayCan = nullptr);

    // The size of an object of the class in the browser (its class's preferred browser size).
    static Size browserSizeForClass(const QString& className);
    // A prototype element of the type ("Balloon", "Caption", "Lettering" or "Panel") in the
    // style on the sheet, at the browser size, its text fitted; nil for any other type.
    static std::shared_ptr<Element> makePrototypeElement(const QString& type, const std::shared_ptr<StyleDef>& style,
                                                         Sheet* sheet);
    // The object drawn at its own size (smaller when it would not fit a card) into a picture of
    // the device pixel ratio; null for an object without area. Safe on a worker thread.
    static QImage renderPicture(StyledObject& object, qreal ratio);

    using SprayCanControllerFactory =
        std::function<std::unique_ptr<StyleBrowserSprayCan>(ComicDocument* document, StyleBrowser* browser)>;
    // The spray-can part of the program registers the maker of its controller (none: the mode
    // shows an empty pane).
    static void setSprayCanControllerFactory(SprayCanControllerFactory factory);

    // Registers the browser as the window's style-browser pane, and takes it back.
    static void registerPane();
    static void unregisterPane();

    // Builds the pane in the browser view (grid, props and spray-can areas) and its bottom bar
    // of mode and filter buttons in the filter view (the same view may hold both), showing the
    // stylesheet's prototypes and the document's extras.
    StyleBrowser(ComicDocument* document, QWidget* browserParentView, QWidget* filterParentView,
                 Stylesheet* stylesheet);
    ~StyleBrowser() override;

    ComicDocument* document() const { return _document; }
    Stylesheet* stylesheet() const { return _stylesheet; }
    // Another stylesheet (the document reverted): observed instead, the prototypes rebuilt.
    void setStylesheet(Stylesheet* stylesheet);
    StyleBrowserSprayCan* sprayCanController() const { return _sprayCanController.get(); }
    // Where the spray-can mode shows its browser.
    QWidget* sprayCanView() const { return _sprayView; }

    int browseMode() const { return _browseMode; }
    void setBrowseMode(int mode);
    int filterMode() const { return _filterMode; }
    void setFilterMode(int mode);
    int previousFilterMode() const { return _previousFilterMode; }
    // The grid in and out of the pane (the spray can takes its place meanwhile).
    void show();
    void hide();
    bool isGridShown() const;
    bool arePropsShown() const;
    // Spraying ended: back from the spray can to the styles.
    void returnFromSpraying();

    // ---- Prototypes and cards ----

    const std::vector<std::shared_ptr<StyledObject>>& prototypes() const { return _prototypes; }
    // The prototypes the filter lets through, in grid order.
    std::vector<std::shared_ptr<StyledObject>> displayedPrototypes() const;
    // The card of the object (nil when it has none).
    StyleBrowserItemView* itemViewForObject(const StyledObject* object) const;
    // The cards the grid shows, in order.
    std::vector<StyleBrowserItemView*> itemViews() const;
    StyleBrowserGrid* collectionView() const { return _collectionView; }
    DWWorkingImageBrowserView* propsView() const { return _propsView; }
    QWidget* bottomBar() const { return _bottomBar; }
    DWMatrixMatrix* modeMatrix() const { return _modeMatrix; }
    DWMatrix* elementFilterMatrix() const { return _elementFilterMatrix; }
    DWMatrix* propMatrix() const { return _propMatrix; }
    DWMatrix* sprayMatrix() const { return _sprayMatrix; }
    StyleBrowserComic* prototypeComic() const { return _protoComic.get(); }
    // Card pictures asked for and not yet delivered.
    int pendingPictures() const { return int(_pictureGenerations.size()); }
    // Runs the event loop until every card picture is in (or the time is up); for tests and
    // benchmarks. Answers whether all came.
    bool waitForPictures(int timeoutMs = 5000);

    // ---- Props ----

    const std::vector<std::shared_ptr<PropsChooserItem>>& props() const { return _props; }
    // Where the props are read from: the bundle's "props" folder unless a test says otherwise.
    static void setPropsFolderForTesting(const QString& folder);

    // ---- Picture files dropped on the grid ----

    // Each picture file among the paths becomes an extra of the comic (others are skipped);
    // answers whether any did.
    bool addPictureFiles(const QStringList& paths);

    // ---- ExtrasLink ----
    void comicWillAddExtra(StyledObject*) override {}
    void comicDidAddExtra(StyledObject*) override;
    void comicWillRemoveExtra(StyledObject*) override {}
    void comicDidRemoveExtra(StyledObject*) override;

    // ---- Observation ----
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // A style value of a text element's style changed: its prototypes restyle and refit their text.
    void stylePropertyChanged(const Notification& notification);

    // ---- Window pane ----
    void clean() override;
    void filterBarChose(const QString& title) override;

    // ---- Drops on the grid ----
    Qt::DropAction collectionViewValidateDrop(DWDroppableCollectionView*, QDropEvent* event,
                                              Qt::DropAction proposed) override;
    bool collectionViewAcceptDrop(DWDroppableCollectionView*, QDropEvent* event, Qt::DropAction) override;

    // ---- Props view ----
    int numberOfItemsInImageBrowser(DWWorkingImageBrowserView*) override;
    std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int index) override;
    bool writeItems(DWSelectableCollectionView*, const QModelIndexList& indexes, QMimeData* data) override;
    // The props' file names at the rows into the data; answers how many.
    int writePropsAtRows(const QList<int>& rows, QMimeData* data) const;

    // ---- Cards ----
    bool itemRenamesStyle(StyleBrowserItemView& item, const QString& name) override;
    void itemDeletesObject(StyleBrowserItemView& item, const std::shared_ptr<StyledObject>& object) override;

    void _createElementPrototypes();
    void _updateDisplayedPrototypes();
    void _loadProps();

signals:
    void browseModeChanged(int mode);
    void filterModeChanged(int mode);
    // The grid shows another list of cards.
    void prototypesDisplayed();

private:
    void _configureBrowserView(QWidget* browserParentView, QWidget* filterParentView);
    void _buildBottomBar(QWidget* filterParentView);
    void _showProps();
    void _hideProps();
    void _observeStylesheet(bool observe);
    void _prepareExtra(StyledObject* extra);
    std::shared_ptr<StyledObject> _makePrototype(const QString& type, const std::shared_ptr<StyleDef>& style);
    void _watchPrototype(const std::shared_ptr<StyledObject>& prototype, bool watch);
    void _followTextStyle(const std::shared_ptr<StyleDef>& style);
    void _requestPicture(StyleBrowserItemView* card);
    void _removeCard(StyleBrowserItemView* card);
    // No render draws the object any more (none starts, a running one is waited for).
    void _stopRendering(const StyledObject* object);
    // A prototype that left the grid, with its sheet, is torn down.
    void _retirePrototype(const std::shared_ptr<StyledObject>& prototype);
    void _selectFilterBarItem();
    QSize _pictureSize() const;

    QPointer<ComicDocument> _document;
    Stylesheet* _stylesheet = nullptr;
    // Held while observed: a reverted document lets go of its old stylesheet before it tells.
    std::shared_ptr<Object> _stylesheetHold;
    QPointer<QWidget> _browserParentView;
    QPointer<QWidget> _filterParentView;
    QPointer<QWidget> _styleBrowser;
    QPointer<StyleBrowserGrid> _collectionView;
    QPointer<DWWorkingImageBrowserView> _propsView;
    QPointer<QWidget> _sprayView;
    QPointer<QWidget> _bottomBar;
    QPointer<DWMatrixMatrix> _modeMatrix;
    QPointer<DWMatrix> _propMatrix;
    QPointer<DWMatrix> _sprayMatrix;
    QPointer<DWMatrix> _elementFilterMatrix;

    std::vector<std::shared_ptr<StyledObject>> _prototypes;
    std::vector<std::shared_ptr<PropsChooserItem>> _props;
    int _browseMode = 0;
    int _filterMode = 0;
    int _previousFilterMode = 0;
    std::unique_ptr<StyleBrowserSprayCan> _sprayCanController;
    std::shared_ptr<StyleBrowserComic> _protoComic;
    // Each prototype's own sheet, by prototype.
    std::map<const StyledObject*, std::shared_ptr<Sheet>> _protoSheets;
    // The sheet extras are shown in.
    std::shared_ptr<Sheet> _extrasSheet;
    // Extras given to the prototype comic, to be handed back when the browser goes.
    std::vector<std::weak_ptr<StyledObject>> _preparedExtras;
    // The cards, by object; a card whose object left the grid goes once no animation holds it.
    std::map<const StyledObject*, QPointer<StyleBrowserItemView>> _cards;
    std::map<const StyledObject*, quint64> _pictureGenerations;
    quint64 _nextGeneration = 0;
    // Per object, shared with its renders: the latest request, which a render reads before it
    // starts (one overtaken by a newer request, or by the object's end, does no work), and the
    // renders drawing it now, which the object's end waits for.
    struct RenderState
    {
        std::atomic<quint64> latest = 0;
        std::atomic<int> drawing = 0;
    };
    std::map<const StyledObject*, std::shared_ptr<RenderState>> _renderStates;
    // The styles whose value changes the browser follows, with their registrations.
    std::map<const StyleDef*, NotificationCenter::Token> _followedStyles;
    bool _observingStylesheet = false;
    bool _cleaned = false;
    bool _updatingMatrices = false;
};
