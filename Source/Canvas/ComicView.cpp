/*
 * Lays the comic's sheets in a row starting at x = 0, keeps the scrollable bounds around them, and
 * paints them to the screen, a printer or a PDF. Sheets, spacing and settings come from the
 * delegate. Observed changes are converted from element or editor coordinates to canvas
 * coordinates, and that area is marked for painting. setDelegate registers no observers;
 * awakeFromNib does that afterwards, and the comicDidAdd and comicDidDelete calls must come in
 * pairs for the sheets and elements. Sheets painted quickly during event tracking are remembered
 * and painted in full when it ends.
 */
#include "Canvas/ComicView.h"

#include "Canvas/Editor.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/PanelEditor.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DWPictureDecoder.h"
#include "Foundation/DrawingContext.h"
#include "Foundation/Object+DWAdditions.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/Object.h"
#include "Platform/Threads/DelayedPerform.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString RedrawRectKey = u"redrawRect"_s;
const QString SizeKey = u"size"_s;
const QString ScaleKeyPath = u"viewSettings.scale"_s;
const QString FocusModeKey = u"focusMode"_s;
const QString ForceSheetRedrawAction = u"_forceSheetRedraw"_s;

// The keys of the view settings whose change is redrawn.
const QStringList& drawnViewSettingsKeys()
{
    // Registering and removing observers both walk this list, so the two cannot drift apart.
    static const QStringList keys{u"gridEnabled"_s, u"gridSpacingInterval"_s, u"horizontalGuides"_s,
                                  u"verticalGuides"_s};
    return keys;
}

// The delegate's key paths the canvas follows, in the order they are registered.
const QStringList& delegateKeyPaths()
{
    static const QStringList paths{ScaleKeyPath,
                                   u"viewSettings.gridEnabled"_s,
                                   u"viewSettings.gridSpacingInterval"_s,
                                   u"viewSettings.horizontalGuides"_s,
                                   u"viewSettings.verticalGuides"_s,
                                   FocusModeKey};
    return paths;
}

// The address serves as a mere number that tells one sheet's pending redraw from another's; it is
// never turned back into a pointer.
QVariant sheetKey(const Sheet* sheet)
{
    return QVariant::fromValue(quintptr(sheet));
}

}  // namespace

ComicView::ComicView(QWidget* parent, float dpi) : RZZoomView(parent, dpi)
{
    _setUpEvents();
    connect(&DWPictureDecoder::shared(), &DWPictureDecoder::pictureDecoded, this, [this] {
        if (!_awaitingPictures)
            return;
        _awaitingPictures = false;
        viewport()->update();
    });
}

ComicView::~ComicView()
{
    // A drag still running ends where it was, so its undo group closes.
    cancelDragSession();
    // Closes a group left open without a drag session; after a cancelled drag it is already closed
    // and this does nothing.
    _closeUndoGroup();
    stopObservingDelegate();
    // Comes after the drag was cancelled, because ending it turns event tracking off and that can
    // queue new sheet redraws for this view.
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const void*>(this));
}

// ============================================================================================
// Delegate and state
// ============================================================================================

void ComicView::setDelegate(ComicViewDelegate* delegate)
{
    if (delegate == _delegate)
        return;
    // The observers must come off the old delegate and its settings before the pointer changes.
    stopObservingDelegate();
    _delegate = delegate;
    // The cached left edges were measured from the old delegate's sheets.
    sheetPositionsChanged();
}

Object* ComicView::_delegateObject() const
{
    return dynamic_cast<Object*>(_delegate);
}

// May be called repeatedly: both halves compare with what is already observed and register only on
// a difference.
void ComicView::awakeFromNib()
{
    // The document delegate is no observable object: its view settings are followed directly.
    if (std::shared_ptr<ViewSettings> settings = _delegate ? _delegate->viewSettings() : nullptr;
        settings != _observedViewSettings) {
        _stopObservingViewSettings();
        if (settings)
            for (const QString& key : drawnViewSettingsKeys())
                settings->addObserver(this, key, KeyValueObservingOption::New);
        _observedViewSettings = std::move(settings);
    }
    Object* object = _delegateObject();
    if (!object || object == _observedDelegate)
        return;
    // This also lets go of the settings registered above. An observable delegate reports the same
    // settings through its own "viewSettings." key paths.
    stopObservingDelegate();
    for (const QString& path : delegateKeyPaths())
        object->addObserver(this, path, KeyValueObservingOption::New);
    _observedDelegate = object;
}

void ComicView::_stopObservingViewSettings()
{
    if (!_observedViewSettings)
        return;
    for (const QString& key : drawnViewSettingsKeys())
        _observedViewSettings->removeObserver(this, key);
    // The shared pointer is given up last; it keeps the settings alive until their observers are
    // gone.
    _observedViewSettings.reset();
}

