// Spray-can mode, one of the style browser's modes: the pane shows a strip of spray cans;
// choosing one starts spraying on the document's selected sheet; every press and drag on that
// sheet stamps the can's pictures into an off-screen canvas the size of the sheet, drawn over it
// meanwhile; the throbbing Done button at the bottom right of the canvas ends spraying, and the
// sprayed area, cut to the sheet, becomes one PNG picture element at its place on the sheet.
//
// The cans are the folders of the bundle's "spraycans" folder, in listing order, each with
// "SprayCan.plist" (the numbers "FlowRate", "Wobble" and "Scale"; a missing one reads 0),
// "preview.png", "cursor.png" and "images/" (every entry one picture the can sprays).
//
// A stroke is a drag session of the canvas from the press: a press outside the sheet sprays
// nothing, moves outside it are passed over (the stroke goes on from the last point inside), and
// a stroke broken off ends as if released. The "spray" sound loops while the pointer moves and
// stops after 0.3 s at rest, until the next move. The document reaches the controller through
// its SprayCanLink; the controller reaches the style browser through SprayCanStyleBrowser.
//
// Coordinates: "view" is the canvas's content space, "sheet" the sheet's own, and "canvas" the
// spray canvas's y-up pixels, its top edge at the sheet's top. Main thread only, except the
// previews, which are read on worker threads.
#pragma once

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentLinks.h"
#include "Kit/DWImageBrowserViews.h"
#include "Kit/DWImageViews.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/ThrobbingButton.h"
#include "Palettes/StyleBrowser.h"
#include "Platform/Geometry/Geometry.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class DWCanvas;
class DWSound;
class DWSprayCan;
class RandomGenerator;
class Sheet;
class SprayCanBrowserItem;

// What the spray can needs of the style browser whose pane it borrows.
class SprayCanStyleBrowser
{
public:
    virtual ~SprayCanStyleBrowser() = default;
    // The browser's own grid back in the pane, and out of it.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Spraying ended from the Done button: the browser leaves spray-can mode.
    virtual void returnFromSpraying() = 0;
    // Where the spray can's panel goes.
    virtual QWidget* browserParentView() = 0;
};

class SprayCanController : public QObject, public StyleBrowserSprayCan, public ImageBrowserDataSource
{
    Q_OBJECT

public:
    static constexpr float kInitialFlowRate = 1.0f;
    static constexpr float kInitialScale = 0.25f;
    static constexpr float kInitialWobble = 0.0f;
    // How long the pointer rests before the sound stops.
    static constexpr int kRestIntervalMs = 300;

    // Who ends spraying: the Done button also leaves the mode; the document (a press on another
    // sheet) and the controller itself (leaving the mode) do not.
    enum class Sender { Controller, Document, DoneButton };

    // Registers the controller with every style browser made from now on, and the spray canvas
    // with the document.
    static void install();
    static void uninstall();

    // The folder of the cans: the bundle's "spraycans" unless a test says otherwise.
    static QString sprayCansFolder();
    static void setSprayCansFolderForTesting(const QString& folder);
    // The "spray" sound, loaded once; tests put one of their own in (none: the bundled one).
    static std::shared_ptr<DWSound> spraySound();
    static void setSpraySoundForTesting(std::shared_ptr<DWSound> sound);
    // The first picture of the file; when there is no such file, of the path with "png",
    // "jp2", "tiff", "jpg" or another readable type's extension added. Null, logged, when none
    // can be read. Any thread.
    static QImage readPictureAtPath(const QString& path);

    // Builds the panel into the browser's parent view (out of sight until shown) and reads the
    // cans.
    SprayCanController(ComicDocument* document, std::shared_ptr<SprayCanStyleBrowser> styleBrowser);
    ~SprayCanController() override;

    ComicDocument* document() const { return _document; }
    SprayCanStyleBrowser* styleBrowser() const { return _styleBrowser.get(); }
    const std::vector<std::shared_ptr<SprayCanBrowserItem>>& sprayCanBrowserItems() const { return _sprayCanBrowserItems; }
    SprayCanBrowserItem* selectedSprayCan() const { return _selectedSprayCan.get(); }
    // Selects the can (shown in the strip and in the preview) without starting to spray.
    void setSelectedSprayCan(const std::shared_ptr<SprayCanBrowserItem>& can);

