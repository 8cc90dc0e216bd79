#include "Model/Sheet.h"

#include "Foundation/DWImage.h"
#include "Foundation/Object+DWAdditions.h"
#include "Foundation/OperationQueue+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/ViewSettings.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Platform/Threads/MainThread.h"
#include "Platform/Threads/OperationQueue.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPen>
#include <QThread>

#include <chrono>
#include <exception>
#include <optional>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Due times of contents renders, in milliseconds of a clock that never goes back.
qint64 recacheClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const QString LeftPageCodingKey = u"_leftPage"_s;
const QString RightPageCodingKey = u"_rightPage"_s;
const QString PageWidthKeyPath = u"pageSettings.width"_s;
const QString PageHeightKeyPath = u"pageSettings.height"_s;
const QString GenerateContentsAction = u"_generateBackgroundFrameContentsCache"_s;
const QString AnnounceThumbnailAction = u"_announceThumbnailChange"_s;
const QString ThumbnailKey = u"thumbnail"_s;

// The background's drop shadow on the screen.
constexpr float kBackgroundShadowBlur = 10.0f;
constexpr float kBackgroundShadowAlpha = 0.75f;
// A dirty rectangle this far inside the frame cannot show the shadow.
constexpr float kShadowFreeInset = 2.0f;
// cancelAllOperations waits at most this many passes of this many milliseconds.
constexpr int kCancelWaitPasses = 100;
constexpr int kCancelWaitPassMilliseconds = 100;

// The renders of contents images: one queue shared by every sheet, running one render at a
// time, the pending render of each sheet and the one running. The tables are read and changed
// by the main thread (scheduling, cancelling, waiting) and by the worker (taking its entry), so
// they have a lock of their own.
struct ContentRenders
{
    std::mutex tableMutex;
    std::unordered_map<const Sheet*, std::shared_ptr<Operation>> pending;
    std::unordered_map<const Sheet*, std::shared_ptr<Operation>> running;

    OperationQueue& queue()
    {
        // Made on first use and kept for the life of the process, like the renders it runs.
        static OperationQueue* const contentQueue = [] {
            auto* made = new OperationQueue(1);
            stopQueueWithApplication(*made);
            return made;
        }();
        return *contentQueue;
    }

    // Takes the sheet's pending render out of the table; with `only`, only when it is that one,
    // which then counts as running.
    std::shared_ptr<Operation> take(const Sheet* sheet, const Operation* only = nullptr)
    {
        std::lock_guard lock(tableMutex);
        const auto it = pending.find(sheet);
        if (it == pending.end() || (only && it->second.get() != only))
            return nullptr;
        std::shared_ptr<Operation> operation = std::move(it->second);
        pending.erase(it);
        if (only)
            running[sheet] = operation;
        return operation;
    }

    void finished(const Sheet* sheet, const Operation* operation)
    {
        std::lock_guard lock(tableMutex);
        const auto it = running.find(sheet);
        if (it != running.end() && it->second.get() == operation)
            running.erase(it);
    }

    bool has(const Sheet* sheet)
    {
        std::lock_guard lock(tableMutex);
        return pending.count(sheet) || running.count(sheet);
    }

    std::shared_ptr<Operation> runningFor(const Sheet* sheet)
    {
        std::lock_guard lock(tableMutex);
        const auto it = running.find(sheet);
        return it == running.end() ? nullptr : it->second;
    }
};

ContentRenders& contentRenders()
{
    static ContentRenders* const renders = new ContentRenders;
    return *renders;
}

// A sheet kept alive by background work is let go on the main thread, so that its teardown
// never runs on a worker.
void releaseOnMainThread(std::shared_ptr<Sheet>&& sheet)
{
    if (sheet)
        MainThread::performAsync([keep = std::move(sheet)] {});
}

float leftBleedOf(const Comic* comic)
{
    const std::shared_ptr<PageSettings> settings = comic ? comic->pageSettings() : nullptr;
    return settings ? settings->bleedLeftMargin() : 0;
}

