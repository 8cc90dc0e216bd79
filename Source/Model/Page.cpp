/*
 * Works out the nested frames of a page and paints the marks that show them. Only the frame is
 * stored and coded: bleedFrame widens it on a spread, docFrame takes the bleeds off that, and
 * safeFrame takes the margins off docFrame, reading the settings afresh through sheet and comic.
 * drawPageBackgroundInRect chooses between screen marks and crop marks, and each drawing step
 * returns early when the dirty rectangle misses its area. Without a sheet, comic or settings the
 * insets are zero, so all frames equal the stored one and neither tint nor crop marks appear. The
 * mutex covers the frame, not the sheet link.
 */
#include "Model/Page.h"

#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Drawing/PaintingState.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Encoding and decoding share this key; changing it would cut off frames already saved under it.
const QString FrameCodingKey = u"_frame"_s;

constexpr float kMarginTickWidth = 1.5f;
constexpr float kMarginTickDash = 4.0f;
// The phase starts the pattern 1 point into a dash of 4, so 3 points of black come first.
constexpr float kMarginTickDashPhase = 1.0f;
constexpr float kBleedTintAlpha = 0.1f;
constexpr float kCropMarkWidth = 0.25f;

// The page-settings values the frames need; all zero without page settings.
struct Insets
{
    float left = 0, right = 0, top = 0, bottom = 0;
};

Insets bleedsOf(const PageSettings* settings)
{
    if (!settings)
        return {};
    return {settings->bleedLeftMargin(), settings->bleedRightMargin(), settings->bleedTopMargin(),
            settings->bleedBottomMargin()};
}

Insets marginsOf(const PageSettings* settings)
{
    if (!settings)
        return {};
    return {settings->leftMargin(), settings->rightMargin(), settings->topMargin(), settings->bottomMargin()};
}

// Left and top move the origin, and both insets of an axis shorten its side: x 0 and width 600
// with insets 10 and 20 give x 10 and width 570. Nothing is clamped, so insets larger than the
// rectangle give a negative size.
Rect insetBy(const Rect& rect, const Insets& insets)
{
    return Rect(rect.origin.x + insets.left, rect.origin.y + insets.top, rect.size.width - (insets.left + insets.right),
                rect.size.height - (insets.top + insets.bottom));
}

// A pen in points whatever the painter's transform does to widths: Qt counts dash lengths in
// line widths, the page marks count them in points.
QPen markPen(const QColor& color, float width)
{
    QPen pen(color, qreal(width));
    // Qt's default square cap would lengthen each dash by half the pen width at both ends; at
    // width 1.5 a gap of 4 would shrink to 2.5.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

}  // namespace

Page::Page() = default;

Page::Page(Coder& coder) : Object(coder)
{
    _frame = coder.decodeRectForKey(FrameCodingKey);
}

Page::~Page() = default;

void Page::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    coder.encodeRect(frame(), FrameCodingKey);
}

QString Page::description() const
{
    return u"%1 [0x%2]: frame = %3"_s.arg(className()).arg(quintptr(this), 0, 16).arg(StringFromRect(frame()));
}

Rect Page::frame() const
{
    std::lock_guard lock(_frameMutex);
    return _frame;
}

void Page::setFrame(const Rect& frame)
{
    // Declared before the lock, the change object is destroyed after the lock is released.
    // Whatever its destructor runs may therefore call frame(), which would deadlock on this
    // non-recursive mutex otherwise.
    PropertyChange change(this, u"frame"_s);
    std::lock_guard lock(_frameMutex);
    _frame = frame;
}

std::shared_ptr<PageSettings> Page::_pageSettings() const
{
    Comic* comic = _sheet ? _sheet->comic() : nullptr;
    return comic ? comic->pageSettings() : nullptr;
}

Rect Page::bleedFrame() const
{
    Rect bleed = frame();
    if (!_sheet || !_sheet->isTwoPageSpread())
        return bleed;
    // The temporary shared pointer keeps the settings alive until the values have been copied into
    // the insets.
    const Insets bleeds = bleedsOf(_pageSettings().get());
    // With side bleeds of 10, a left page at x 0 and 600 wide becomes 610 wide, and a right page
    // at x 600 starts at 590 and is 610 wide. A page that is neither keeps its plain frame.
    if (_sheet->leftPage().get() == this) {
        bleed.size.width += bleeds.right;
    } else if (_sheet->rightPage().get() == this) {
        bleed.origin.x -= bleeds.left;
        bleed.size.width += bleeds.left;
    }
    return bleed;
}

