// One sheet of the comic: a page or a two-page spread with the elements placed on it. A sheet
// is its own container and its own sheet; its coordinates are the sheet's coordinates, so its
// conversions are the identity. It owns the recursive draw lock under which every element on
// it is drawn, on the main thread and on the renderers' workers.
//
// Coordinates: y grows downward and x = 0 is the spine of a spread, the left page lying at
// negative x. A one-page sheet lies left of x = 0, placed at x = left bleed - width, both when
// it is made and when it is resized, so its trim frame's right edge stays where it was.
//
// Contents image: the canvas and the page strip draw a sheet from a rendering of itself. A
// change asks for a new one a tenth of a second after the last change; the rendering runs on
// one queue shared by all sheets, one at a time at very low priority, and the finished image is
// set on the main thread. The old image stays until the new one replaces it.
#pragma once

#include "Model/ElementContext.h"

#include <QImage>
#include <QPointer>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class DWImage;
class Operation;
class Page;
class PageSettings;

class Panel;

class Sheet : public ElementContext
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<DWImage> frameContentsCache READ frameContentsCacheIfAny WRITE setFrameContentsCache)
    Q_PROPERTY(bool restoringImages READ restoringImages WRITE setRestoringImages)
    Q_PROPERTY(Size size READ size WRITE setSize)
    Q_PROPERTY(Rect docFrame READ docFrame)
    Q_PROPERTY(bool isTwoPageSpread READ isTwoPageSpread)
    Q_PROPERTY(QVariantList horizontalGuides READ horizontalGuides)
    Q_PROPERTY(QVariantList verticalGuides READ verticalGuides)

