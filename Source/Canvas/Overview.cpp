/*
 * Draws a comic's sheets as a horizontal strip of thumbnails with page numbers and handles
 * selecting, scrolling and drag reordering. Layout is recomputed from the delegate's sheets, their
 * widths and the gaps whenever it is needed. A drag switches to a second mode, marked by
 * _showingLayers: _switchOnLayers builds one slot per sheet, pointer moves rearrange only these
 * slots, and _performDrop changes the comic before _switchOffLayers returns to the delegate's
 * order. Layout and selection news that arrives during a drag is left until then. The delegate
 * must be set before awakeFromNib, whose deferred half attaches the observers.
 */
#include "Canvas/Overview.h"

#include "Canvas/OverviewDelegate.h"
#include "Canvas/SheetLayer.h"
#include "Foundation/DWImage.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"
#include "Palettes/StyleCarrousel.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QString Overview::FYSheetPboardType = u"FYSheetPboardType"_s;

namespace {

// Adding, removing and recognising the observer all use this one key, so the three stay in step.
const QString FrameContentsCacheKey = u"frameContentsCache"_s;

// The keyed archive of a dragged sheet. Sheets travel between the comic windows of this
// process only: the archive rides along with the drag data, and the format entry names it so
// that a strip recognises the drag. Other programs find nothing they could read.
class SheetMimeData : public QMimeData
{
public:
    // A member, not bytes of a format, so a reader has to cast back to this class to reach it.
    KeyedArchive archive;
};

// Page numbers: the application's typeface at 12 points (one point is one pixel in the strip).
QFont pageNumberFont()
{
    // Measuring and drawing both take the font from here, so the height reserved for the numbers
    // matches the text. A pixel size keeps it independent of the screen's resolution in dots per
    // inch.
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    return font;
}

float sheetWidth(const Sheet& sheet)
{
    return sheet.frame().size.width;
}

// The gap after a sheet, by the number of its last page.
float gapAfter(const Sheet& sheet)
{
    // A spread numbered 4 - 5 ends on page 5 and so gets the gap of an odd page.
    return Overview::_spaceToRightOfPageNumber(sheet.numberOfLastPage());
}

// Spreads the alpha of a premultiplied black picture over radius pixels (a box blur run twice,
// close to a Gaussian blur of that radius).
void blurShadow(QImage& image, int radius)
{
    // Works in place. The rows are read and written as QRgb, so the image must have a 32-bit
    // format; with no radius or no image it stays as it is.
    if (radius <= 0 || image.isNull())
        return;
    const int width = image.width();
    const int height = image.height();
    std::vector<int> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = qAlpha(row[x]);
    }
    std::vector<int> work(alpha.size());
    // The window is the pixel itself and radius pixels on both sides: radius 2 gives 5.
    const int span = 2 * radius + 1;
    // Averages along one direction only; a horizontal and a vertical pass together make the box.
    // Source and target must be different buffers, because each sum needs neighbours that have not
    // been averaged yet.
    auto pass = [&](std::vector<int>& from, std::vector<int>& to, bool horizontal) {
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> int& {
                return horizontal ? from[size_t(line) * size_t(width) + size_t(i)]
                                  : from[size_t(i) * size_t(width) + size_t(line)];
            };
            for (int i = 0; i < length; ++i) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int j = i + d;
                    // Pixels beyond the edge count as transparent: they add nothing, yet the sum
                    // is still divided by the full span. With radius 2 and a row of 255, the first
                    // pixel becomes 3 * 255 / 5 = 153.
                    if (j >= 0 && j < length)
                        sum += at(j);
                }
                const size_t out = horizontal ? size_t(line) * size_t(width) + size_t(i)
                                              : size_t(i) * size_t(width) + size_t(line);
                to[out] = sum / span;
            }
        }
    };
    // Each round ends with its result back in alpha, which is what the last loop writes out. Two
    // rounds of radius 2 carry the shadow at most 4 pixels outwards.
    for (int round = 0; round < 2; ++round) {
        pass(alpha, work, true);
        pass(work, alpha, false);
    }
    for (int y = 0; y < height; ++y) {
        // Black with any alpha has zero colour channels when premultiplied too, so these values
        // suit the image's format without conversion.
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba(0, 0, 0, alpha[size_t(y) * size_t(width) + size_t(x)]);
    }
}

// Draws a contents image into the rectangle, which covers the given device pixels. Made smaller
// by averaging every pixel: sampled, the thin lines of panel borders fall between the samples of
// a small thumbnail, and the page looks empty.
void drawContentsImageReduced(QPainter& painter, DWImage& image, const Rect& rect, QSize pixels)
{
    // The smooth reduction is used only when the source is larger in both directions. A missing,
    // smaller or partly smaller source goes to the image's own drawing. The rectangle decides the
    // proportions, not the source.
    const QImage source = image.CGImage();
    if (!source.isNull() && source.width() > pixels.width() && source.height() > pixels.height())
        painter.drawImage(rect.toQRectF(), source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        image.drawInRect(painter, rect, CompositingOperation::SourceOver, 1.0f);
}

}  // namespace

Overview::Overview(QWidget* parent) : RZZoomView(parent, 72)
{
    // No zoom: one strip point is one pixel.
    setZoomRange(1, 1);
    // The bars are hidden, not absent: wheelEvent still scrolls by setting the horizontal bar's
    // value.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundColor(vestrelGrey1().toQColor());
    // Without tracking, moves arrive only while a button is held, and neither the handle's
    // highlight nor the hand cursor would follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    // An empty area to begin with. _adjustBoundsIfNeeded keeps this origin and changes only the
    // size.
    setBounds(Rect(kBoundsOrigin, kBoundsOrigin, 0, 0));

    // One animation from 0 to 1 drives all slots together; _setSlideProgress hands its value to
    // each of them.
    _slide.setStartValue(0.0);
    _slide.setEndValue(1.0);
    _slide.setDuration(kSlideDurationMs);
    _slide.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _setSlideProgress(value.toFloat()); });

    _edgeScrollTimer.setInterval(kEdgeScrollIntervalMs);
    connect(&_edgeScrollTimer, &QTimer::timeout, this, [this] { _edgeScrollTick(); });

    // Taken over without a signal, so that the first announcement reports a real change from this
    // state.
    _lastLeftVisible = isLeftSideVisible();
    _lastRightVisible = isRightSideVisible();
}

Overview::~Overview()
{
    // Sheets are shared and may outlive the strip, so they must not keep it registered as their
    // observer.
    _slide.stop();
    _edgeScrollTimer.stop();
    stopObserving();
}

// ============================================================================================
// Delegate and set-up
// ============================================================================================