    // The settings of the next stroke; choosing a can takes its defaults.
    float flowRate() const { return _flowRate; }
    void setFlowRate(float value) { _flowRate = value; }
    float scale() const { return _scale; }
    void setScale(float value) { _scale = value; }
    float wobble() const { return _wobble; }
    void setWobble(float value) { _wobble = value; }
    // Not owned; none draws from the C library's generator.
    void setRandomGenerator(RandomGenerator* generator) { _generator = generator; }

    DWCanvas* canvas() const { return _canvas.get(); }
    bool spraying() const { return _spraying; }
    // Everything stamped since spraying started, view coordinates.
    Rect sprayedRect() const { return _sprayedRect; }
    // A stroke runs (from the press until its release).
    bool isStroking() const { return _strokeCan != nullptr; }

    // ---- The mode ----
    void show() override;
    void hide() override;
    void clean() override;

    // ---- Spraying ----
    // Asks the document for a canvas of the selected sheet; nothing without a selected sheet.
    void startSpraying();
    // The sprayed area inside the selected sheet becomes a picture element (nothing when
    // nothing was sprayed there); spraying ends.
    void stopSpraying(Sender sender);
    // One stroke from the press at the view point on the sheet being sprayed.
    void processMouseDownAtPoint(Point point, Sheet* sheet, ComicView* view, const CanvasEvent& event);
    // While spraying, the can's cursor over the visible area.
    void addCursorRectsInView(ComicView* view);
    // The canvas over the sheet's rectangle (view coordinates).
    void drawCanvasInRect(QPainter& painter, const Rect& rect);

    // ---- The strip ----
    int numberOfItemsInImageBrowser(DWWorkingImageBrowserView*) override;
    std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int index) override;
    void itemWasClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;

    // Keeps the Done button at the canvas's bottom right.
    void comicViewScrollViewFrameChanged();
    // Where the Done button's tab goes in the canvas widget.
    QPoint _originOfThrobbingButton() const;

    // ---- The panel's views ----
    QWidget* containerView() const { return _containerView; }
    DWWorkingImageBrowserView* imageBrowser() const { return _imageBrowser; }
    DWRoundedBox* controlBox() const { return _controlBox; }
    DWCGImageView* imageView() const { return _imageView; }
    ThrobbingContainerView* doneButtonContainerView() const { return _doneButtonContainerView; }
    ThrobbingButton* doneButton() const { return _doneButton; }

    // ---- Coordinates ----
    Point _convertPointFromSheetToCanvas(Point point, Sheet* sheet) const;
    Rect _convertRectFromCanvas(const Rect& rect, Sheet* sheet, ComicView* view) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Stroke;
    class DocumentLink;

    void _loadSprayCans();
    void _buildPanel();
    void _initialState();
    void _strokeMoved(Point point);
    void _endStroke();
    void _restTimedOut();
    void _addStamp(const Rect& canvasRect);
    void _watchCanvasView(ComicView* view);
    ComicView* _canvasView() const;

    QPointer<ComicDocument> _document;
    std::shared_ptr<SprayCanStyleBrowser> _styleBrowser;
    std::shared_ptr<DocumentLink> _link;
    std::vector<std::shared_ptr<SprayCanBrowserItem>> _sprayCanBrowserItems;
    std::shared_ptr<SprayCanBrowserItem> _selectedSprayCan;
    float _flowRate = kInitialFlowRate;
    float _scale = kInitialScale;
    float _wobble = kInitialWobble;
    RandomGenerator* _generator = nullptr;

    std::shared_ptr<DWCanvas> _canvas;
    bool _spraying = false;
    Rect _sprayedRect;

    // The stroke running: its can, its sheet and view, the last canvas point inside the sheet.
    std::unique_ptr<DWSprayCan> _strokeCan;
    std::shared_ptr<Sheet> _strokeSheet;
    QPointer<ComicView> _strokeView;
    // The canvas's drag session of the stroke (owned by the canvas).
    Stroke* _stroke = nullptr;
    Point _previousCanvasPoint;
    QTimer _restTimer;

    QPointer<QWidget> _containerView;
    QPointer<DWWorkingImageBrowserView> _imageBrowser;
    QPointer<DWRoundedBox> _controlBox;
    QPointer<DWCGImageView> _imageView;
    QPointer<ThrobbingContainerView> _doneButtonContainerView;
    QPointer<ThrobbingButton> _doneButton;
    // The canvas whose resizes move the Done button, and the window whose closing ends spraying.
    QPointer<ComicView> _watchedView;
    QPointer<QWidget> _watchedWindow;
    bool _cleaned = false;
};