const QObject* asTarget(const Sheet* sheet)
{
    return static_cast<const QObject*>(sheet);
}

}  // namespace

// ============================================================================================
// Class operations
// ============================================================================================

QStringList Sheet::requiredStyleFragments()
{
    return ElementContext::requiredStyleFragments() << StyleFragmentFill;
}

void Sheet::adjustDefaultValuesInStyle(StyleDef& style)
{
    ElementContext::adjustDefaultValuesInStyle(style);
    style.setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
}

Size Sheet::preferedSizeForBrowser()
{
    return Size(93, 120);
}

// ============================================================================================
// Construction and pages
// ============================================================================================

Sheet::Sheet(Size size, Comic* comic, const std::shared_ptr<StyleDef>& style)
    : Sheet(comic, Rect(leftBleedOf(comic) - size.width, 0, size.width, size.height), style)
{
}

Sheet::Sheet(Comic* comic, const Rect& frame, const std::shared_ptr<StyleDef>& style)
    : ElementContext(comic, frame, nullptr, style)
{
    setContext(this);
    // The base class only stored the link; the sheet also follows the comic's page size.
    _observePageSize(comic, true);
    _initSheet();
}

Sheet::Sheet(Coder& coder) : ElementContext(coder)
{
    setContext(this);
    _leftPage = coder.decodeObjectOfClassForKey<Page>(LeftPageCodingKey);
    if (coder.containsValueForKey(RightPageCodingKey))
        _rightPage = coder.decodeObjectOfClassForKey<Page>(RightPageCodingKey);
    if (_leftPage)
        _leftPage->setSheet(this);
    if (_rightPage)
        _rightPage->setSheet(this);
    _isTwoPageSpread = _rightPage != nullptr;
    _initSheet();
}

void Sheet::_initSheet()
{
    setCachedImageScale(kCachedImageScale);
    setInitialized(true);
}

Sheet::~Sheet()
{
    // Also when never cleaned: no render may find this sheet in the table.
    if (const std::shared_ptr<Operation> pending = contentRenders().take(this))
        pending->cancel();
    DelayedPerform::cancelPreviousPerformRequests(asTarget(this));
    std::lock_guard lock(_pagesMutex);
    _frameContentsCache.reset();
    if (_leftPage)
        _leftPage->setSheet(nullptr);
    if (_rightPage)
        _rightPage->setSheet(nullptr);
}

void Sheet::encodeWithCoder(Coder& coder) const
{
    ElementContext::encodeWithCoder(coder);
    coder.encodeObject(leftPage(), LeftPageCodingKey);
    coder.encodeObject(rightPage(), RightPageCodingKey);
}

void Sheet::clean()
{
    if (isClean())
        return;
    cancelAllOperations();
    ElementContext::clean();
}

QString Sheet::typeName() const
{
    return u"Sheet"_s;
}

std::shared_ptr<Page> Sheet::leftPage() const
{
    std::lock_guard lock(_pagesMutex);
    return _leftPage;
}

std::shared_ptr<Page> Sheet::rightPage() const
{
    std::lock_guard lock(_pagesMutex);
    return _rightPage;
}

void Sheet::setLeftPage(const std::shared_ptr<Page>& page)
{
    std::shared_ptr<Page> old;
    {
        std::lock_guard lock(_pagesMutex);
        old = std::exchange(_leftPage, page);
    }
    if (old && old != page && old->sheet() == this)
        old->setSheet(nullptr);
    if (page) {
        page->setSheet(this);
        page->setFrame(frame());
    }
}

void Sheet::setRightPage(const std::shared_ptr<Page>& page)
{
    std::shared_ptr<Page> old;
    {
        std::lock_guard lock(_pagesMutex);
        old = std::exchange(_rightPage, page);
    }
    if (old && old != page && old->sheet() == this)
        old->setSheet(nullptr);
    _isTwoPageSpread = page != nullptr;
    if (page) {
        page->setSheet(this);
        _adjustPageFramesForTwoPageSpread();
    } else if (const std::shared_ptr<Page> left = leftPage()) {
        // Back to one page: it covers the sheet again.
        left->setFrame(frame());
    }
}