void Overview::setDelegate(OverviewDelegate* delegate)
{
    // The old delegate's sheets are released before the pointer changes. Sheets of the new one are
    // not observed here; that happens in delayedAwakeFromNib or as sheets are added.
    if (delegate == _delegate)
        return;
    stopObserving();
    _thumbnails.clear();
    _delegate = delegate;
}

void Overview::awakeFromNib()
{
    // Puts the set-up off until control is back in the event loop, after the caller has finished
    // its own work. If the strip is destroyed before that, nothing runs.
    QPointer<Overview> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->delayedAwakeFromNib();
    });
}

// The order matters at the end: _updatePageSelection scrolls to the selected sheet, which needs
// the bounds to have their full width already. Without a delegate nothing is set up, and no second
// try is scheduled.
void Overview::delayedAwakeFromNib()
{
    if (!_delegate)
        return;
    _followSelection(_delegate->sheetsController());
    const qsizetype count = _delegate->countOfSheets();
    for (qsizetype i = 0; i < count; ++i)
        if (const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i))
            _observeSheet(sheet.get());
    _adjustBoundsIfNeeded();
    _updatePageSelection();
}

// Drops the connections to the previous controller before taking the new one, so a change is never
// handled twice. Null only disconnects.
void Overview::_followSelection(QItemSelectionModel* controller)
{
    for (const QMetaObject::Connection& connection : _controllerConnections)
        disconnect(connection);
    _controllerConnections.clear();
    _followedController = controller;
    if (!controller)
        return;
    auto changed = [this] {
        // The slots of a drag show the order of their own; the selection is taken up after it.
        if (!_showingLayers)
            _updatePageSelection();
    };
    _controllerConnections.push_back(connect(controller, &QItemSelectionModel::selectionChanged, this, changed));
}

void Overview::stopObserving()
{
    _followSelection(nullptr);
    // The loop runs over a copy, so changes to the member cannot disturb it. Sheets that have been
    // destroyed read as null through their QPointer and are skipped.
    const auto observed = _observedSheets;
    for (const QPointer<Sheet>& sheet : observed)
        if (sheet)
            sheet->removeObserver(this, FrameContentsCacheKey);
    _observedSheets.clear();
}

// Registers a sheet once, however often it is reported: the set-up walks all sheets, and the
// comic's news may name one of them again.
void Overview::_observeSheet(Sheet* sheet)
{
    if (!sheet || _observedSheets.contains(sheet))
        return;
    sheet->addObserver(this, FrameContentsCacheKey, KeyValueObservingOption::New);
    _observedSheets.insert(sheet, QPointer<Sheet>(sheet));
}

void Overview::_unobserveSheet(Sheet* sheet)
{
    if (!sheet)
        return;
    const auto found = _observedSheets.find(sheet);
    if (found == _observedSheets.end())
        return;
    // The lookup uses the address alone. If the sheet behind the entry is gone, the QPointer is
    // null and only the entry is removed, without a call to the sheet.
    if (found.value())
        sheet->removeObserver(this, FrameContentsCacheKey);
    _observedSheets.erase(found);
}

// ============================================================================================
// Quantities
// ============================================================================================

float Overview::pageNumberHeight()
{
    // The height of one line of text, so a single digit stands for every number.
    return float(QFontMetricsF(pageNumberFont()).size(0, u"1"_s).height());
}

float Overview::_pageNumberHeight()
{
    // Zero or less means not measured yet; after that the value is kept, since layout and drawing
    // ask for it constantly.
    if (_cachedPageNumberHeight <= 0)
        _cachedPageNumberHeight = pageNumberHeight();
    return _cachedPageNumberHeight;
}

float Overview::thumbnailHeight()
{
    return std::max(0.0f, float(viewport()->height()) - (_pageNumberHeight() + 8));
}

// Strip points per sheet point, taken from the first sheet and applied to all of them. A sheet 970
// high in a thumbnail height of 97 gives 0.1. Without sheets, or with a first sheet of no height,
// it is 0, so widths collapse and nothing is divided by zero.
float Overview::scale()
{
    if (!_delegate || _delegate->countOfSheets() <= 0)
        return 0;
    const std::shared_ptr<Sheet> first = _delegate->sheetAtIndex(0);
    const float height = first ? first->frame().size.height : 0;
    return height > 0 ? thumbnailHeight() / height : 0;
}

// ============================================================================================
// Layout
// ============================================================================================

float Overview::_spaceToRightOfPageNumber(unsigned pageNumber)
{
    return (pageNumber % 2 == 1) ? kOddPageGap : kEvenPageGap;
}

// Walks the sheets once and returns an edge for every index, so edges and indices stay aligned. A
// missing sheet gets an edge but takes no room. Widths 60 and 120 with gaps a and b give the edges
// 0 and 60 + a, and end becomes 180 + a + b, the last gap included.
std::vector<float> Overview::_leftEdges(float scale, float* end)
{
    const qsizetype count = _delegate ? _delegate->countOfSheets() : 0;
    std::vector<float> edges;
    edges.reserve(size_t(std::max<qsizetype>(count, 0)));
    float x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        edges.push_back(x);
        if (const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i))
            x += sheetWidth(*sheet) * scale + gapAfter(*sheet);
    }
    if (end)
        *end = x;
    return edges;
}

// Adds up everything before the index, so the cost grows with the index. An index past the last
// sheet gives the end of the strip, a negative one gives 0.
float Overview::_leftEdgeOfSheetAtIndex(qsizetype index)
{
    if (!_delegate)
        return 0;
    const float s = scale();
    float x = 0;
    for (qsizetype i = 0; i < index && i < _delegate->countOfSheets(); ++i)
        if (const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i))
            x += sheetWidth(*sheet) * s + gapAfter(*sheet);
    return x;
}

Rect Overview::_drawableRectForSheetAtIndex(qsizetype index)
{
    if (!_delegate || index < 0 || index >= _delegate->countOfSheets())
        return ZeroRect;
    const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(index);
    if (!sheet)
        return ZeroRect;
    // The column covers the full height, page number included. drawRect and _sheetAtPoint round
    // their columns in the same way, so what is drawn, repainted and hit agrees.
    return IntegralRect(Rect(_leftEdgeOfSheetAtIndex(index), 0, sheetWidth(*sheet) * scale(), bounds().size.height));
}

Rect Overview::rectForSheet(const Sheet* sheet)
{
    if (!_delegate || !sheet)
        return ZeroRect;
    return _drawableRectForSheetAtIndex(_delegate->indexOfSheet(sheet));
}