void ComicView::stopObservingDelegate()
{
    _stopObservingViewSettings();
    if (!_observedDelegate)
        return;
    for (const QString& path : delegateKeyPaths())
        _observedDelegate->removeObserver(this, path);
    _observedDelegate = nullptr;
}

// Bounds changes asked for during a drag are only noted by setBoundsNeedAdjustment and are caught
// up on here, so the canvas does not change size under the pointer.
void ComicView::setDragInProgress(bool dragInProgress)
{
    _dragInProgress = dragInProgress;
    if (!dragInProgress && _adjustBoundsNeeded)
        adjustBoundsIfNeeded();
}

GridSnapper* ComicView::grid() const
{
    return _delegate ? _delegate->grid() : nullptr;
}

SmartGuideLiner* ComicView::sgl() const
{
    return _delegate ? _delegate->sgl() : nullptr;
}

qsizetype ComicView::_countOfSheets() const
{
    return _delegate ? _delegate->countOfSheets() : 0;
}

// Null stands for no delegate and for an index out of range alike; callers test the result instead
// of the index.
std::shared_ptr<Sheet> ComicView::_sheetAtIndex(qsizetype index) const
{
    if (!_delegate || index < 0 || index >= _delegate->countOfSheets())
        return nullptr;
    return _delegate->sheetAtIndex(index);
}

qsizetype ComicView::_indexOfSheet(const Sheet* sheet) const
{
    if (!_delegate || !sheet)
        return -1;
    return _delegate->indexOfSheet(sheet);
}

// ============================================================================================
// Layout
// ============================================================================================

float ComicView::_leftEdgeOfSheetAtIndex(qsizetype index) const
{
    if (index <= 0 || !_delegate)
        return 0;
    // Entry i is the left edge of sheet i, with one entry more for where a further sheet would
    // begin. Sheets 400 and 600 wide with a space of 20 after each give 0, 420 and 1040.
    if (!_sheetLeftEdgesValid) {
        _sheetLeftEdges.clear();
        float left = 0;
        _sheetLeftEdges.push_back(left);
        const qsizetype count = _countOfSheets();
        for (qsizetype i = 0; i < count; ++i) {
            const std::shared_ptr<Sheet> sheet = _sheetAtIndex(i);
            if (!sheet)
                break;
            left += sheet->size().width + _delegate->spaceAfterSheet(sheet.get());
            _sheetLeftEdges.push_back(left);
        }
        _sheetLeftEdgesValid = true;
        // The table lives until control returns to the event loop. Width changes nobody reported
        // are thus picked up in the next pass, while the many lookups of one paint share a single
        // measurement. The flag keeps it to one timer at a time.
        if (!_sheetLeftEdgesDropQueued) {
            _sheetLeftEdgesDropQueued = true;
            QTimer::singleShot(0, const_cast<ComicView*>(this), [this] {
                _sheetLeftEdgesDropQueued = false;
                _sheetLeftEdgesValid = false;
            });
        }
    }
    // An index past the table gets its last entry: with the edges 0, 420 and 1040, index 9 gives
    // 1040. The first entry is always there, so the table is never empty.
    return _sheetLeftEdges[size_t(std::min<qsizetype>(index, qsizetype(_sheetLeftEdges.size()) - 1))];
}

// Needed when sheets or their spacing change and positions are read again before the event loop
// would have dropped the table.
void ComicView::sheetPositionsChanged()
{
    _sheetLeftEdgesValid = false;
}

float ComicView::_originXOfSheetAtIndex(qsizetype index) const
{
    const std::shared_ptr<Sheet> sheet = _sheetAtIndex(index);
    // The amount to add to an x on the sheet to reach the canvas. With a left edge of 420 and a
    // frame starting at -10 it is 430, so the sheet's x of -10 lands on 420.
    return sheet ? _leftEdgeOfSheetAtIndex(index) - sheet->frame().origin.x : 0;
}

Rect ComicView::_drawableRectForSheetAtIndex(qsizetype index) const
{
    const std::shared_ptr<Sheet> sheet = _sheetAtIndex(index);
    if (!sheet)
        return ZeroRect;
    const Size size = sheet->size();
    return Rect(_leftEdgeOfSheetAtIndex(index), 0, size.width, size.height);
}