public:
    // How far the redraw rectangle reaches beyond the frame (the background's shadow).
    static constexpr float kRedrawMargin = 10.0f;
    // Contents images and thumbnails are rendered at this share of the sheet's size.
    static constexpr float kCachedImageScale = 0.5f;
    // A change asks for a new contents image after this many seconds without another.
    static constexpr double kRecacheDelay = 0.1;

    // ---- Class operations ----

    // Base fragments, then "fill".
    static QStringList requiredStyleFragments();
    // A white fill.
    static void adjustDefaultValuesInStyle(StyleDef& style);
    // 93 x 120.
    static Size preferedSizeForBrowser();
    // Waits for the contents renders and ends their idle thread, as Qt ends a pooled thread
    // idle for 30 s; the next render starts a new one. For tests.
    static void endIdleRenderThreads();

    // ---- Construction and pages ----

    // A sheet of the size in the comic, without pages yet, placed at x = left bleed - width,
    // y = 0; initialised.
    Sheet(Size size, Comic* comic, const std::shared_ptr<StyleDef>& style);
    // A sheet of the comic with the frame and style, without pages or elements.
    Sheet(Comic* comic, const Rect& frame, const std::shared_ptr<StyleDef>& style);
    // The container's keys, "_leftPage" and "_rightPage" (nil for a one-page sheet); the pages
    // are linked to the sheet; initialised.
    explicit Sheet(Coder& coder);
    ~Sheet() override;

    void encodeWithCoder(Coder& coder) const override;
    // Once: pending renders cancelled (a running one waited for), then the container's teardown.
    void clean() override;

    std::shared_ptr<Page> leftPage() const;
    std::shared_ptr<Page> rightPage() const;
    // The page takes the sheet's frame.
    void setLeftPage(const std::shared_ptr<Page>& page);
    // The spread is laid out: the left page left of the spine, the right page right of it.
    void setRightPage(const std::shared_ptr<Page>& page);
    bool isTwoPageSpread() const { return rightPage() != nullptr; }
    // The comic's number of the page; Comic::kPageNotFound without a comic.
    unsigned numberOfPage(const Page* page) const;
    // The number of the right page of a spread, else of the left page.
    unsigned numberOfLastPage() const;
    // The right page of a spread when the element's centre lies right of the spine, else the
    // left page.
    std::shared_ptr<Page> pageForElement(const Element* element) const;
    // The sheet rendered off screen, cut to the page's frame, at the cached image scale; nil
    // for an empty page frame.
    std::shared_ptr<DWImage> imageOfPage(const Page* page);

    // ---- Links ----

    bool isSheet() const override { return true; }
    Sheet* sheet() const override { return const_cast<Sheet*>(this); }
    QString typeName() const override;
    // Only the sheet's own link (its children keep theirs); the sheet follows the page size of
    // a comic that notifies all changes.
    void setComic(Comic* comic) override;
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // ---- Geometry ----

    Size size() const { return frame().size; }
    // One-page sheets at x = left bleed - width, spreads with the spine at x = 0; y is kept.
    void setSize(Size size);
    // The trim frame: the left page's, or the union of both pages' for a spread.
    Rect docFrame() const;
    // The frame less the page margins (the bleed is not taken off).
    Rect usableFrame() const override;
    QVariantList horizontalGuides() const;
    // A spread repeats each guide on the right page, by the width of the left page's trim.
    QVariantList verticalGuides() const;
    // The frame grown by kRedrawMargin on every side.
    void recalcRedrawRect() override;
    // The size the page settings ask for; nothing moves.
    void updateForNewPageSettings(const PageSettings& settings);
    // The same; with adjust, the children are scaled with the sheet about the coordinate origin.
    // An axis whose old length was 0 is not scaled.
    void updateForNewPageSettings(const PageSettings& settings, bool adjustingElements);
    // Scales and moves the children with the sheet since it had the old frame, so that each keeps
    // its place on the page (about the coordinate origin, the spine, while the bleeds stay).
    void scaleElementsFromFrame(const Rect& oldFrame);

    // ---- Panels ----

    // The children that are panels, back to front.
    std::vector<std::shared_ptr<Panel>> panels() const;
    // The panels in reading order: rows top to bottom, each left to right.
    std::vector<std::shared_ptr<Panel>> panelsInReadOrder() const;
    // Adds a panel for each cell under "Cells" of a page layout, its 0 ... 1000 coordinates
    // spread over the usable frame, in the comic's default panel style. Unreadable cells are
    // skipped with one logged line each.
    void importPanelsFromPlist(const QVariantMap& layout);

    Point convertPointFromSheetToContext(Point point) const override { return point; }
    Point convertPointFromContextToSheet(Point point) const override { return point; }
    Rect sheetBoundsOfRect(const Rect& rect) const override { return rect; }

    // ---- Drawing ----

    // Held while anything on the sheet is drawn; recursive, since elements draw their children.
    std::recursive_mutex& drawLock() const { return _drawLock; }
    // The contents image when there is one (and it is not being rendered on this thread);
    // otherwise, under the draw lock, the background and the elements.
    void draw(QPainter& painter) override;
    // The shadow (on the screen), the fill, the page marks and the spine of a spread.
    void drawSheetBackgroundInRect(QPainter& painter, const Rect& rect);
    // The children that need drawing, back to front, clipped to the frame.
    void drawElementsInRect(QPainter& painter, const Rect& rect);
    // YES while this thread renders the contents image; else the comic's answer.
    bool shouldRedrawRect(const Rect& rect);
    // A sheet keeps its contents image instead of an element's cached rendering.
    bool canCache() const override { return false; }

    // ---- Contents image ----

    bool hasFrameContentsCache() const { return frameContentsCacheIfAny() != nullptr; }
    // The contents image, rendered at once on the calling thread when there is none.
    std::shared_ptr<DWImage> frameContentsCache();
    std::shared_ptr<DWImage> frameContentsCacheIfAny() const;
    void setFrameContentsCache(const std::shared_ptr<DWImage>& image);
    // The contents image, or a white placeholder of the sheet's size while a render is asked
    // for.
    std::shared_ptr<DWImage> fastFrameContentsCache();
    // Renders the contents image on the calling thread and hands it to the main thread (at once
    // when called there); nothing for a sheet that left its comic. Answers the image.
    std::shared_ptr<DWImage> generateFrameContentsCache();
    // Whether a worker thread renders the contents image right now and this is that thread
    // (asked by the elements drawn; a render on the main thread answers NO).
    bool isGeneratingContentCache() const override;
    // Whether the calling thread renders the contents image right now (the main thread too).
    bool _isRenderingContentsHere() const;
    // The sheet's look changed: the redraw rectangle is announced and a new contents image is
    // asked for (none while restoring pictures or in a preview comic).
    void dirtyContent() override;
    // Something on the sheet changed: a new contents image is asked for, and observers of
    // "thumbnail" hear of any number of such changes once per pass.
    void subElementsDidChange() override;
    // In a comic that notifies all changes: the images are marked stale and the thumbnail
    // dropped, without a notice of its own.
    void invalidateCachedImage() override;
    // Main thread: drops the pending render and waits for a running one (at most 100 x 0.1 s).
    void cancelAllOperations();
    // Whether a render of the contents image is queued or running for this sheet.
    bool isContentsRenderQueued() const;
    bool restoringImages() const { return _restoringImages.load(); }
    void setRestoringImages(bool restoring);

    // ---- Thumbnails ----

    // The thumbnail, rendered at once when there is none.
    QImage realThumbnail() override;
    // A 1 x 1 picture shared by every sheet: a sheet offers no thumbnail of its own here.
    QImage thumbnail() override;
    void _regenerateThumbnail() override;

    // ---- Internal ----

    void _adjustPageFramesForTwoPageSpread();
    // A new contents image is asked for kRecacheDelay after the last change.
    void _performRecaching();
    // Main thread: queues the render of this sheet, dropping one still pending.
    void _generateBackgroundFrameContentsCache();

private:
    void _initSheet();
    void _observePageSize(Comic* comic, bool observe);
    std::shared_ptr<DWImage> _renderContents(const std::shared_ptr<Operation>& operation);
    void _requestRecache(double delaySeconds);
    void _recacheIfDue();

    mutable std::recursive_mutex _drawLock;
    mutable std::mutex _pagesMutex;  // guards _leftPage, _rightPage and _frameContentsCache
    std::shared_ptr<Page> _leftPage;
    std::shared_ptr<Page> _rightPage;
    std::shared_ptr<DWImage> _frameContentsCache;
    bool _isTwoPageSpread = false;
    // The comic whose page size is followed (not owned), so only that registration is removed,
    // and not from a comic that is gone (undo may keep a sheet beyond its comic).
    QPointer<Comic> _observedComic;
    std::atomic<bool> _restoringImages = false;
    // The contents render waits for _recacheDueMs; one delayed request stands for every change.
    std::atomic<qint64> _recacheDueMs = 0;
    std::atomic<bool> _recacheRequested = false;
    std::atomic<bool> _thumbnailNoticePending = false;
    // The thread rendering the contents image, or none.
    std::atomic<std::thread::id> _contentsRenderThread{};
};