// On a spread the widening and the inset cancel at the spine: with bleeds of 10, a left page from
// 0 to 600 is trimmed to 10 to 600 and its right neighbour starts at 600, so the trims meet. A
// single page loses the bleed on both sides.
Rect Page::docFrame() const
{
    return insetBy(bleedFrame(), bleedsOf(_pageSettings().get()));
}

Rect Page::safeFrame() const
{
    return insetBy(docFrame(), marginsOf(_pageSettings().get()));
}

// The dirty rectangle serves to skip work and is not set as a clip.
void Page::drawPageBackgroundInRect(QPainter& painter, const Rect& rect) const
{
    if (PaintingState::isDrawingToScreen(painter)) {
        // The ticks guide editing on the canvas. The page strip shows the contents image as the
        // page itself, where they would read as the corner handles of a selection.
        if (!(_sheet && _sheet->_isRenderingContentsHere()))
            _drawMarginTicks(painter, rect);
        _drawBleedAreaInRect(painter, rect);
    } else {
        _drawCropMarksInRect(painter, rect);
    }
}

void Page::_drawMarginTicks(QPainter& painter, const Rect& rect) const
{
    const Rect safe = safeFrame();
    if (!IntersectsRect(rect, safe))
        return;
    painter.save();
    // With zero bleeds and margins the ticks lie on the page edge and half their pen would fall
    // outside; this clip cuts that off. It also narrows the area that _drawTicksForRect tests its
    // ticks against.
    painter.setClipRect(frame().toQRectF(), Qt::IntersectClip);
    _drawTicksForRect(painter, safe);
    painter.restore();
}

void Page::_drawTicksForRect(QPainter& painter, const Rect& rect) const
{
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const float t = kMarginTickLength;
    // A tick wholly outside what the painter's clip leaves (widened by the pen and a pixel of
    // smoothing) changes no pixel; stroking the far corners' ticks anyway cost the rasterizer
    // the page's whole height on every small repaint of a drag.
    std::optional<Rect> visible;
    if (painter.hasClipping()) {
        // The root of the determinant is the mean scale from points to pixels. At scale 2 the
        // reach is 1.5 + 2/2 = 2.5 points. A scale of 0 leaves visible unset, and no tick is
        // skipped on its account.
        const qreal scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
        if (scale > 0) {
            const float reach = kMarginTickWidth + float(2 / scale);
            visible = InsetRect(Rect(painter.clipBoundingRect()), -reach, -reach);
        }
    }
    BezierPath path;
    auto addTick = [&](Point first, Point second, Point third) {
        if (visible) {
            const float minX = std::min({first.x, second.x, third.x}), maxX = std::max({first.x, second.x, third.x});
            const float minY = std::min({first.y, second.y, third.y}), maxY = std::max({first.y, second.y, third.y});
            if (minX > MaxX(*visible) || maxX < MinX(*visible) || minY > MaxY(*visible) || maxY < MinY(*visible))
                return;
        }
        _addOneMarginTickToPath(path, rect, first, second, third);
    };
    // Each tick is an L with its middle point on the corner. For a rectangle starting at (10, 10)
    // the first runs from (10, 35) through (10, 10) to (35, 10).
    addTick(Point(x, y + t), Point(x, y), Point(x + t, y));
    addTick(Point(x + w - t, y), Point(x + w, y), Point(x + w, y + t));
    addTick(Point(x, y + h - t), Point(x, y + h), Point(x + t, y + h));
    addTick(Point(x + w, y + h - t), Point(x + w, y + h), Point(x + w - t, y + h));
    if (path.isEmpty())
        return;

    const QPainterPath ticks = path.toQPainterPath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(ticks, markPen(Qt::white, kMarginTickWidth));
    // Black dashes over the white line read on any background; Qt counts dashes in line widths.
    QPen dashes = markPen(Qt::black, kMarginTickWidth);
    // Dash and gap of 4 points become 4 / 1.5, about 2.67 line widths.
    dashes.setDashPattern({qreal(kMarginTickDash / kMarginTickWidth), qreal(kMarginTickDash / kMarginTickWidth)});
    dashes.setDashOffset(qreal(kMarginTickDashPhase / kMarginTickWidth));
    painter.strokePath(ticks, dashes);
    painter.restore();
}