// Negative insets enlarge the rectangle to take in the selection frame. An empty one must stay
// empty: enlarged, it would become a small area at the origin and be repainted for a sheet that is
// not there.
Rect Overview::_selectedRectForSheetAtIndex(qsizetype index)
{
    const Rect rect = _drawableRectForSheetAtIndex(index);
    return IsEmptyRect(rect) ? ZeroRect : InsetRect(rect, -kSelectionOutset, -kSelectionOutset);
}

Rect Overview::_pageNumberRectForSheet(const Sheet* sheet)
{
    if (!_delegate || !sheet)
        return ZeroRect;
    const qsizetype index = _delegate->indexOfSheet(sheet);
    if (index < 0)
        return ZeroRect;
    // The number area begins where the scaled sheet ends and reaches down to the bottom of the
    // bounds. It serves as the grip for dragging and decides where the hand cursor shows.
    const float s = scale();
    const Size size = sheet->frame().size;
    const float top = s * size.height;
    return Rect(_leftEdgeOfSheetAtIndex(index), top, s * size.width, bounds().size.height - top);
}

Rect Overview::_handleRectForSheetRect(const Rect& sheetRect)
{
    const Size handle = StyleCarrousel::handleSize();
    // Whole points, so the artwork is drawn pixel for pixel.
    const float x = std::floor(MinX(sheetRect) + (Width(sheetRect) - handle.width) / 2);
    // The number line is left out, so the handle is centred on the picture and not on the whole
    // column. A column 120 high with a number line of 15 and a handle of 21 puts it at (120 - 15 -
    // 21) / 2 = 42.
    const float y = std::floor(MinY(sheetRect) + (Height(sheetRect) - _pageNumberHeight() - handle.height) / 2);
    return Rect(x, y, handle.width, handle.height);
}

// Scales by the sheet's own height and not by scale(), because a sheet of another comic may have a
// different format. A sheet of 400 by 600 at a thumbnail height of 90 becomes 60 by 90.
Size Overview::_sizeOfSheetInOverview(const Sheet* sheet)
{
    if (!sheet)
        return ZeroSize;
    const Size size = sheet->frame().size;
    if (!(size.height > 0))
        return ZeroSize;
    const float th = thumbnailHeight();
    return Size(size.width * th / size.height, th);
}

// Tells a sheet of another comic from one of this comic, and so a copy from a move. Without a
// delegate every sheet counts as alien.
bool Overview::_isAlienSheet(const Sheet* sheet)
{
    return !_delegate || _delegate->indexOfSheet(sheet) < 0;
}

// Only the horizontal position counts. Both edges of a column belong to it; a point in a gap
// belongs to no sheet.
std::shared_ptr<Sheet> Overview::_sheetAtPoint(Point point)
{
    if (!_delegate)
        return nullptr;
    const float s = scale();
    const float height = bounds().size.height;
    const qsizetype count = _delegate->countOfSheets();
    float x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
        if (!sheet)
            continue;
        const Rect rect = IntegralRect(Rect(x, 0, sheetWidth(*sheet) * s, height));
        if (point.x >= MinX(rect) && point.x <= MaxX(rect))
            return sheet;
        // Columns run from left to right, so a point before this one lies in the gap just passed
        // or left of the strip, and no later sheet can contain it.
        if (point.x < MinX(rect))
            return nullptr;
        x += sheetWidth(*sheet) * s + gapAfter(*sheet);
    }
    return nullptr;
}

// Sizes the scrollable area from the current sheets. It has to run again whenever sheets, viewport
// size or the sheet in flight change.
void Overview::_adjustBoundsIfNeeded()
{
    if (_delegate) {
        const float s = scale();
        float width = 8;
        float lastHeight = 0;
        const qsizetype count = _delegate->countOfSheets();
        for (qsizetype i = 0; i < count; ++i) {
            const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
            if (!sheet)
                continue;
            width += sheetWidth(*sheet) * s + gapAfter(*sheet);
            lastHeight = sheet->frame().size.height;
        }
        // Room for a sheet of another comic while it is dragged over the strip.
        if (_sheetInFlight && _isAlienSheet(_sheetInFlight.get()))
            width += _sizeOfSheetInOverview(_sheetInFlight.get()).width;
        // The bounds are never narrower than the viewport, however few sheets there are.
        width = std::max(width + kRightRoom, float(viewport()->width()));
        // This mirrors thumbnailHeight: for sheets of equal height the sum comes back to the
        // viewport's height, so nothing remains to scroll vertically.
        const float height = s * lastHeight + 8 + _pageNumberHeight();
        const Rect wanted(kBoundsOrigin, kBoundsOrigin, width, height);
        // Unchanged bounds are not set again, which spares a full repaint on each call that alters
        // nothing.
        if (wanted != bounds()) {
            setBounds(wanted);
            setNeedsDisplayInRect(wanted);
        }
    }
    // Outside the condition on purpose: a resized viewport can reveal or hide an end of the strip
    // even if the bounds stay the same.
    _announceSideVisibility();
}

// ============================================================================================
// Drawing
// ============================================================================================

void Overview::drawRect(QPainter& painter, const Rect& dirtyRect)
{
    // During a drag the slots alone decide order and position. A hidden slot is skipped but keeps
    // its place, and that is the gap the user sees.
    if (_showingLayers) {
        painter.fillRect(dirtyRect.toQRectF(), QColor::fromRgbF(kDragBackdropWhite, kDragBackdropWhite,
                                                                kDragBackdropWhite));
        for (const std::shared_ptr<SheetLayer>& layer : _sheetLayers) {
            const Rect frame = layer->frame();
            if (layer->isHidden() || !layer->sheet() || !IntersectsRect(frame, dirtyRect))
                continue;
            painter.save();
            painter.translate(qreal(frame.origin.x), qreal(frame.origin.y));
            _drawSheet(painter, layer->sheet(), Rect(0, 0, frame.size.width, frame.size.height));
            painter.restore();
        }
        return;
    }
    if (!_delegate)
        return;
    const float s = scale();
    const float height = bounds().size.height;
    const qsizetype count = _delegate->countOfSheets();
    // The selection frame reaches beyond the sheet's column.
    const float reach = kSelectionOutset + kSelectionLineWidth;
    float x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
        if (!sheet)
            continue;
        const Rect rect = IntegralRect(Rect(x, 0, sheetWidth(*sheet) * s, height));
        // Advances by the unrounded width, and before any skip, so rounding does not add up along
        // the strip and later sheets keep their places.
        x += sheetWidth(*sheet) * s + gapAfter(*sheet);
        // The columns after this one lie still further right, so the loop can end here.
        if (MinX(rect) - reach > MaxX(dirtyRect))
            break;
        const Rect reached = InsetRect(rect, -reach, -reach);
        if (!IntersectsRect(reached, dirtyRect) || !needsToDrawRect(reached))
            continue;
        painter.save();
        painter.translate(qreal(rect.origin.x), qreal(rect.origin.y));
        _drawSheet(painter, sheet.get(), Rect(0, 0, rect.size.width, rect.size.height));
        painter.restore();
    }
}

