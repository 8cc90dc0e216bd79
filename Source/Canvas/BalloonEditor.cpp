/*
 * Lets the user add, select, drag and clone the tails of a balloon, on top of what CompoundEditor
 * does for its parts. One handle, kPartMoveHandle, stands for the heads of all plain tails: hit
 * tests go over these heads, a press on one selects its tail, and a drag reaches movePartHandle,
 * which moves the head of the selected tail. Hit testing and the redraw area use editor
 * coordinates, while the heads are drawn in element coordinates, shifted by the frame's origin.
 * addTail counts the tails already there to choose the direction of the next one.
 */
#include "Canvas/BalloonEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/TextAsstEditor.h"
#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/ConnectionTailPart.h"
#include "Model/TailPart.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QImage& tailHandleImage()
{
    static const QImage image = applicationImageNamed(u"handle_blue"_s);
    return image;
}

Size tailHandlePixels()
{
    const QImage& image = tailHandleImage();
    // Without the image nothing is drawn, yet the heads keep an 11 by 11 area that can be hit.
    return image.isNull() ? Size(11, 11) : Size(float(image.width()), float(image.height()));
}

// Left and top edges in, right and bottom out, as the canvas hits handles.
bool holds(const Rect& r, Point p)
{
    return p.x >= MinX(r) && p.x < MaxX(r) && p.y >= MinY(r) && p.y < MaxY(r);
}

// Connection tails get no head handle here and are not dragged by movePartHandle. Methods that
// cast to TailPart themselves make no such exception.
TailPart* plainTail(Part* part)
{
    auto* tail = dynamic_cast<TailPart*>(part);
    return tail && !dynamic_cast<ConnectionTailPart*>(tail) ? tail : nullptr;
}

}  // namespace

BalloonEditor::BalloonEditor(Element* element)
    : CompoundEditor(element), _random([] { return QRandomGenerator::global()->generateDouble(); })
{
    // One handle is enough, as its rectangle follows the selected part. The cast is valid only
    // because the handle's editor is a BalloonEditor.
    auto mover = std::make_shared<EditorHandle>(kPartMoveHandle, this);
    mover->setLevel(kTailMoveHandleLevel);
    mover->setDragSelector(static_cast<EditorHandleOperation>(&BalloonEditor::movePartHandle));
    _addHandle(mover);
}

BalloonEditor::~BalloonEditor() = default;

void BalloonEditor::registerEditors()
{
    registerFactory(u"Balloon"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<BalloonEditor>(element);
    });
}

// ============================================================================================
// Tails
// ============================================================================================

std::vector<std::shared_ptr<TailPart>> BalloonEditor::_tailParts() const
{
    std::vector<std::shared_ptr<TailPart>> tails;
    if (const CompoundElement* compound = _compoundElement())
        for (const std::shared_ptr<Part>& part : compound->parts())
            if (plainTail(part.get()))
                tails.push_back(std::static_pointer_cast<TailPart>(part));
    return tails;
}

Rect BalloonEditor::_tailMoveHandleRectForPart(const TailPart* tail) const
{
    if (!tail)
        return ZeroRect;
    const Size pixels = tailHandlePixels();
    const Size size = view() ? view()->scaleSizeToScreen(pixels) : pixels;
    return DWMakeRectFromCenterAndSize(_convertPointFromPart(tail->head(), tail), size);
}

std::vector<Rect> BalloonEditor::_moveTailHandleRects() const
{
    std::vector<Rect> rects;
    for (const std::shared_ptr<TailPart>& tail : _tailParts())
        rects.push_back(_tailMoveHandleRectForPart(tail.get()));
    return rects;
}

bool BalloonEditor::_showsTailHandles() const
{
    return editingState() != kIdle && !isEditingText();
}

bool BalloonEditor::movePartHandle(EditorHandle*, Point point, const CanvasEvent&)
{
    CompoundElement* compound = _compoundElement();
    // A missing or locked element answers true with nothing moved; false is left for when no plain
    // tail is selected.
    if (!compound || locked())
        return true;
    TailPart* tail = plainTail(selectedPart());
    if (!tail)
        return false;
    // From canvas to editor, then to the element by taking off the frame's origin, then to the
    // part: editor point (130, 80) with origin (100, 50) becomes (30, 30) in the element.
    const Point e = convertPointToEditor(point);
    const Point origin = frame().origin;
    tail->setHead(tail->convertPointToPart(Point(e.x - origin.x, e.y - origin.y)));
    // Comes after setHead, so that the compound is told once the new head is in place; the redraw
    // area is worked out last for the same reason.
    compound->partDidAdjustFrame(tail);
    setPreviousDragPoint(point);
    recalcRedrawRect();
    return true;
}