BezierPath& Page::_addOneMarginTickToPath(BezierPath& path, const Rect& rect, Point first, Point second,
                                          Point third) const
{
    const float minX = std::min({first.x, second.x, third.x});
    const float minY = std::min({first.y, second.y, third.y});
    const float maxX = std::max({first.x, second.x, third.x});
    const float maxY = std::max({first.y, second.y, third.y});
    // A tick is a line: its bounds may have no width or no height, so the test is inclusive.
    const bool meets = minX <= MaxX(rect) && maxX >= MinX(rect) && minY <= MaxY(rect) && maxY >= MinY(rect);
    if (meets) {
        path.moveToPoint(first);
        path.lineToPoint(second);
        path.lineToPoint(third);
    }
    return path;
}

void Page::_drawBleedAreaInRect(QPainter& painter, const Rect& rect) const
{
    const Rect pageFrame = frame();
    if (!IntersectsRect(rect, pageFrame))
        return;
    const Insets bleeds = bleedsOf(_pageSettings().get());
    if (!(bleeds.top > 0 || bleeds.bottom > 0 || bleeds.left > 0 || bleeds.right > 0))
        return;
    painter.save();
    // On a spread the band at the spine lies beyond this page's own frame, and the clip removes
    // it. A left page from 0 to 600 with bleeds of 10 has its right band at 600 to 610, so no tint
    // shows at the spine.
    painter.setClipRect(pageFrame.toQRectF(), Qt::IntersectClip);
    const Rect trim = docFrame();
    const float l = bleeds.left, r = bleeds.right, t = bleeds.top, b = bleeds.bottom;
    // The top and bottom bands take the corners and the side bands span only the trim height.
    // Overlapping bands would paint the translucent tint twice and darken the corners.
    const Rect bands[] = {
        Rect(trim.origin.x - l, trim.origin.y - t, trim.size.width + l + r, t),
        Rect(trim.origin.x - l, trim.origin.y, l, trim.size.height),
        Rect(MaxX(trim), trim.origin.y, r, trim.size.height),
        Rect(trim.origin.x - l, MaxY(trim), trim.size.width + l + r, b),
    };
    const QColor tint = QColor::fromRgbF(0, 0, 1, kBleedTintAlpha);
    for (const Rect& band : bands)
        if (IntersectsRect(band, rect))
            painter.fillRect(band.toQRectF(), tint);
    painter.restore();
}

void Page::_drawCropMarksInRect(QPainter& painter, const Rect& rect) const
{
    if (!IntersectsRect(rect, safeFrame()))
        return;
    const Insets bleeds = bleedsOf(_pageSettings().get());
    // The marks start two bleeds outside the trim and run in to its corner. With a bleed of 10 and
    // a corner at (10, 10), the horizontal one goes from x -10 to 10. A side without bleed gets
    // marks of no length.
    const float top = 2 * bleeds.top, bottom = 2 * bleeds.bottom, left = 2 * bleeds.left, right = 2 * bleeds.right;
    if (!(top > 0 || bottom > 0 || left > 0 || right > 0))
        return;
    const Rect trim = docFrame();
    const float minX = MinX(trim), minY = MinY(trim), maxX = MaxX(trim), maxY = MaxY(trim);
    QPainterPath marks;
    // Each mark starts with its own moveTo, so the strokes stay separate instead of joining into
    // one outline.
    auto mark = [&marks](Point from, Point to) {
        marks.moveTo(from.toQPointF());
        marks.lineTo(to.toQPointF());
    };
    mark(Point(minX - left, minY), Point(minX, minY));
    mark(Point(minX, minY - top), Point(minX, minY));
    mark(Point(maxX + right, minY), Point(maxX, minY));
    mark(Point(maxX, minY - top), Point(maxX, minY));
    mark(Point(minX - left, maxY), Point(minX, maxY));
    mark(Point(minX, maxY + bottom), Point(minX, maxY));
    mark(Point(maxX + right, maxY), Point(maxX, maxY));
    mark(Point(maxX, maxY + bottom), Point(maxX, maxY));
    // The thin pen belongs to these marks only; nothing drawn later inherits it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(marks, markPen(Qt::black, kCropMarkWidth));
    painter.restore();
}

REGISTER_CODING_CLASS(Page);