void Overview::_drawSheet(QPainter& painter, Sheet* sheet, const Rect& rect)
{
    if (!sheet)
        return;
    // The rectangle is the whole column in local coordinates. The thumbnail takes its upper part,
    // one point in from each side; the rest is left for the number.
    const Rect thumbnail = InsetRect(Rect(rect.origin, Size(rect.size.width, thumbnailHeight())), 1, 1);
    const std::shared_ptr<Sheet> selected = _delegate ? _delegate->selectedSheet() : nullptr;
    const bool isSelected = selected.get() == sheet;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (const std::shared_ptr<DWImage> image = sheet->frameContentsCacheIfAny()) {
        // Other sheets than the selected one lie under a half-black veil.
        _drawThumbnail(painter, sheet, image, thumbnail, !isSelected);
    } else {
        // Until its contents image arrives: a dashed grey card.
        QPainterPath card;
        card.addRoundedRect(InsetRect(thumbnail, 2, 2).toQRectF(), 2, 2);
        painter.fillPath(card, QColor(128, 128, 128));
        QPen dashes(Qt::white, 1.0);
        dashes.setDashPattern({3.0, 3.0});
        painter.strokePath(card, dashes);
        if (!isSelected)
            painter.fillRect(thumbnail.toQRectF(), QColor(0, 0, 0, 128));
    }
    // While slots are shown the frame is left out, though the selected sheet still goes without
    // the veil.
    if (isSelected && !_showingLayers) {
        QPen frame(dunmoColor(kSelectionColor, 1.0f).toQColor(), qreal(kSelectionLineWidth));
        frame.setJoinStyle(Qt::MiterJoin);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(InsetRect(thumbnail, -kSelectionOutset, -kSelectionOutset).toQRectF());
    }
    painter.restore();

    _drawPageNumber(painter, sheet,
                    Rect(MinX(thumbnail), MaxY(thumbnail) + kPageNumberGap, Width(thumbnail), _pageNumberHeight()));

    if (_mouseOver && isSelected) {
        const Rect sheetRect = rectForSheet(sheet);
        // The pointer is kept in strip coordinates, the handle is computed in the column's own.
        // Only x needs shifting, since columns start at the top of the strip.
        const Point pointer(_pointerPoint.x - MinX(sheetRect), _pointerPoint.y);
        const Rect handle = _handleRectForSheetRect(Rect(0, rect.origin.y, rect.size.width, rect.size.height));
        StyleCarrousel::drawHandleInRect(painter, handle, PointInRect(pointer, handle));
    }
}

void Overview::_drawThumbnail(QPainter& painter, Sheet* sheet, const std::shared_ptr<DWImage>& image,
                              const Rect& rect, bool veiled)
{
    if (IsEmptyRect(rect))
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so that the picture covers the whole rectangle: a width of 58.5 at ratio 1.5 is
    // 87.75 and becomes 88 device pixels.
    const QSize pixels(int(std::ceil(qreal(Width(rect)) * ratio)), int(std::ceil(qreal(Height(rect)) * ratio)));
    // One picture per sheet is kept. A new entry holds a null image and is therefore built on
    // first use. The contents image is remembered weakly: it is not kept alive by the cache, and
    // once it is gone the comparison fails and the picture is made anew.
    Thumbnail& thumbnail = _thumbnails[sheet];
    if (thumbnail.source.lock() != image || thumbnail.pixels != pixels || thumbnail.veiled != veiled ||
        thumbnail.image.isNull()) {
        QImage made(pixels, QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        {
            // The painter lives in its own block because it must have finished before the image is
            // tagged and copied into the cache.
            QPainter maker(&made);
            // Lets the drawing below use strip points while filling the whole pixel grid,
            // including the part gained by rounding up.
            maker.scale(qreal(pixels.width()) / qreal(Width(rect)), qreal(pixels.height()) / qreal(Height(rect)));
            drawContentsImageReduced(maker, *image, Rect(0, 0, Width(rect), Height(rect)), pixels);
            if (veiled)
                maker.fillRect(QRectF(0, 0, qreal(Width(rect)), qreal(Height(rect))), QColor(0, 0, 0, 128));
        }
        // Set only after painting. A painter opened on an image that already carries the ratio
        // would apply it on top of the scale above.
        made.setDevicePixelRatio(ratio);
        thumbnail = Thumbnail{image, pixels, veiled, made};
    }
    // A copy pixel for pixel: the picture reaches less than a pixel beyond a fractional height.
    painter.drawImage(rect.origin.toQPointF(), thumbnail.image);
}

QString Overview::pageNumberText(const Sheet* sheet)
{
    if (!sheet)
        return QString();
    const std::shared_ptr<Page> left = sheet->leftPage();
    const unsigned first = sheet->numberOfPage(left.get());
    // A spread reads "4 - 5", a single sheet just "3".
    if (sheet->isTwoPageSpread())
        return u"%1 - %2"_s.arg(first).arg(sheet->numberOfPage(sheet->rightPage().get()));
    return QString::number(first);
}

void Overview::_drawPageNumber(QPainter& painter, Sheet* sheet, const Rect& rect)
{
    painter.save();
    painter.setFont(pageNumberFont());
    painter.setPen(Qt::white);
    // Centred across the column, at its top; a number wider than the column is not cut.
    const QRectF area(qreal(MinX(rect)) - 50, qreal(MinY(rect)), qreal(Width(rect)) + 100, qreal(Height(rect)));
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, pageNumberText(sheet));
    painter.restore();
}

// ============================================================================================
// Selection, hover and scrolling
// ============================================================================================

void Overview::_updatePageSelection()
{
    if (!_delegate)
        return;
    // The sheet last drawn as selected is repainted first, so that its frame disappears and its
    // veil returns. If it has left the comic there is nothing to repaint.
    if (_selectedSheet) {
        const qsizetype old = _delegate->indexOfSheet(_selectedSheet);
        if (old >= 0)
            setNeedsDisplayInRect(_selectedRectForSheetAtIndex(old));
    } else {
        // Until now the strip drew the document's implicit choice (its first sheet), unknown here.
        setNeedsDisplayInRect(bounds());
    }
    const std::shared_ptr<Sheet> selected = _delegate->selectedSheet();
    _selectedSheet = selected.get();
    if (!selected)
        return;
    const qsizetype index = _delegate->indexOfSheet(selected.get());
    if (index < 0)
        return;
    const Rect rect = _selectedRectForSheetAtIndex(index);
    // Scrolling comes after the new selection is stored and needs bounds that already include this
    // sheet.
    scrollRectToVisible(rect);
    setNeedsDisplayInRect(rect);
}