Rect ComicView::_redrawableRectForSheetAtIndex(qsizetype index, const Rect& drawableRect) const
{
    const std::shared_ptr<Sheet> sheet = _sheetAtIndex(index);
    if (!sheet)
        return drawableRect;
    // The whole difference is added to each side, not half of it: a redraw rectangle of 440 around
    // a frame of 400 gives 40 left and 40 right. That is enough even if the shadow falls to one
    // side only.
    const Rect redraw = sheet->redrawRect();
    const Rect frame = sheet->frame();
    // The redraw rectangle reaches beyond the frame by the shadow; the drawable rectangle grows
    // by as much on each side.
    return InsetRect(drawableRect, -(redraw.size.width - frame.size.width), -(redraw.size.height - frame.size.height));
}

Rect ComicView::_drawableRectForPageAtIndex(qsizetype pageIndex) const
{
    Page* page = _delegate ? _delegate->pageAtIndex(pageIndex) : nullptr;
    Sheet* sheet = page ? page->sheet() : nullptr;
    // A missing page or sheet yields -1 here and leaves below, so from there on both pointers are
    // set.
    const qsizetype sheetIndex = _indexOfSheet(sheet);
    if (sheetIndex < 0) {
        logFailure(u"ComicView: no page at index %1"_s.arg(pageIndex));
        return ZeroRect;
    }
    Rect rect(_leftEdgeOfSheetAtIndex(sheetIndex), 0, sheet->size().width, sheet->size().height);
    // In a spread the right page begins where the left one ends: with the sheet at 420 and a left
    // page 300 wide, it starts at 720. A single page keeps the full size of its sheet.
    if (sheet->isTwoPageSpread()) {
        const std::shared_ptr<Page> left = sheet->leftPage();
        if (page != left.get() && left)
            rect.origin.x += left->frame().size.width;
        rect.size = page->frame().size;
    }
    return rect;
}

// ============================================================================================
// Bounds
// ============================================================================================

void ComicView::adjustBoundsIfNeeded()
{
    // An exception is logged instead of travelling up through Qt's event handling, for example
    // from resizeEvent. The request counts as done either way.
    try {
        if (_delegate) {
            const float left = _delegate->spaceLeftOfSheets();
            const qsizetype count = _countOfSheets();
            float width = left;
            float tallest = 0;
            float lastWidth = 0;
            for (qsizetype i = 0; i < count; ++i) {
                const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
                if (!sheet)
                    continue;
                const Size size = sheet->size();
                tallest = std::max(tallest, size.height);
                // The last sheet is followed by the right margin instead of its own spacing. With
                // margins of 50, sheets of 400 and 600 and a space of 20, the width is 50 + 420 +
                // 600 + 50 = 1120.
                if (i + 1 < count)
                    width += size.width + _delegate->spaceAfterSheet(sheet.get());
                else
                    lastWidth = size.width;
            }
            width += lastWidth + _delegate->spaceRightOfSheets();
            // The tallest sheet, bleed included, fits: the page height alone would cut a large
            // bleed off.
            const std::shared_ptr<PageSettings> settings = _delegate->pageSettings();
            const float pageHeight = settings ? settings->pageSize().height : 0;
            const float above = _delegate->spaceAboveSheets();
            const float height = std::max(pageHeight, tallest) + above + _delegate->spaceBelowSheets();
            // The origin is negative by the left and upper margins, which puts the first sheet's
            // corner at (0, 0), where the layout functions expect it.
            const Rect real = _realBoundsForBounds(Rect(-left, -above, width, height));
            // Nearly equal bounds save the repaint of the whole canvas. The scroll bars are still
            // brought up to date, as the viewport may have changed size.
            if (DWEqualRects(real, bounds(), kBoundsTolerance)) {
                _updateScrollBars();
            } else {
                setBounds(real);
                setNeedsDisplay();
            }
        }
    } catch (const std::exception& exception) {
        logFailure(u"ComicView: bounds not adjusted: %1"_s.arg(QString::fromLocal8Bit(exception.what())));
    }
    _adjustBoundsNeeded = false;
}

// Adjusts at once, or during a drag leaves the flag for setDragInProgress to find.
void ComicView::setBoundsNeedAdjustment(bool)
{
    sheetPositionsChanged();
    _adjustBoundsNeeded = true;
    if (!_dragInProgress)
        adjustBoundsIfNeeded();
}

void ComicView::setBounds(const Rect& bounds)
{
    RZZoomView::setBounds(bounds);
}

// The bounds never get smaller than the visible area and are cut to whole points: a width of
// 1120.6 with 1400.3 visible becomes 1400. The origin stays as given.
Rect ComicView::_realBoundsForBounds(const Rect& bounds) const
{
    const Rect visible = documentVisibleRect();
    return Rect(bounds.origin, Size(std::floor(std::max(bounds.size.width, visible.size.width)),
                                    std::floor(std::max(bounds.size.height, visible.size.height))));
}