unsigned Sheet::numberOfPage(const Page* page) const
{
    const Comic* c = comic();
    return c ? c->numberOfPage(page) : Comic::kPageNotFound;
}

unsigned Sheet::numberOfLastPage() const
{
    const std::shared_ptr<Page> right = rightPage();
    return numberOfPage(right ? right.get() : leftPage().get());
}

std::shared_ptr<Page> Sheet::pageForElement(const Element* element) const
{
    if (isTwoPageSpread() && element && element->center().x > 0)
        return rightPage();
    return leftPage();
}

std::shared_ptr<DWImage> Sheet::imageOfPage(const Page* page)
{
    if (!page)
        return nullptr;
    return _regenerateCachedImageWithRect(page->frame());
}

// ============================================================================================
// Comic link
// ============================================================================================

void Sheet::setComic(Comic* newComic)
{
    Comic* old = comic();
    if (old == newComic)
        return;
    _observePageSize(old, false);
    // Only the sheet's own link: its children keep theirs.
    StyledObject::setComic(newComic);
    _observePageSize(newComic, true);
}

void Sheet::_observePageSize(Comic* c, bool observe)
{
    if (observe) {
        if (!c || !c->shouldNotifyAllChanges() || _observedComic)
            return;
        c->addObserver(this, PageWidthKeyPath, KeyValueObservingOption::New, nullptr);
        c->addObserver(this, PageHeightKeyPath, KeyValueObservingOption::New, nullptr);
        _observedComic = c;
    } else if (c && _observedComic && _observedComic.data() == c) {
        // Only what was registered is removed: a comic going away may no longer say whether it
        // notifies.
        c->removeObserver(this, PageWidthKeyPath);
        c->removeObserver(this, PageHeightKeyPath);
        _observedComic = nullptr;
    }
}

void Sheet::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                   void* context)
{
    if (keyPath == PageWidthKeyPath || keyPath == PageHeightKeyPath) {
        if (object == comic())
            if (const std::shared_ptr<PageSettings> settings = comic()->pageSettings())
                updateForNewPageSettings(*settings);
        return;
    }
    ElementContext::observeValueForKeyPath(keyPath, object, change, context);
}

// ============================================================================================
// Geometry
// ============================================================================================

void Sheet::_adjustPageFramesForTwoPageSpread()
{
    const std::shared_ptr<Page> left = leftPage();
    const std::shared_ptr<Page> right = rightPage();
    const std::shared_ptr<PageSettings> settings = comic() ? comic()->pageSettings() : nullptr;
    const float pageWidth = settings ? settings->width() : 0;
    const float bleedLeft = settings ? settings->bleedLeftMargin() : 0;
    const Rect sheetFrame = frame();
    const float leftWidth = pageWidth + bleedLeft;
    if (left)
        left->setFrame(Rect(-leftWidth, sheetFrame.origin.y, leftWidth, sheetFrame.size.height));
    if (right)
        right->setFrame(Rect(0, sheetFrame.origin.y, sheetFrame.size.width - leftWidth, sheetFrame.size.height));
    setFrame(Rect(-leftWidth, sheetFrame.origin.y, sheetFrame.size.width, sheetFrame.size.height));
}

void Sheet::setSize(Size newSize)
{
    const Rect current = frame();
    if (newSize == current.size)
        return;
    // One placement rule for one-page sheets, the one a new sheet gets, so that a resize never
    // shifts the elements against the trim frame.
    setFrame(Rect(leftBleedOf(comic()) - newSize.width, current.origin.y, newSize.width, newSize.height));
    if (isTwoPageSpread())
        _adjustPageFramesForTwoPageSpread();
    else if (const std::shared_ptr<Page> left = leftPage())
        left->setFrame(frame());
}

Rect Sheet::docFrame() const
{
    const std::shared_ptr<Page> left = leftPage();
    const std::shared_ptr<Page> right = rightPage();
    if (!left)
        return right ? right->docFrame() : Rect();
    return right ? UnionRect(left->docFrame(), right->docFrame()) : left->docFrame();
}