// Only the selected sheet shows the handle, so repainting it is enough when the pointer enters or
// leaves the strip.
void Overview::_redrawSelectedSheet()
{
    if (!_delegate)
        return;
    const std::shared_ptr<Sheet> selected = _delegate->selectedSheet();
    if (selected)
        setNeedsDisplayInRect(_selectedRectForSheetAtIndex(_delegate->indexOfSheet(selected.get())));
}

void Overview::mouseEntered()
{
    _mouseOver = true;
    _redrawSelectedSheet();
}

void Overview::mouseMoved(Point point)
{
    _mouseOver = true;
    // The old position is kept for one comparison below before it is overwritten.
    const Point previous = _pointerPoint;
    _pointerPoint = point;
    if (!_delegate)
        return;
    const std::shared_ptr<Sheet> selected = _delegate->selectedSheet();
    const Rect rect = selected ? rectForSheet(selected.get()) : ZeroRect;
    // Also when the pointer just left the sheet, so that the handle loses its highlight.
    if (PointInRect(point, rect) || PointInRect(previous, rect))
        setNeedsDisplayInRect(InsetRect(rect, -kSelectionOutset, -kSelectionOutset));
}

void Overview::mouseExited()
{
    _mouseOver = false;
    // A point far outside every sheet, so no handle looks hovered and the next move does not take
    // the old position for a place just left.
    _pointerPoint = Point(-1e9f, -1e9f);
    _redrawSelectedSheet();
}

void Overview::_updateCursor(Point point)
{
    // The open hand appears only over page numbers, and only where reordering is allowed;
    // everywhere else the default cursor returns.
    if (_delegate && _delegate->dragReorderAllowed()) {
        const std::shared_ptr<Sheet> sheet = _sheetAtPoint(point);
        if (sheet && PointInRect(point, _pageNumberRectForSheet(sheet.get()))) {
            viewport()->setCursor(Qt::OpenHandCursor);
            return;
        }
    }
    viewport()->unsetCursor();
}

// Asks for the visible rectangle shifted by a share of its width, so the step grows with the
// window.
void Overview::scrollLeft()
{
    const Rect visible = documentVisibleRect();
    scrollRectToVisible(OffsetRect(visible, -kScrollFraction * Width(visible), 0));
}

void Overview::scrollRight()
{
    const Rect visible = documentVisibleRect();
    scrollRectToVisible(OffsetRect(visible, kScrollFraction * Width(visible), 0));
}

void Overview::scrollRectToVisible(const Rect& rect)
{
    RZZoomView::scrollRectToVisible(rect);
    // scrollContentsBy may have announced the same scroll already. A second call does no harm,
    // because only changes are emitted.
    _announceSideVisibility();
}

bool Overview::isLeftSideVisible() const
{
    const Rect b = bounds();
    // Tests a point one unit inside the edge at half height, because a point exactly on the border
    // need not count as inside.
    return PointInRect(Point(MinX(b) + 1, MidY(b)), documentVisibleRect());
}

bool Overview::isRightSideVisible() const
{
    const Rect b = bounds();
    return PointInRect(Point(MaxX(b) - 1, MidY(b)), documentVisibleRect());
}

void Overview::_announceSideVisibility()
{
    const bool left = isLeftSideVisible();
    const bool right = isRightSideVisible();
    if (left != _lastLeftVisible) {
        // Stored before the signal goes out, so a slot that causes another announcement does not
        // receive the same change again.
        _lastLeftVisible = left;
        emit leftSideVisibleChanged(left);
    }
    if (right != _lastRightVisible) {
        _lastRightVisible = right;
        emit rightSideVisibleChanged(right);
    }
}

// ============================================================================================
// The comic's news
// ============================================================================================

void Overview::comicDidAddSheet(Sheet* sheet)
{
    // Observing starts at once even during a drag; only the layout waits, since the slots on
    // screen must not shift under the pointer. _switchOffLayers makes up for it.
    _observeSheet(sheet);
    if (_showingLayers)
        return;
    _adjustBoundsIfNeeded();
    setNeedsDisplayInRect(bounds());
}

void Overview::comicDidAddSheets(const std::vector<std::shared_ptr<Sheet>>& sheets)
{
    // All sheets are registered first, so layout and repaint run once for the whole batch.
    for (const std::shared_ptr<Sheet>& sheet : sheets)
        _observeSheet(sheet.get());
    if (_showingLayers)
        return;
    _adjustBoundsIfNeeded();
    setNeedsDisplayInRect(bounds());
}

void Overview::comicDidDeleteSheet(Sheet* sheet)
{
    _unobserveSheet(sheet);
    // Entries are keyed by address, which a later sheet may receive again, so the picture must go
    // together with the sheet.
    _thumbnails.erase(sheet);
    if (_showingLayers)
        return;
    _adjustBoundsIfNeeded();
    setNeedsDisplayInRect(bounds());
}

void Overview::observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*)
{
    if (keyPath != FrameContentsCacheKey)
        return;
    // Any new contents image repaints the whole strip. This stays cheap, as _drawThumbnail
    // rebuilds only the picture whose source has changed.
    _adjustBoundsIfNeeded();
    setNeedsDisplayInRect(bounds());
}

// ============================================================================================
// Events
// ============================================================================================

bool Overview::viewportEvent(QEvent* event)
{
    // Enter and leave concern the viewport, where the strip is drawn, and are still passed on to
    // the base class.
    switch (event->type()) {
    case QEvent::Enter:
        mouseEntered();
        break;
    case QEvent::Leave:
        mouseExited();
        break;
    default:
        break;
    }
    return RZZoomView::viewportEvent(event);
}