void ComicView::resizeEvent(QResizeEvent* event)
{
    // The base class handles the new size first, because the bounds are then measured against the
    // visible area.
    RZZoomView::resizeEvent(event);
    if (_delegate)
        setBoundsNeedAdjustment(true);
}

// ============================================================================================
// Drawing
// ============================================================================================

void ComicView::drawRect(QPainter& painter, const Rect& dirtyRect)
{
    const Rect clip = IntersectionRect(dirtyRect, documentVisibleRect());
    if (IsEmptyRect(clip))
        return;
    // On the canvas a photo not yet decoded at the size shown draws a stand-in and is decoded
    // in the background, so a sheet scrolled to shows at once; the canvas paints again as the
    // photos come in.
    std::optional<DWPictureDecoder::DeferringScope> deferring;
    if (painter.device() == viewport())
        deferring.emplace(painter);
    paintContents(painter, clip, PaintingState::isDrawingToScreen(painter));
    if (deferring && deferring->standIns() > 0)
        _awaitingPictures = true;
}

void ComicView::paintContents(QPainter& painter, const Rect& dirty, bool toScreen)
{
    if (IsEmptyRect(dirty))
        return;
    DrawingContext* drawingContext = DrawingContext::sharedDrawingContext();
    // The drawing context is shared, so the flag found here is put back at the end; otherwise
    // later drawing would go on as if for this target.
    const bool wasPrinting = drawingContext->printing();
    drawingContext->setPrinting(!toScreen);
    _beginDirtyArea(QRegion(), QTransform(), dirty);

    PaintingStateSaver outer(painter);
    PaintingState::setDrawingToScreen(painter, toScreen);
    painter.setClipRect(dirty.toQRectF(), Qt::IntersectClip);

    // Quick drawing needs all three: the screen as target, event tracking under way, and no
    // element being worked on.
    const bool quick = toScreen && inEventTracking() && drawingContext->state() == DrawingContext::NoInteraction;
    const std::shared_ptr<Sheet> selected = (_delegate && quick) ? _delegate->selectedSheet() : nullptr;
    const qsizetype count = _countOfSheets();
    float left = 0;
    // Without a delegate the count is 0, so the unchecked uses of the delegate inside the loop are
    // not reached.
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
        if (!sheet)
            continue;
        const Rect frame = sheet->frame();
        const Rect drawable(left, 0, frame.size.width, frame.size.height);
        left += frame.size.width + _delegate->spaceAfterSheet(sheet.get());
        const Rect redrawable = DWRoundRect(_redrawableRectForSheetAtIndex(i, drawable));
        if (!IntersectsRect(redrawable, dirty) || !needsToDrawRect(redrawable))
            continue;
        // Takes the dirty area from canvas to sheet coordinates. Both start at the same y, so only
        // x moves.
        const float originX = drawable.origin.x - frame.origin.x;
        Rect onSheet = OffsetRect(IntersectionRect(dirty, redrawable), -originX, 0);
        // An area only in the shadow around the sheet still needs the background that casts it.
        if (!IntersectsRect(onSheet, frame))
            onSheet = frame;

        PaintingStateSaver saver(painter);
        const Rect rounded = DWRoundRect(frame);
        painter.translate(qreal(drawable.origin.x - rounded.origin.x), qreal(drawable.origin.y - rounded.origin.y));
        if (quick && sheet != selected) {
            // From the contents image while scrolling; in full once tracking ends.
            DelayedPerform::cancelPreviousPerformRequests(static_cast<const void*>(this), ForceSheetRedrawAction,
                                                          sheetKey(sheet.get()));
            sheet->draw(painter);
            // Each sheet is noted once, however often it is painted while tracking.
            // setEventTracking uses the list to queue the full redraws.
            const bool known = std::any_of(_quickDrawnSheets.begin(), _quickDrawnSheets.end(),
                                           [&](const std::weak_ptr<Sheet>& s) { return s.lock() == sheet; });
            if (!known)
                _quickDrawnSheets.push_back(sheet);
        } else {
            // The order is the stacking: background, grid, elements, then the manual guides on
            // top. Grid and guides are left null off screen, so they appear in no print or PDF.
            _drawSheetBackground(painter, *sheet, onSheet);
            GridSnapper* gridSnapper = toScreen ? grid() : nullptr;
            const std::shared_ptr<ViewSettings> settings = gridSnapper ? _delegate->viewSettings() : nullptr;
            if (gridSnapper && settings)
                gridSnapper->drawGridOnSheet(painter, sheet.get(), settings->scale());
            sheet->drawElementsInRect(painter, onSheet);
            if (SmartGuideLiner* liner = toScreen ? sgl() : nullptr)
                liner->drawManualGuidesOnSheet(painter, sheet.get());
        }
    }
    // The editors over all sheets, on screen only and while nothing is being moved.
    if (toScreen && drawingContext->state() == DrawingContext::NoInteraction)
        _drawEditors(painter);

    _endDirtyArea();
    drawingContext->setPrinting(wasPrinting);
    // Called last, so what the delegate draws lies over sheets and editors. The outer saver still
    // applies and keeps it clipped to the dirty area.
    if (toScreen && _delegate)
        _delegate->drawRectAfterElements(painter, dirty, this);
}