Rect Sheet::usableFrame() const
{
    const Rect f = frame();
    const std::shared_ptr<PageSettings> settings = comic() ? comic()->pageSettings() : nullptr;
    if (!settings)
        return f;
    return Rect(f.origin.x + settings->leftMargin(), f.origin.y + settings->topMargin(),
                f.size.width - (settings->leftMargin() + settings->rightMargin()),
                f.size.height - (settings->topMargin() + settings->bottomMargin()));
}

QVariantList Sheet::horizontalGuides() const
{
    const std::shared_ptr<ViewSettings> view = comic() ? comic()->viewSettings() : nullptr;
    return view ? view->horizontalGuides() : QVariantList();
}

QVariantList Sheet::verticalGuides() const
{
    const std::shared_ptr<ViewSettings> view = comic() ? comic()->viewSettings() : nullptr;
    QVariantList guides = view ? view->verticalGuides() : QVariantList();
    if (!isTwoPageSpread())
        return guides;
    const std::shared_ptr<Page> left = leftPage();
    const float trimWidth = left ? left->docFrame().size.width : 0;
    const qsizetype count = guides.size();
    for (qsizetype i = 0; i < count; ++i)
        guides.append(QVariant(float(guides[i].toDouble() + double(trimWidth))));
    return guides;
}

void Sheet::recalcRedrawRect()
{
    const Rect redraw = InsetRect(frame(), -kRedrawMargin, -kRedrawMargin);
    if (redraw != redrawRect())
        setRedrawRect(redraw);
}

void Sheet::updateForNewPageSettings(const PageSettings& settings)
{
    const float bleeds = settings.bleedLeftMargin() + settings.bleedRightMargin();
    float width = settings.width() + bleeds;
    const float height = settings.height() + settings.bleedTopMargin() + settings.bleedBottomMargin();
    if (isTwoPageSpread())
        width = 2 * width - bleeds;
    if (Size(width, height) != size())
        setSize(Size(width, height));
}

void Sheet::updateForNewPageSettings(const PageSettings& settings, bool adjustingElements)
{
    const Rect oldFrame = frame();
    updateForNewPageSettings(settings);
    if (adjustingElements)
        scaleElementsFromFrame(oldFrame);
}

void Sheet::scaleElementsFromFrame(const Rect& oldFrame)
{
    const Rect newFrame = frame();
    // An axis that had no length has no factor: it is left alone.
    const bool alongX = oldFrame.size.width != 0, alongY = oldFrame.size.height != 0;
    const float sx = alongX ? newFrame.size.width / oldFrame.size.width : 1.0f;
    const float sy = alongY ? newFrame.size.height / oldFrame.size.height : 1.0f;
    const Point from(alongX ? oldFrame.origin.x : 0, alongY ? oldFrame.origin.y : 0);
    const Point to(alongX ? newFrame.origin.x : 0, alongY ? newFrame.origin.y : 0);
    if (sx == 1.0f && sy == 1.0f && from == to)
        return;
    // The old frame's corner goes to the new one's, everything scaled from it.
    AffineTransform scaling = AffineTransform::translation(-from.x, -from.y);
    scaling.appendTransform(AffineTransform::scaling(sx, sy));
    scaling.appendTransform(AffineTransform::translation(to.x, to.y));
    for (const std::shared_ptr<Element>& child : std::vector(elements()))
        child->transformElement(scaling);
}

// ============================================================================================
// Drawing
// ============================================================================================

void Sheet::draw(QPainter& painter)
{
    // The render of the contents image itself draws live, on whichever thread it runs.
    if (const std::shared_ptr<DWImage> image = frameContentsCacheIfAny(); image && !_isRenderingContentsHere()) {
        image->drawInRect(painter, frame(), CompositingOperation::SourceOver, 1.0f);
        return;
    }
    std::lock_guard lock(_drawLock);
    try {
        drawSheetBackgroundInRect(painter, frame());
        drawElementsInRect(painter, frame());
    } catch (const std::exception& exception) {
        logFailure(u"exception during draw: %1"_s.arg(QString::fromLocal8Bit(exception.what())));
    }
}