void BalloonEditor::addTail()
{
    auto* balloon = dynamic_cast<Balloon*>(_compoundElement());
    if (!balloon || locked())
        return;
    const int n = balloon->countPartsOfExactClass(TailPart::staticMetaObject);
    const std::shared_ptr<BubblePart> bubble =
        std::dynamic_pointer_cast<BubblePart>(balloon->firstPartOfClass(BubblePart::staticMetaObject));
    if (!bubble) {
        logFailure(u"BalloonEditor: a balloon without a bubble gets no new tail"_s);
        return;
    }
    const Rect b = bubble->frame();
    const Point c = DWCenterOfRect(b);
    auto tail = std::make_shared<TailPart>(balloon, Rect(0, 0, 20, 100));
    tail->setBubble(bubble);
    const float r = kTailReach * (b.size.width > b.size.height ? b.size.width : b.size.height);
    // Straight down first (y grows downward), each further tail a step further round.
    const double u = _random ? std::clamp(_random(), 0.0, 1.0) : 0.0;
    // With n = 0 and u = 0 the angle is 90: cosine 0, sine 1, so the head lies r below the centre.
    // For a bubble 200 by 100 centred on (100, 50), r is 200 times kTailReach and the head is at
    // (100, 50 + r). u adds up to kTailSpread degrees.
    const double degrees = double(n) * double(kTailAngleStep) + 90.0 + double(kTailSpread) * u;
    const double radians = degrees * M_PI / 180.0;
    tail->setHead(Point(float(c.x + r * std::cos(radians)), float(c.y + r * std::sin(radians))));
    balloon->addPart(tail);
    setSelectedPart(std::static_pointer_cast<Part>(tail));
    recalcRedrawRect();
}

// Tails are left out of copying; _cloneSelectedPart calls addTail instead, which places a new tail
// by the tail count and not by the selected one.
bool BalloonEditor::allowsPartToBeCopied(const Part* part) const
{
    return !dynamic_cast<const TailPart*>(part);
}

void BalloonEditor::_cloneSelectedPart()
{
    if (dynamic_cast<TailPart*>(selectedPart()))
        addTail();
    else
        CompoundEditor::_cloneSelectedPart();
}

int BalloonEditor::_expandableEdgesForTextPart(const TextPart*) const
{
    return kEdgeLeft | kEdgeRight | kEdgeTop;
}

bool BalloonEditor::_adjustBilbParameter()
{
    auto* tail = dynamic_cast<TailPart*>(selectedPart());
    if (!tail)
        return true;
    // The spine's ends are held by the bubble and the head: they are not bent.
    const float k = float(tail->corners().size());
    const float parameter = bilbParameter();
    // With 3 corners the parameter is accepted from kTailEndMargin up to, but not including, 4 -
    // kTailEndMargin. Outside that it is set to -1 and the answer is false.
    if (parameter < kTailEndMargin || parameter >= k + 1 - kTailEndMargin) {
        setBilbParameter(-1);
        return false;
    }
    return true;
}

// ============================================================================================
// Handles
// ============================================================================================

bool BalloonEditor::isPointOnRevealedHandle(Point canvasPoint) const
{
    if (editingState() != kIdle) {
        const Point e = convertPointToEditor(canvasPoint);
        for (const Rect& r : _moveTailHandleRects())
            if (holds(r, e))
                return true;
    }
    return CompoundEditor::isPointOnRevealedHandle(canvasPoint);
}

bool BalloonEditor::_cursorForHandleShouldBeRevealed(const EditorHandle* handle) const
{
    if (handle && handle->handleID() == kPartMoveHandle)
        return true;
    return CompoundEditor::_cursorForHandleShouldBeRevealed(handle);
}

EditorHandle* BalloonEditor::_handleUnderPoint(Point editorPoint) const
{
    // Says only that some head was hit; processMouseDownAtPoint finds out which. Tail heads win
    // over the compound's own handles.
    if (_showsTailHandles())
        for (const Rect& r : _moveTailHandleRects())
            if (holds(r, editorPoint))
                return _editorHandleWithID(kPartMoveHandle);
    return CompoundEditor::_handleUnderPoint(editorPoint);
}