void ComicView::_drawEditors(QPainter& painter)
{
    const qsizetype count = _countOfSheets();
    float left = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
        if (!sheet)
            continue;
        const Rect frame = sheet->frame();
        const float originX = left - frame.origin.x;
        left += frame.size.width + _delegate->spaceAfterSheet(sheet.get());
        PaintingStateSaver saver(painter);
        // The sheet's own coordinates: the elements' editors draw in their container's.
        painter.translate(qreal(originX), 0);
        for (const std::shared_ptr<Element>& element : sheet->elements()) {
            const std::shared_ptr<Editor> editor = std::dynamic_pointer_cast<Editor>(element->editor());
            if (!editor)
                continue;
            // Idle editors draw nothing. The others are tested by their redraw rectangle taken out
            // of editor coordinates, as needsToDrawRect works on the canvas.
            if (editor->editingState() != Editor::kIdle &&
                needsToDrawRect(editor->boundsOfRectFromEditor(editor->redrawRect(), editor->center()))) {
                PaintingStateSaver editorSaver(painter);
                editor->draw(painter);
            }
            // The editors of a panel's elements, whatever the panel's own editor is doing.
            if (editor->isPanelEditor())
                if (auto* panelEditor = dynamic_cast<PanelEditor*>(editor.get())) {
                    PaintingStateSaver editorSaver(painter);
                    panelEditor->drawSubeditors(painter);
                }
        }
    }
}

void ComicView::_drawSheetBackground(QPainter& painter, Sheet& sheet, const Rect& rect)
{
    // The sheet's shadow falls only outside its frame, under the opaque fill: the inside is
    // drawn without it, and only the strips along the edges blur the picture for the shadow,
    // each clipped to its strip so that its blur covers no more than the strip and its reach.
    const Rect frame = sheet.frame();
    const Rect inner = InsetRect(frame, kShadowFreeInset, kShadowFreeInset);
    const Rect outer = UnionRect(sheet.redrawRect(), frame);
    // A sheet too small to have an inside is drawn in one go, shadow included.
    if (IsEmptyRect(inner)) {
        sheet.drawSheetBackgroundInRect(painter, rect);
        return;
    }
    // The five pieces tile the outer rectangle without overlapping, so no shadow is laid on twice.
    // For a frame of 400 by 600, a shadow reaching 20 and an inset of, say, 10, the inside is (10,
    // 10, 380, 580), the top strip (-20, -20, 440, 30) and the left strip (-20, 10, 30, 580). The
    // corners belong to the top and bottom strips.
    const Rect pieces[] = {
        inner,
        Rect(MinX(outer), MinY(outer), Width(outer), MinY(inner) - MinY(outer)),
        Rect(MinX(outer), MaxY(inner), Width(outer), MaxY(outer) - MaxY(inner)),
        Rect(MinX(outer), MinY(inner), MinX(inner) - MinX(outer), Height(inner)),
        Rect(MaxX(inner), MinY(inner), MaxX(outer) - MaxX(inner), Height(inner)),
    };
    for (const Rect& piece : pieces) {
        // A dirty area in the middle of a sheet meets the inside alone, and no strip is drawn.
        const Rect part = IntersectionRect(piece, rect);
        if (IsEmptyRect(part))
            continue;
        PaintingStateSaver saver(painter);
        painter.setClipRect(part.toQRectF(), Qt::IntersectClip);
        sheet.drawSheetBackgroundInRect(painter, part);
    }
}

void ComicView::_forceSheetRedraw(Sheet* sheet)
{
    // Only marks the sheet's area; the paint that follows draws it in full if tracking has ended.
    elementDidChange(sheet);
}

void ComicView::_scheduleFullRedraw(const std::shared_ptr<Sheet>& sheet)
{
    const QVariant key = sheetKey(sheet.get());
    // Replaces a request already waiting for the same sheet, so one redraw is left however often
    // this is called.
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const void*>(this), ForceSheetRedrawAction, key);
    std::weak_ptr<Sheet> weak = sheet;
    DelayedPerform::performAfterDelay(static_cast<QObject*>(this), ForceSheetRedrawAction, key, 0, [this, weak] {
        // By the time this runs the sheet may be gone, or may still exist without belonging to the
        // document. Either way there is nothing to redraw.
        if (const std::shared_ptr<Sheet> target = weak.lock(); target && _indexOfSheet(target.get()) >= 0)
            _forceSheetRedraw(target.get());
    });
}

