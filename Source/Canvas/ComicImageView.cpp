/*
 * Draws a chosen set of elements off screen, as a picture or as a PDF page, with drawRect doing
 * the work for both. Each output takes the union of the elements' redraw rectangles, zeroes the
 * shared counter _drawnElements, draws, and returns an empty result if the counter is still zero.
 * The elements must therefore be set, and still lie on a sheet of the delegate, before an output
 * is asked for.
 */
#include "Canvas/ComicImageView.h"

#include "Foundation/DrawingContext.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>

#include <algorithm>
#include <unordered_set>

using namespace Qt::StringLiterals;

ComicImageView::ComicImageView(const Rect& frame, QWidget* parent) : ComicView(parent), _frame(frame) {}

ComicImageView::~ComicImageView() = default;

Rect ComicImageView::contentBounds() const
{
    ComicViewDelegate* source = delegate();
    if (!source)
        return ZeroRect;
    const qsizetype count = source->countOfSheets();
    float width = 0;
    float height = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<Sheet> sheet = source->sheetAtIndex(i);
        if (!sheet)
            continue;
        const Rect redrawable = _redrawableRectForSheetAtIndex(i, _drawableRectForSheetAtIndex(i));
        width = std::max(width, MaxX(redrawable));
        height = std::max(height, MaxY(redrawable));
    }
    // The room on the left and above moves the origin back and is added to the size, so the far
    // edges stay put. With width 500, left 20 and right 30 the result starts at -20, is 550 wide
    // and ends at 530.
    const float left = source->spaceLeftOfSheets();
    const float above = source->spaceAboveSheets();
    return Rect(-left, -above, width + left + source->spaceRightOfSheets(),
                height + above + source->spaceBelowSheets());
}

void ComicImageView::setElements(std::vector<std::shared_ptr<Element>> elements)
{
    _elements = std::move(elements);
}

Rect ComicImageView::boundsForElements() const
{
    // Elements are measured here without asking whether they are still on a sheet, so bounds that
    // are not empty don't prove that something will be drawn; the outputs check the counter for
    // that.
    Rect bounds = ZeroRect;
    for (const std::shared_ptr<Element>& element : _elements)
        if (element)
            bounds = UnionRect(bounds, convertElementRedrawRectToView(element.get()));
    return bounds;
}

void ComicImageView::drawRect(QPainter& painter, const Rect& dirtyRect)
{
    ComicViewDelegate* source = delegate();
    if (!source)
        return;
    DrawingContext* context = DrawingContext::sharedDrawingContext();
    // The drawing context is shared, so its earlier value is kept and put back at the end; setting
    // it to false instead would end the printing state of a caller that had already turned it on.
    const bool wasPrinting = context->printing();
    context->setPrinting(true);
    std::unordered_set<const Element*> wanted;
    for (const std::shared_ptr<Element>& element : _elements)
        wanted.insert(element.get());
    const qsizetype count = source->countOfSheets();
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<Sheet> sheet = source->sheetAtIndex(i);
        if (!sheet)
            continue;
        const Rect drawable = DWRoundRect(_drawableRectForSheetAtIndex(i));
        const Rect redrawable = _redrawableRectForSheetAtIndex(i, drawable);
        if (!IntersectsRect(dirtyRect, redrawable))
            continue;
        // Restores the painter after each sheet; otherwise the translations of successive sheets
        // would add up.
        PaintingStateSaver saver(painter);
        const Rect rounded = DWRoundRect(sheet->frame());
        // Moves the sheet's rounded origin onto its rounded place on the canvas: a frame origin of
        // x 10 and a drawable origin of x 620 give a shift of 610.
        painter.translate(qreal(drawable.origin.x - rounded.origin.x), qreal(drawable.origin.y - rounded.origin.y));
        // Walking the sheet's own list, not _elements, keeps the sheet's stacking order whatever
        // order the elements were set in.
        for (const std::shared_ptr<Element>& element : sheet->elements()) {
            if (element && wanted.contains(element.get())) {
                element->draw(painter);
                ++_drawnElements;
            }
        }
    }
    context->setPrinting(wasPrinting);
}

QImage ComicImageView::imageOfElements()
{
    const Rect frame = _frame;
    // These bounds are relative to the frame, and the frame's origin is added back below. Elements
    // from canvas x 110 with a frame at 100 give 10 here; the painter then shifts by -10 - 100 =
    // -110, so their left edge lands on pixel 0.
    const Rect bounds = OffsetRect(IntegralRect(boundsForElements()), -frame.origin.x, -frame.origin.y);
    if (IsEmptyRect(bounds) || IsEmptyRect(frame))
        return QImage();
    // Only the elements' part of the frame is drawn: the same pixels as drawing the whole
    // frame and cutting that part out, without a picture of the whole canvas.
    QImage image(int(bounds.size.width), int(bounds.size.height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        logFailure(u"ComicImageView: no room for a picture of %1 x %2"_s.arg(bounds.size.width).arg(bounds.size.height));
        return QImage();
    }
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    _drawnElements = 0;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        PaintingState::setDrawingToScreen(painter, false);
        painter.translate(-qreal(bounds.origin.x) - qreal(frame.origin.x), -qreal(bounds.origin.y) - qreal(frame.origin.y));
        drawRect(painter, OffsetRect(bounds, frame.origin.x, frame.origin.y));
        PaintingState::forget(painter);
    }
    return _drawnElements > 0 ? image : QImage();
}

QByteArray ComicImageView::dataWithPDFOfElements()
{
    const Rect rect = IntegralRect(boundsForElements());
    if (IsEmptyRect(rect))
        return {};
    _drawnElements = 0;
    // The lambda refers to the local rect, so it has to run within this call; the counter it
    // raises is read right after.
    const QByteArray data = _pdfOfRect(rect, [&](QPainter& painter) { drawRect(painter, rect); });
    return _drawnElements > 0 ? data : QByteArray();
}