void Sheet::drawSheetBackgroundInRect(QPainter& painter, const Rect& rect)
{
    const Rect sheetFrame = frame();
    const bool toScreen = PaintingState::isDrawingToScreen(painter);
    {
        PaintingStateSaver saver(painter);
        const bool shadowed = toScreen && IntersectsRect(rect, sheetFrame) &&
            !ContainsRect(InsetRect(sheetFrame, kShadowFreeInset, kShadowFreeInset), rect);
        if (shadowed) {
            PaintingState::setShadow(painter, Shadow{QPointF(0, 0), kBackgroundShadowBlur,
                                                     QColor::fromRgbF(0, 0, 0, kBackgroundShadowAlpha)});
        }
        // One layer holds the whole fill, so the shadow falls once, under all of it. Without a
        // shadow, at full opacity and plain source-over, the group would fall exactly as its
        // parts do: the fill goes straight to the painter, sparing a sheet-sized picture made,
        // cleared and composited on every repaint inside the sheet.
        const bool grouped = shadowed || PaintingState::shadow(painter).isVisible() || painter.opacity() < 1.0
            || painter.compositionMode() != QPainter::CompositionMode_SourceOver
            || PaintingState::blendMode(painter) != BlendMode::Normal;
        std::optional<TransparencyLayer> layer;
        if (grouped)
            layer.emplace(painter, sheetFrame);
        QPainter& fill = layer ? layer->painter() : painter;
        const int fillType = intValueForKey(StyleFillType);
        if (fillType >= 2 && fillType <= 4) {
            // Pictures may leave parts uncovered: the fill colour lies under them.
            const QVariant colour = valueForKey(StyleFillColor);
            if (colour.canConvert<Color>())
                fill.fillRect(sheetFrame.toQRectF(), colour.value<Color>().toQColor());
        }
        drawFill(fill);
        if (layer)
            layer->end();
    }

    const std::shared_ptr<Page> left = leftPage();
    const std::shared_ptr<Page> right = rightPage();
    if (left)
        left->drawPageBackgroundInRect(painter, rect);
    if (toScreen && left && right) {
        const Rect leftFrame = left->frame();
        PaintingStateSaver saver(painter);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Color::grayColor().toQColor(), 1.0));
        painter.drawLine(QPointF(MaxX(leftFrame), MinY(leftFrame)), QPointF(MaxX(leftFrame), MaxY(leftFrame)));
    }
    if (right)
        right->drawPageBackgroundInRect(painter, rect);
}

void Sheet::drawElementsInRect(QPainter& painter, const Rect&)
{
    // Under the draw lock: children change only while holding it, so the list is whole here.
    std::lock_guard lock(_drawLock);
    const std::vector<std::shared_ptr<Element>> children = elements();
    PaintingStateSaver saver(painter);
    painter.setClipRect(frame().toQRectF(), Qt::IntersectClip);
    for (const std::shared_ptr<Element>& child : children)
        if (shouldRedrawRect(child->redrawRect()))
            child->draw(painter);
}

bool Sheet::shouldRedrawRect(const Rect& rect)
{
    if (_isRenderingContentsHere())
        return true;
    const Comic* c = comic();
    return c && c->shouldRedrawRect(rect, this);
}

// ============================================================================================
// Contents image
// ============================================================================================

std::shared_ptr<DWImage> Sheet::frameContentsCacheIfAny() const
{
    std::lock_guard lock(_pagesMutex);
    return _frameContentsCache;
}

std::shared_ptr<DWImage> Sheet::frameContentsCache()
{
    if (std::shared_ptr<DWImage> image = frameContentsCacheIfAny())
        return image;
    return generateFrameContentsCache();
}

void Sheet::setFrameContentsCache(const std::shared_ptr<DWImage>& image)
{
    PropertyChange change(this, u"frameContentsCache"_s);
    std::lock_guard lock(_pagesMutex);
    _frameContentsCache = image;
}