void ComicView::setEventTracking(bool tracking)
{
    // The base class is told first, so that paints from here on no longer count as tracking.
    RZZoomView::setEventTracking(tracking);
    if (tracking)
        return;
    std::vector<std::weak_ptr<Sheet>> sheets;
    // The list is emptied before the redraws are queued, leaving it ready to collect for the next
    // tracking.
    sheets.swap(_quickDrawnSheets);
    for (const std::weak_ptr<Sheet>& weak : sheets)
        if (const std::shared_ptr<Sheet> sheet = weak.lock())
            _scheduleFullRedraw(sheet);
}

bool ComicView::shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const
{
    const qsizetype index = _indexOfSheet(fromSheet);
    // With no place known for the sheet, drawing once too often is preferred to missing a change.
    if (index < 0)
        return true;
    return needsToDrawRect(_convertRectFromSheetAtIndex(rect, index));
}

// ============================================================================================
// Observation and invalidation
// ============================================================================================

void ComicView::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void*)
{
    // The sender decides the path: delegate and view settings affect the whole canvas, whereas
    // elements and editors repaint only their own area.
    if (object && object == _observedDelegate) {
        if (keyPath == ScaleKeyPath) {
            _zoomScaleChanged();
        } else if (keyPath == FocusModeKey) {
            if (_delegate)
                _delegate->updateTrackingAreas();
            setNeedsDisplay();
        } else if (delegateKeyPaths().contains(keyPath)) {
            setNeedsDisplay();
        }
        return;
    }
    if (object && object == _observedViewSettings.get()) {
        setNeedsDisplay();
        return;
    }
    if (auto* element = qobject_cast<Element*>(object)) {
        // A sheet's frame changes with its size; its redraw rectangle follows the frame.
        if (element->isSheet() && (keyPath == SizeKey || keyPath == RedrawRectKey))
            setBoundsNeedAdjustment(true);
        // A sheet's change comes here as well, after the bounds were dealt with, so its own area
        // is also marked.
        _object_changedValueForKeyPath(object, keyPath, &change);
        return;
    }
    if (qobject_cast<EditorServices*>(object))
        _object_changedValueForKeyPath(object, keyPath, &change);
}

void ComicView::_object_changedValueForKeyPath(Object* object, const QString& keyPath, const ChangeRecord* change)
{
    if (keyPath == RedrawRectKey) {
        if (!change || change->kind != KeyValueChange::Setting)
            return;
        // Both places are repainted, the old one to clear what was drawn there and the new one to
        // show it. An element moved from x 10 to x 50 would otherwise leave its picture behind at
        // 10.
        if (change->hasOld && change->oldValue.canConvert<Rect>())
            setNeedsDisplayInRect(_convertRectForRedraw(change->oldValue.value<Rect>(), object));
        if (change->hasNew && change->newValue.canConvert<Rect>())
            setNeedsDisplayInRect(_convertRectForRedraw(change->newValue.value<Rect>(), object));
        return;
    }
    objectNeedsRedraw(object);
}

Rect ComicView::_convertRectForRedraw(const Rect& rect, Object* object) const
{
    const Element* element = qobject_cast<Element*>(object);
    Rect result = rect;
    // A canvas editor converts its own rectangle around its centre and is finished here; the steps
    // below are for elements.
    if (const auto* editor = qobject_cast<Editor*>(object))
        return InsetRect(editor->boundsOfRectFromEditor(rect, editor->center()), -kRedrawOutset, -kRedrawOutset);
    if (!element) {
        // A model-side editor covers its element.
        const auto* editor = qobject_cast<EditorServices*>(object);
        element = editor ? editor->element() : nullptr;
        if (!element)
            return ZeroRect;
        // The rectangle passed in is dropped: for a model-side editor the area is that of its
        // element.
        result = element->redrawRect();
    }
    // An element inside a container has its rectangle in the container's coordinates and is first
    // brought up to the sheet. One that is its own context needs no such step.
    if (const ElementContext* context = element->context(); context && context != element)
        result = context->sheetBoundsOfRect(result);
    const qsizetype index = _indexOfSheet(element->sheet());
    // An element whose sheet is not in the document has no place on the canvas and gets the zero
    // rectangle, without the outset.
    if (index < 0)
        return ZeroRect;
    return InsetRect(_convertRectFromSheetAtIndex(result, index), -kRedrawOutset, -kRedrawOutset);
}