Rect BalloonEditor::_rectForHandle(const EditorHandle* handle) const
{
    if (handle && handle->handleID() == kPartMoveHandle)
        return _tailMoveHandleRectForPart(plainTail(selectedPart()));
    return CompoundEditor::_rectForHandle(handle);
}

std::optional<QCursor> BalloonEditor::_cursorForHandle(const EditorHandle* handle) const
{
    if (handle && handle->handleID() == kPartMoveHandle)
        return locked() ? std::nullopt : std::optional<QCursor>(QCursor(Qt::CrossCursor));
    return CompoundEditor::_cursorForHandle(handle);
}

bool BalloonEditor::processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    if (_showsTailHandles()) {
        const Point e = convertPointToEditor(point);
        for (const std::shared_ptr<TailPart>& tail : _tailParts())
            if (holds(_tailMoveHandleRectForPart(tail.get()), e)) {
                // The tail has to be selected before the base call, as movePartHandle drags the
                // selected part. Where heads overlap, the first in part order is taken, and the
                // handle passed in gives way to the tail handle.
                setSelectedPart(std::static_pointer_cast<Part>(tail));
                setBilbedPart(tail.get());
                return CompoundEditor::processMouseDownAtPoint(point, _editorHandleWithID(kPartMoveHandle), event);
            }
    }
    return CompoundEditor::processMouseDownAtPoint(point, handle, event);
}

void BalloonEditor::addCursorRects()
{
    CompoundEditor::addCursorRects();
    if (!_showsTailHandles() || locked())
        return;
    for (const Rect& r : _moveTailHandleRects())
        _addCursorRect(boundsOfRectFromEditor(r, center()), QCursor(Qt::CrossCursor));
}

Rect BalloonEditor::calcRedrawRect() const
{
    Rect rect = CompoundEditor::calcRedrawRect();
    // Heads are added even while hidden, so the area also covers them when they appear or go away.
    // They can lie outside the balloon's frame.
    for (const Rect& r : _moveTailHandleRects())
        rect = UnionRect(rect, r);
    return rect;
}

// ============================================================================================
// Drawing
// ============================================================================================

void BalloonEditor::drawHandles(QPainter& painter)
{
    CompoundEditor::drawHandles(painter);
    // The compound editor draws part handles only for a selected part; the heads show anyway.
    if (selectedPart() && _multiPart())
        return;
    if (!_showsTailHandles())
        return;
    PaintingStateSaver saver(painter);
    // _drawTailMoveHandle works in element coordinates, so the painter is moved to the frame's
    // origin; the saver undoes this at the end of the scope.
    const Point origin = frame().origin;
    painter.translate(qreal(origin.x), qreal(origin.y));
    _drawTailMoveHandles(painter);
}

void BalloonEditor::_drawPartHandles(QPainter& painter)
{
    // With a tail selected, the compound's own part handles are left out and only the heads show.
    if (!dynamic_cast<TailPart*>(selectedPart()))
        CompoundEditor::_drawPartHandles(painter);
    _drawTailMoveHandles(painter);
}

void BalloonEditor::_drawTailMoveHandles(QPainter& painter)
{
    // Tested here as well, because _drawPartHandles comes in without a check of its own.
    if (!_showsTailHandles())
        return;
    for (const std::shared_ptr<TailPart>& tail : _tailParts())
        _drawTailMoveHandle(painter, tail.get());
}

void BalloonEditor::_drawTailMoveHandle(QPainter& painter, const TailPart* tail)
{
    const QImage& image = tailHandleImage();
    if (!tail || image.isNull())
        return;
    // The same size as in _tailMoveHandleRectForPart; the two must agree, or the picture and the
    // area that can be hit would part ways.
    const Size pixels = tailHandlePixels();
    const Size size = view() ? view()->scaleSizeToScreen(pixels) : pixels;
    // Element coordinates: the head turned with its tail's part rotation (none for tails).
    const Rect r = DWMakeRectFromCenterAndSize(tail->convertPointFromPart(tail->head()), size);
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height)), image);
}

REGISTER_OBJECT_TYPE(BalloonEditor);