std::shared_ptr<DWImage> Sheet::fastFrameContentsCache()
{
    if (std::shared_ptr<DWImage> image = frameContentsCacheIfAny())
        return image;
    // Every sheet gets a placeholder of its own size and a render of its own.
    subElementsDidChange();
    const Size sheetSize = size();
    auto placeholder = std::make_shared<DWImage>(sheetSize);
    if (QPainter* painter = placeholder->lockFocus()) {
        painter->fillRect(QRectF(0, 0, qreal(sheetSize.width), qreal(sheetSize.height)), Qt::white);
        placeholder->unlockFocus();
    }
    setFrameContentsCache(placeholder);
    return placeholder;
}

bool Sheet::isGeneratingContentCache() const
{
    return !MainThread::isMainThread() && _isRenderingContentsHere();
}

bool Sheet::_isRenderingContentsHere() const
{
    return _contentsRenderThread.load() == std::this_thread::get_id();
}

void Sheet::dirtyContent()
{
    ElementContext::dirtyContent();
    _performRecaching();
}

void Sheet::subElementsDidChange()
{
    // A sheet keeps no rendering of its own in the element cache; drop any all the same.
    setCachedRepresentation(QImage());
    _performRecaching();
    // Observers of "thumbnail" hear of any number of changes once per pass. A change of 200
    // elements reaches the sheet a thousand times: the later ones find the notice on its way.
    if (_thumbnailNoticePending.exchange(true))
        return;
    DelayedPerform::performOncePerPass(static_cast<QObject*>(this), AnnounceThumbnailAction, [this] {
        _thumbnailNoticePending = false;
        willChangeValueForKey(ThumbnailKey);
        didChangeValueForKey(ThumbnailKey);
    });
}

void Sheet::invalidateCachedImage()
{
    const Comic* c = comic();
    if (c && c->shouldNotifyAllChanges())
        _markCachedImagesStale();
}

void Sheet::setRestoringImages(bool restoring)
{
    PropertyChange change(this, u"restoringImages"_s);
    _restoringImages = restoring;
}

void Sheet::_performRecaching()
{
    const Comic* c = comic();
    if (!c || !c->shouldNotifyAllChanges() || c->isCleaning() || restoringImages())
        return;
    invalidateCachedImage();
    // A burst of changes renders once, a tenth of a second after the last one. Each change only
    // moves the due time; the one request waiting for it looks again when it fires.
    _recacheDueMs = recacheClockMs() + qint64(kRecacheDelay * 1000);
    if (!_recacheRequested.exchange(true))
        _requestRecache(kRecacheDelay);
}

void Sheet::_requestRecache(double delaySeconds)
{
    DelayedPerform::performAfterDelay(static_cast<QObject*>(this), GenerateContentsAction, QVariant(), delaySeconds,
                                      [this] { _recacheIfDue(); });
}

void Sheet::_recacheIfDue()
{
    // Cleared first: a change made from now on requests again rather than being missed.
    _recacheRequested = false;
    if (isClean())
        return;
    const qint64 left = _recacheDueMs.load() - recacheClockMs();
    if (left > 0) {
        if (!_recacheRequested.exchange(true))
            _requestRecache(double(left) / 1000.0);
        return;
    }
    _generateBackgroundFrameContentsCache();
}

void Sheet::_generateBackgroundFrameContentsCache()
{
    ContentRenders& renders = contentRenders();
    if (const std::shared_ptr<Operation> older = renders.take(this))
        older->cancel();
    // A cleaned sheet's renders were cancelled and waited for; a late change (a photo decoded
    // after its comic closed) must not start one that nobody waits for.
    const Comic* c = comic();
    if (!c || c->isCleaning() || isClean() || !c->containsSheet(this))
        return;

    const std::weak_ptr<Object> weakSheet = weak_from_this();
    const Sheet* key = this;
    auto operation = std::make_shared<Operation>(
        [weakSheet, key](Operation& running) {
            std::shared_ptr<Sheet> sheet = std::static_pointer_cast<Sheet>(weakSheet.lock());
            // Only the sheet's current request renders; a taken or replaced one is done.
            const std::shared_ptr<Operation> mine = contentRenders().take(key, &running);
            if (sheet && mine && !running.isCancelled())
                sheet->_renderContents(mine);
            if (mine)
                contentRenders().finished(key, &running);
            releaseOnMainThread(std::move(sheet));
        },
        key);
    operation->setQueuePriority(QueuePriority::VeryLow);
    {
        std::lock_guard lock(renders.tableMutex);
        renders.pending[key] = operation;
    }
    renders.queue().addOperation(operation);
}