void ComicView::objectNeedsRedraw(Object* object)
{
    if (const auto* editor = qobject_cast<Editor*>(object)) {
        setNeedsDisplayInRect(_convertRectForRedraw(editor->redrawRect(), object));
        return;
    }
    // In the other case the zero rectangle is only a filler, since _convertRectForRedraw puts the
    // element's area in its place.
    if (const auto* styled = qobject_cast<StyledObject*>(object))
        setNeedsDisplayInRect(_convertRectForRedraw(styled->redrawRect(), object));
    else
        setNeedsDisplayInRect(_convertRectForRedraw(ZeroRect, object));
}

void ComicView::elementDidChange(Element* element)
{
    // The empty key path leads past the old-and-new handling to objectNeedsRedraw, so just the
    // present area is marked. Moves are covered by the observer of the redraw rectangle.
    _object_changedValueForKeyPath(element, QString(), nullptr);
}

void ComicView::_observeSheet(Sheet* sheet)
{
    // The old value is asked for along with the new, because the repaint needs the place that was
    // left. _unobserveSheet must name the same two keys.
    sheet->addObserver(this, RedrawRectKey, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    sheet->addObserver(this, SizeKey, KeyValueObservingOption::New | KeyValueObservingOption::Old);
}

void ComicView::_unobserveSheet(Sheet* sheet)
{
    sheet->removeObserver(this, RedrawRectKey);
    sheet->removeObserver(this, SizeKey);
}

void ComicView::comicDidAddSheet(Sheet* sheet)
{
    if (!sheet)
        return;
    _observeSheet(sheet);
    setBoundsNeedAdjustment(true);
    // The sheets after it moved.
    setNeedsDisplay();
}

void ComicView::comicDidAddSheets(const std::vector<std::shared_ptr<Sheet>>& sheets)
{
    for (const std::shared_ptr<Sheet>& sheet : sheets)
        if (sheet)
            _observeSheet(sheet.get());
    // Once for the whole batch, after all its sheets are observed.
    setBoundsNeedAdjustment(true);
    setNeedsDisplay();
}

void ComicView::comicDidDeleteSheet(Sheet* sheet)
{
    if (!sheet)
        return;
    _unobserveSheet(sheet);
    setBoundsNeedAdjustment(true);
    setNeedsDisplay();
}

void ComicView::comicDidAddElement(Element* element)
{
    if (!element)
        return;
    element->addObserver(this, RedrawRectKey, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    if (const std::shared_ptr<EditorServices> editor = element->editor()) {
        // Only canvas editors know a view; other editor services are just observed.
        if (auto* canvasEditor = qobject_cast<Editor*>(editor.get()))
            canvasEditor->setView(this);
        addPropertyObserver(*editor, this, KeyValueObservingOption::New | KeyValueObservingOption::Old, nullptr);
    }
    elementDidChange(element);
}

void ComicView::comicDidAddElements(const std::vector<std::shared_ptr<Element>>& elements)
{
    // In three passes: all elements are observed before the first repaint is asked for, and the
    // editors are connected last.
    for (const std::shared_ptr<Element>& element : elements)
        if (element)
            element->addObserver(this, RedrawRectKey, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    for (const std::shared_ptr<Element>& element : elements)
        if (element)
            elementDidChange(element.get());
    for (const std::shared_ptr<Element>& element : elements)
        if (element)
            if (const std::shared_ptr<EditorServices> editor = element->editor()) {
                if (auto* canvasEditor = qobject_cast<Editor*>(editor.get()))
                    canvasEditor->setView(this);
                addPropertyObserver(*editor, this, KeyValueObservingOption::New | KeyValueObservingOption::Old,
                                    nullptr);
            }
}

void ComicView::comicDidDeleteElement(Element* element)
{
    if (!element)
        return;
    // The repaint finds its area through the element's sheet, so this call belongs before the
    // element is detached from it. Afterwards the conversion has no sheet index and yields the
    // zero rectangle.
    elementDidChange(element);
    element->removeObserver(this, RedrawRectKey);
    if (const std::shared_ptr<EditorServices> editor = element->editor()) {
        removePropertyObserver(*editor, this);
        // An editor that meanwhile belongs to another view keeps it.
        if (auto* canvasEditor = qobject_cast<Editor*>(editor.get()); canvasEditor && canvasEditor->view() == this)
            canvasEditor->setView(nullptr);
    }
}

// ============================================================================================
// Zoom
// ============================================================================================

void ComicView::zoomWithScrollWheelDelta(float delta, Point)
{
    // Only the sign of the delta counts, and one call is one step. Steps are 0.2 above full size
    // and 0.1 below: going up 0.9, 1.0, 1.2, going down 1.2, 1.0, 0.9. The limit for large steps
    // down is 1.1, so that 1.0 goes to 0.9 and not to 0.8. The view itself is not zoomed here; it
    // follows the observed scale.
    if (delta == 0 || !_delegate)
        return;
    const std::shared_ptr<ViewSettings> settings = _delegate->viewSettings();
    if (!settings)
        return;
    const double scale = settings->scale();
    double next;
    if (delta > 0)
        next = scale >= 1.0 ? scale + 0.2 : scale + 0.1;
    else
        next = scale >= 1.1 ? scale - 0.2 : scale - 0.1;
    // The settings refuse a value outside their zoom range.
    settings->setScale(float(next));
}

void ComicView::_zoomScaleChanged()
{
    if (!_delegate)
        return;
    const std::shared_ptr<ViewSettings> settings = _delegate->viewSettings();
    if (!settings)
        return;
    // The centre is read before zooming, while it still describes what the user sees, and the
    // delegate may shift it.
    const Point center = _delegate->adjustCenterOfZoom(centeredPointInDocView());
    zoomViewToAbsoluteScale(settings->scale(), center);
    // A smaller zoom may show more than the bounds hold.
    setBoundsNeedAdjustment(true);
}

// ============================================================================================
// Printing and output
// ============================================================================================

bool ComicView::knowsPageRange(int* location, int* length) const
{
    // Pages are numbered from 1, as rectForPage expects. Either pointer may be null when the
    // caller has no use for the value.
    if (location)
        *location = 1;
    if (length)
        *length = _delegate ? int(_delegate->countOfPages()) : 0;
    return true;
}

Rect ComicView::rectForPage(int pageNumber) const
{
    // Page numbers start at 1 and indexes at 0. A number without a page gives the empty rectangle,
    // which is returned as it is.
    Rect rect = _drawableRectForPageAtIndex(pageNumber - 1);
    Page* page = _delegate ? _delegate->pageAtIndex(pageNumber - 1) : nullptr;
    Sheet* sheet = page ? page->sheet() : nullptr;
    if (IsEmptyRect(rect) || !sheet || !sheet->isTwoPageSpread())
        return rect;
    const std::shared_ptr<PageSettings> settings = _delegate->pageSettings();
    if (!settings)
        return rect;
    // Each printed page of a spread carries bleed on its inner side too.
    if (page == sheet->leftPage().get()) {
        rect.size.width += settings->bleedRightMargin();
    } else {
        // The start moves left and the width grows by the same amount, so the outer edge stays
        // put. With a bleed of 9, a right page from 720 to 1020 becomes 711 to 1020.
        rect.origin.x -= settings->bleedLeftMargin();
        rect.size.width += settings->bleedLeftMargin();
    }
    return rect;
}

Rect ComicView::rectForExportPage(const ExporterSDK::ExportPage* exportPage) const
{
    const auto* page = dynamic_cast<const Page*>(exportPage);
    const Sheet* sheet = page ? page->sheet() : nullptr;
    if (!sheet) {
        logFailure(u"ComicView: export page without a sheet"_s);
        return ZeroRect;
    }
    return rectForPage(int(sheet->numberOfPage(page)));
}

QByteArray ComicView::dataWithPDFInsideRect(const Rect& rect)
{
    if (IsEmptyRect(rect)) {
        logFailure(u"ComicView: no PDF for the empty rectangle %1"_s.arg(StringFromRect(rect)));
        return {};
    }
    // Painted as not for the screen, which leaves out grid, guides and editors.
    return _pdfOfRect(rect, [&](QPainter& painter) { paintContents(painter, rect, false); });
}

QByteArray ComicView::_pdfOfRect(const Rect& rect, const std::function<void(QPainter&)>& draw)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in this inner block so that the document is completely written
        // before the buffer is closed and the data returned.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so canvas sizes carry over without
        // scaling.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(rect.size.toQSizeF(), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter(&writer);
        if (!painter.isActive()) {
            logFailure(u"ComicView: the PDF writer could not start"_s);
            return {};
        }
        PaintingState::setDrawingToScreen(painter, false);
        // Brings the rectangle's corner to the corner of the page: for one starting at x 420,
        // everything moves 420 to the left.
        painter.translate(-qreal(rect.origin.x), -qreal(rect.origin.y));
        draw(painter);
        // The state noted for this painter is dropped while the painter still exists.
        PaintingState::forget(painter);
        painter.end();
    }
    buffer.close();
    return data;
}

void ComicView::printPage(QPainter& painter, int pageNumber)
{
    const Rect rect = rectForPage(pageNumber);
    if (IsEmptyRect(rect))
        return;
    PaintingStateSaver saver(painter);
    painter.translate(-qreal(rect.origin.x), -qreal(rect.origin.y));
    // The page's rectangle doubles as the dirty area, so the neighbouring sheets are clipped away.
    paintContents(painter, rect, false);
}