void Overview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_delegate) {
        RZZoomView::mousePressEvent(event);
        return;
    }
    event->accept();
    const Point point = convertPointFromViewport(Point(event->position()));
    const std::shared_ptr<Sheet> sheet = _sheetAtPoint(point);
    if (!sheet)
        return;
    // The number is tested first: a press on it starts the drag at once, while a press on the
    // picture only prepares one.
    if (PointInRect(point, _pageNumberRectForSheet(sheet.get()))) {
        _processMouseDownOnSheetPageNumber(sheet, point);
        return;
    }
    // Where reordering is not allowed a press ends here, without selecting the sheet.
    if (!_delegate->dragReorderAllowed())
        return;
    const std::shared_ptr<Sheet> selected = _delegate->selectedSheet();
    // The handle reacts only on a sheet that is selected already. The first click on a sheet
    // selects it, and only a later one can open the carrousel. Opening it prepares no drag.
    if (sheet == selected) {
        if (PointInRect(point, _handleRectForSheetRect(rectForSheet(sheet.get())))) {
            _delegate->openStyleCarrouselForSheet(sheet.get());
            return;
        }
    } else {
        _delegate->selectSheet(sheet.get());
    }
    // Users pick a page up by its picture as often as by its numbers: carried far enough, this
    // press drags the sheet as a press on its numbers does.
    _pressedSheet = sheet;
    _pressViewportPoint = event->position();
}

void Overview::mouseMoveEvent(QMouseEvent* event)
{
    if (const std::shared_ptr<Sheet> pressed = _pressedSheet.lock()) {
        // Disarms a press whose button is no longer down or whose sheet has left the comic
        // meanwhile, so no late move can start a drag.
        if (!(event->buttons() & Qt::LeftButton) || !_delegate || _delegate->indexOfSheet(pressed.get()) < 0) {
            _pressedSheet.reset();
        } else if ((event->position() - _pressViewportPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the call, because that returns only once the drag is over; a press
            // still armed would start another drag with the next move. The local pointer keeps the
            // sheet alive.
            _pressedSheet.reset();
            event->accept();
            _processMouseDownOnSheetPageNumber(pressed, convertPointFromViewport(Point(_pressViewportPoint)));
            return;
        }
    }
    const Point point = convertPointFromViewport(Point(event->position()));
    mouseMoved(point);
    _updateCursor(point);
    RZZoomView::mouseMoveEvent(event);
}

void Overview::mouseReleaseEvent(QMouseEvent* event)
{
    _pressedSheet.reset();
    RZZoomView::mouseReleaseEvent(event);
}

void Overview::wheelEvent(QWheelEvent* event)
{
    // The strip only scrolls sideways: a vertical wheel scrolls it too.
    const QPoint delta = event->angleDelta();
    const int amount = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // One notch of a usual wheel is 120, which makes three single steps: with a step of 20, 120 *
    // 20 / 40 = 60. Turning forward gives a positive amount and scrolls to the left.
    bar->setValue(bar->value() - amount * bar->singleStep() / 40);
    event->accept();
}

void Overview::resizeEvent(QResizeEvent* event)
{
    RZZoomView::resizeEvent(event);
    // The viewport's height sets the scale and with it every width, so the bounds have to be
    // worked out again.
    _adjustBoundsIfNeeded();
}

void Overview::scrollContentsBy(int dx, int dy)
{
    RZZoomView::scrollContentsBy(dx, dy);
    _announceSideVisibility();
}

// ============================================================================================
// Dragging
// ============================================================================================

QMimeData* Overview::pasteboardDataForSheet(const Sheet& sheet)
{
    // The caller takes over the object; in this code it is handed to a QDrag, which then owns it.
    auto* data = new SheetMimeData;
    data->archive = KeyedArchiver::archivedDataWithRootObject(&sheet);
    // The bytes are a mere marker. Without them hasFormat would fail and no strip would take the
    // drag.
    data->setData(FYSheetPboardType, QByteArray("sheet"));
    return data;
}

// Returns a new sheet built from the archive, not the one being dragged. A strip that receives it
// therefore finds it unknown to its comic and copies it.
std::shared_ptr<Sheet> Overview::sheetFromPasteboardData(const QMimeData* data)
{
    if (!data || !data->hasFormat(FYSheetPboardType))
        return nullptr;
    // Data from another process may carry the same format name but arrives as a different class,
    // so the cast yields null and the drag is refused.
    const auto* ours = dynamic_cast<const SheetMimeData*>(data);
    if (!ours || ours->archive.isEmpty()) {
        logFailure(u"Overview: the dragged sheet comes from elsewhere and cannot be read"_s);
        return nullptr;
    }
    const std::shared_ptr<Object> object = KeyedUnarchiver::unarchiveObjectWithArchive(ours->archive);
    // The check makes the static cast at the end valid.
    if (!object || !object->metaObject()->inherits(&Sheet::staticMetaObject)) {
        logFailure(u"Overview: the dragged data holds no sheet"_s);
        return nullptr;
    }
    return std::static_pointer_cast<Sheet>(object);
}

// Runs a whole drag and returns only when it is over. While it runs, the drag events of this strip
// or of another one do the work, so everything they read must be in place before execDrag.
void Overview::_processMouseDownOnSheetPageNumber(const std::shared_ptr<Sheet>& sheet, Point)
{
    if (!_delegate || !sheet || !_delegate->dragReorderAllowed())
        return;
    _delegate->selectSheet(sheet.get());

    const Rect sheetRect = rectForSheet(sheet.get());
    // Only the picture is dragged along; the number line is left out of the height.
    const QImage image = _createDragImageForSheet(sheet.get(), Rect(0, 0, Width(sheetRect), thumbnailHeight()));
    // Qt deletes the drag once it has run.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(pasteboardDataForSheet(*sheet));
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }

    // The drop position is cleared and the sheet set before the slots are built, since
    // _switchOnLayers looks at the sheet in flight.
    _dropZoneIndex = -1;
    _sheetInFlight = sheet;
    _switchOnLayers();
    // Lets dragEnterEvent and dragLeaveEvent tell this drag from one coming from another strip.
    _dragStartedHere = true;
    execDrag(*drag);
    _dragStartedHere = false;
    // Usually null by now, as the QPointer notices the deletion; only a drag that still exists is
    // cleaned up.
    if (drag)
        drag->deleteLater();
    // The drag ended (dropped here, elsewhere or nowhere).
    if (_showingLayers || _sheetInFlight)
        _switchOffLayers();
}

Qt::DropAction Overview::execDrag(QDrag& drag)
{
    // The strip under the pointer picks the action. The result is not used to alter the comic:
    // reordering happens in _performDrop, and a sheet dropped on another strip stays here as well.
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

QImage Overview::_createDragImageForSheet(Sheet* sheet, const Rect& rect)
{
    if (!sheet || IsEmptyRect(rect))
        return QImage();
    // The margin on all sides leaves room for the blurred shadow around the card.
    const int width = int(std::ceil(Width(rect) + 2 * kDragImageMargin));
    const int height = int(std::ceil(Height(rect) + 2 * kDragImageMargin));
    const Rect card(kDragImageMargin, kDragImageMargin, Width(rect), Height(rect));

    // The shadow: offset (0, 1), blur radius 2, black at 80 %.
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.fillRect(OffsetRect(card, 0, 1).toQRectF(), QColor(0, 0, 0, 204));
    }
    blurShadow(shadow, 2);

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(0, 0, shadow);
    painter.fillRect(card.toQRectF(), Qt::black);
    // If there is no contents image, the black card remains as the picture.
    if (const std::shared_ptr<DWImage> contents = sheet->fastFrameContentsCache())
        drawContentsImageReduced(painter, *contents, card,
                                 QSize(int(std::ceil(Width(card))), int(std::ceil(Height(card)))));
    return image;
}