std::shared_ptr<DWImage> Sheet::generateFrameContentsCache()
{
    // A render now makes the pending one needless.
    if (const std::shared_ptr<Operation> pending = contentRenders().take(this))
        pending->cancel();
    return _renderContents(nullptr);
}

std::shared_ptr<DWImage> Sheet::_renderContents(const std::shared_ptr<Operation>& operation)
{
    const Comic* c = comic();
    if (!c || !c->containsSheet(this) || (operation && operation->isCancelled()))
        return nullptr;

    std::shared_ptr<DWImage> image;
    {
        std::lock_guard lock(_drawLock);
        _contentsRenderThread = std::this_thread::get_id();
        _generatingFrameContentsCache = true;
        image = _regenerateCachedImageWithRect(frame());
        _generatingFrameContentsCache = false;
        _contentsRenderThread = std::thread::id();
    }

    // Observers of the contents image are told on the main thread.
    if (MainThread::isMainThread()) {
        setFrameContentsCache(image);
        setThumbnail(QImage());
    } else {
        auto sheet = std::static_pointer_cast<Sheet>(weak_from_this().lock());
        MainThread::performAsync([sheet, image] {
            if (!sheet || sheet->isClean())
                return;
            sheet->setFrameContentsCache(image);
            sheet->setThumbnail(QImage());
        });
    }
    return image;
}

void Sheet::endIdleRenderThreads()
{
    contentRenders().queue().endIdleThreads();
}

bool Sheet::isContentsRenderQueued() const
{
    return contentRenders().has(this);
}

void Sheet::cancelAllOperations()
{
    ContentRenders& renders = contentRenders();
    if (const std::shared_ptr<Operation> pending = renders.take(this))
        pending->cancel();
    // A render that has started finishes and is waited for, but not for ever.
    if (const std::shared_ptr<Operation> running = renders.runningFor(this)) {
        for (int pass = 0; pass < kCancelWaitPasses && !running->isFinished(); ++pass) {
            QElapsedTimer timer;
            timer.start();
            // Only the calls the render hands to the main thread run meanwhile: events (a
            // paint, a timer) could start more work on what is being taken down.
            while (!running->isFinished() && timer.elapsed() < kCancelWaitPassMilliseconds) {
                MainThread::runPendingCalls();
                if (!running->isFinished())
                    QThread::msleep(1);
            }
        }
        if (!running->isFinished())
            logFailure(u"%1: a render of the contents image is still running; it finishes on its own"_s
                           .arg(description()));
    }
    DelayedPerform::cancelPreviousPerformRequests(asTarget(this));
    _recacheRequested = false;
    _thumbnailNoticePending = false;
}

// ============================================================================================
// Thumbnails
// ============================================================================================

QImage Sheet::realThumbnail()
{
    // The stored thumbnail, rendered at once through _regenerateThumbnail when there is none.
    return ElementContext::thumbnail();
}

QImage Sheet::thumbnail()
{
    static const QImage blank = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    return blank;
}

void Sheet::_regenerateThumbnail()
{
    std::shared_ptr<DWImage> image;
    {
        std::lock_guard lock(_drawLock);
        _generatingThumbnail = true;
        image = _regenerateCachedImageWithRect(frame());
        _generatingThumbnail = false;
    }
    _updateThumbnail(image);
}

REGISTER_MODEL_CLASS(Sheet);
REGISTER_SHOULD_OBSERVE(Sheet);
REGISTER_STYLE_CLASS(Sheet);