// Takes a snapshot of the comic in slots. Bounds and _sheetInFlight have to be set beforehand, as
// they decide the slots' height and whether an extra one is added.
void Overview::_switchOnLayers()
{
    _slide.stop();
    _sheetLayers.clear();
    _showingLayers = true;
    if (_delegate) {
        const float s = scale();
        const float height = bounds().size.height;
        const std::vector<float> edges = _leftEdges(s);
        for (size_t i = 0; i < edges.size(); ++i) {
            const std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(qsizetype(i));
            if (!sheet)
                continue;
            const Rect rect = IntegralRect(Rect(edges[i], 0, sheetWidth(*sheet) * s, height));
            _sheetLayers.push_back(std::make_shared<SheetLayer>(sheet.get(), rect));
        }
    }
    if (_sheetInFlight && _isAlienSheet(_sheetInFlight.get())) {
        // Its slot shows nothing until the slots open a gap for it.
        auto layer = std::make_shared<SheetLayer>(_sheetInFlight.get(),
                                                  Rect(ZeroPoint, _sizeOfSheetInOverview(_sheetInFlight.get())));
        layer->setHidden(true);
        // An alien sheet's slot goes to the end; _acceptableDropZone counts on that as its place
        // of origin.
        _sheetLayers.push_back(layer);
    }
    setNeedsDisplayInRect(bounds());
}

// Ends slot mode from any state and may be called more than once.
void Overview::_switchOffLayers()
{
    _slide.stop();
    _edgeScrollTimer.stop();
    const bool wasShowing = _showingLayers;
    _showingLayers = false;
    _dropZoneIndex = -1;
    // Cleared before the bounds are adjusted, so the room held for an alien sheet is given back.
    _sheetInFlight.reset();
    _sheetLayers.clear();
    _lastDragOperation = Qt::IgnoreAction;
    // Sheets added or removed and selections made meanwhile were left for now.
    _adjustBoundsIfNeeded();
    if (wasShowing)
        _updatePageSelection();
    setNeedsDisplayInRect(bounds());
}

// Scrolls near the edges, finds the slot under the pointer and opens a gap there if the sheet may
// land. The returned action tells the caller whether a drop would be taken.
Qt::DropAction Overview::_draggingUpdatedAtPoint(Point point)
{
    if (!_showingLayers || !_sheetInFlight || !_delegate)
        return Qt::IgnoreAction;

    const Rect visible = documentVisibleRect();
    if (point.x <= MinX(visible) + kLeftScrollZone)
        scrollLeft();
    if (point.x > MaxX(visible) - kRightScrollZone)
        scrollRight();

    const qsizetype destination = _layerDestinedAtPoint(point);
    if (destination < 0)
        return Qt::IgnoreAction;
    // Built as a separate list, so the slots on screen keep their order if the place is refused.
    std::vector<std::shared_ptr<SheetLayer>> proposed = _layersForProposedDropAtIndex(destination);
    // A refused place leaves the last gap open. A drop there still does nothing, because the
    // caller stores the ignored action and _performDrop checks it.
    if (!_acceptableDropZone(destination, proposed))
        return Qt::IgnoreAction;
    // Without this test every small move within one slot would restart the animation.
    if (destination != _dropZoneIndex) {
        _sheetLayers = std::move(proposed);
        _dropZoneIndex = destination;
        _animateMovingSheets();
    }
    return _isAlienSheet(_sheetInFlight.get()) ? Qt::CopyAction : Qt::MoveAction;
}

// Uses the frames the slots are sliding to, not the current ones, so the answer does not flicker
// during the animation. Slots count from 1 to choose the gap, and a gap belongs to the slot on its
// left. The last slot takes everything to its right; a point left of 0 gives -1.
qsizetype Overview::_layerDestinedAtPoint(Point point) const
{
    float end = 0;
    const size_t count = _sheetLayers.size();
    for (size_t k = 1; k <= count; ++k) {
        const float previous = end;
        end += Width(_sheetLayers[k - 1]->targetFrame()) + ((k % 2 == 1) ? kOddPageGap : kEvenPageGap);
        if ((previous <= point.x && point.x <= end) || (k == count && point.x > previous))
            return qsizetype(k - 1);
    }
    return -1;
}

// The index is the position after the sheet has been taken out. Moving A to 2 in A B C D first
// leaves B C D and then gives B C A D. The list is copied but the slots are shared, so hiding the
// moving one takes effect on screen at once.
std::vector<std::shared_ptr<SheetLayer>> Overview::_layersForProposedDropAtIndex(qsizetype index) const
{
    std::vector<std::shared_ptr<SheetLayer>> layers = _sheetLayers;
    const auto found = std::find_if(layers.begin(), layers.end(), [this](const std::shared_ptr<SheetLayer>& layer) {
        return layer->sheet() == _sheetInFlight.get();
    });
    if (found == layers.end())
        return layers;
    std::shared_ptr<SheetLayer> moving = *found;
    layers.erase(found);
    moving->setHidden(true);
    // The list is one shorter now, so its size is the last valid place to insert.
    const qsizetype at = std::clamp<qsizetype>(index, 0, qsizetype(layers.size()));
    layers.insert(layers.begin() + at, moving);
    return layers;
}

bool Overview::_acceptableDropZone(qsizetype index, const std::vector<std::shared_ptr<SheetLayer>>& layers)
{
    if (!_sheetInFlight || layers.empty() || index < 0 || index >= qsizetype(layers.size()))
        return false;
    if (_sheetInFlight->isTwoPageSpread()) {
        // A spread's left page must get an even number: an odd count of pages before it.
        int pages = 0;
        // The proposed list already has the spread at the index, so only the slots before it are
        // counted. Behind one single sheet the count is 1 and the spread is accepted; at the front
        // it is 0 and refused.
        for (qsizetype i = 0; i < index; ++i) {
            const Sheet* sheet = layers[size_t(i)]->sheet();
            pages += (sheet && sheet->isTwoPageSpread()) ? 2 : 1;
        }
        return pages % 2 == 1;
    }
    // A single sheet shifts every page between where it comes from and where it lands by one;
    // no spread may lie there. A sheet of another comic comes in from behind the last slot,
    // its own, so everything from the drop position to the end shifts (in a comic without
    // sheets that is the new sheet alone).
    const qsizetype last = qsizetype(layers.size()) - 1;
    // The comic is unchanged during the drag, so its index still tells where the sheet comes from.
    // Moving A to the end of A S B, with S a spread, proposes S B A; the range 0 to 2 contains S,
    // and the drop is refused.
    const qsizetype from = _isAlienSheet(_sheetInFlight.get()) ? last : _delegate->indexOfSheet(_sheetInFlight.get());
    const qsizetype low = std::clamp<qsizetype>(std::min(index, from), 0, last);
    const qsizetype high = std::clamp<qsizetype>(std::max(index, from), 0, last);
    for (qsizetype i = low; i <= high; ++i) {
        const Sheet* sheet = layers[size_t(i)]->sheet();
        if (sheet && sheet->isTwoPageSpread())
            return false;
    }
    return true;
}

void Overview::_animateMovingSheets()
{
    const float s = scale();
    const float height = bounds().size.height;
    float x = 0;
    // Hidden slots are counted too, and their width is what opens the gap for the drop.
    for (const std::shared_ptr<SheetLayer>& layer : _sheetLayers) {
        const Sheet* sheet = layer->sheet();
        if (!sheet)
            continue;
        const Rect rect = IntegralRect(Rect(x, 0, sheetWidth(*sheet) * s, height));
        layer->setTargetFrame(rect);
        x = MaxX(rect) + gapAfter(*sheet);
    }
    // Starting an animation that is already running has no effect, so it is stopped first to begin
    // again from 0 with the new targets.
    _slide.stop();
    _slide.start();
}

void Overview::_setSlideProgress(float progress)
{
    for (const std::shared_ptr<SheetLayer>& layer : _sheetLayers)
        layer->setSlideProgress(progress);
    // Any slot may be moving, but only the visible part needs painting.
    setNeedsDisplayInRect(documentVisibleRect());
}

Qt::DropAction Overview::_updateDragAtViewportPoint(QPointF viewportPoint)
{
    // Kept in viewport coordinates: the strip moves beneath a resting pointer, so each timer tick
    // has to convert the point afresh.
    _lastDragViewportPoint = viewportPoint;
    const Point point = convertPointFromViewport(Point(viewportPoint));
    // Read before the update, which may scroll, so the zone is judged by the same view that
    // decided about scrolling.
    const Rect visible = documentVisibleRect();
    const Qt::DropAction operation = _draggingUpdatedAtPoint(point);
    _lastDragOperation = operation;
    // Qt reports no updates while the pointer rests: the timer keeps the edge scrolling going.
    const bool inZone = _showingLayers &&
                        (point.x <= MinX(visible) + kLeftScrollZone || point.x > MaxX(visible) - kRightScrollZone);
    if (inZone && !_edgeScrollTimer.isActive())
        _edgeScrollTimer.start();
    else if (!inZone)
        _edgeScrollTimer.stop();
    return operation;
}

void Overview::_edgeScrollTick()
{
    // Stops itself if the drag has ended in the meantime; otherwise a tick acts like a move to the
    // same place.
    if (!_showingLayers) {
        _edgeScrollTimer.stop();
        return;
    }
    _updateDragAtViewportPoint(_lastDragViewportPoint);
}

void Overview::dragEnterEvent(QDragEnterEvent* event)
{
    // The slots of a drag that started here are already up, so it only has to be accepted.
    if (_sheetInFlight && _dragStartedHere) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (_sheetInFlight || !_delegate || !event->mimeData() || !event->mimeData()->hasFormat(FYSheetPboardType)) {
        event->ignore();
        return;
    }
    std::shared_ptr<Sheet> sheet = sheetFromPasteboardData(event->mimeData());
    if (!sheet) {
        event->ignore();
        return;
    }
    // Must be set first: the bounds then include room for the sheet, and _switchOnLayers adds a
    // slot for it.
    _sheetInFlight = sheet;
    _delegate->prepareSheetForAddition(sheet.get());
    _adjustBoundsIfNeeded();
    _switchOnLayers();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void Overview::dragMoveEvent(QDragMoveEvent* event)
{
    // The edge scroll timer goes through the same function, so a moving and a resting pointer
    // behave alike.
    const Qt::DropAction operation = _updateDragAtViewportPoint(event->position());
    if (operation == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(operation);
    event->accept();
}

void Overview::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Otherwise the strip would go on scrolling with the pointer outside.
    _edgeScrollTimer.stop();
    // A sheet of another comic is forgotten and its room given back; a drag that started here
    // keeps its slots until it ends, wherever it goes.
    if (!_dragStartedHere && (_showingLayers || _sheetInFlight))
        _switchOffLayers();
    event->accept();
}

void Overview::dropEvent(QDropEvent* event)
{
    // Read first, because _performDrop resets it when it leaves slot mode.
    const Qt::DropAction operation = _lastDragOperation;
    if (_performDrop()) {
        event->setDropAction(operation);
        event->accept();
    } else {
        event->ignore();
    }
}

// Carries the proposed order over into the comic. Whatever the outcome, slot mode is over
// afterwards; false means nothing was changed.
bool Overview::_performDrop()
{
    _edgeScrollTimer.stop();
    if (!_delegate || !_sheetInFlight || _dropZoneIndex < 0 || _lastDragOperation == Qt::IgnoreAction) {
        _switchOffLayers();
        return false;
    }
    // Local copies keep the sheet and the position while the delegate's calls change the comic.
    const std::shared_ptr<Sheet> sheet = _sheetInFlight;
    const qsizetype index = _dropZoneIndex;
    if (_isAlienSheet(sheet.get())) {
        _delegate->insertSheet(sheet, index);
    } else {
        const qsizetype from = _delegate->indexOfSheet(sheet.get());
        // A sheet dropped back on its own place causes no move. The index already allows for the
        // sheet being taken out first, as in _layersForProposedDropAtIndex.
        if (from != index)
            _delegate->moveSheetAtIndex(from, index);
    }
    // The sheet is looked up again by position, so the selection goes to what the comic really
    // holds there. The strip ignores this selection for now and takes it up in _switchOffLayers,
    // which must therefore come last.
    if (index < _delegate->countOfSheets())
        if (const std::shared_ptr<Sheet> landed = _delegate->sheetAtIndex(index))
            _delegate->selectSheet(landed.get());
    _switchOffLayers();
    return true;
}
