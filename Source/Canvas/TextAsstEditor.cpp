/*
 * Runs one text editing session on a part of a compound element: a surface widget is laid over the
 * part, typed text is laid out in the part's own layout objects, the frame grows to fit, and the
 * result is written back on commit. startEditingText records the starting frames, the surface
 * reports changes through the textDid methods, and commitEdits compares with the recorded state to
 * register one undo step and tear the session down. The part is held weakly, so it may vanish
 * while editing. The live text and the edited part's address are kept apart from the rest behind a
 * mutex and an atomic, for readers elsewhere.
 */
#include "Canvas/TextAsstEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/CompoundEditor.h"
#include "Canvas/TextEditingSurface.h"
#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/TextPart.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The element's draw lock: the part's layout objects are also used by whoever draws it.
class DrawLock
{
public:
    // A null element makes the guard do nothing. Copying is disabled because a copy would unlock a
    // second time.
    explicit DrawLock(CompoundElement* element) : _element(element)
    {
        if (_element)
            _element->_lock();
    }
    ~DrawLock()
    {
        if (_element)
            _element->_unlock();
    }
    DrawLock(const DrawLock&) = delete;
    DrawLock& operator=(const DrawLock&) = delete;

private:
    CompoundElement* _element;
};

// Changes made with the undo registration of the comic's undo manager off.
class UndoSilence
{
public:
    // Without a comic there is no undo manager and nothing is switched. The destructor restores
    // registration on every way out of the scope.
    explicit UndoSilence(Comic* comic) : _undo(comic ? comic->_undoManager() : nullptr)
    {
        if (_undo)
            _undo->disableUndoRegistration();
    }
    ~UndoSilence()
    {
        if (_undo)
            _undo->enableUndoRegistration();
    }
    UndoSilence(const UndoSilence&) = delete;
    UndoSilence& operator=(const UndoSilence&) = delete;

private:
    UndoManager* _undo;
};

bool sameFont(const QVariant& a, const QFont& b)
{
    // A missing or unconvertible value counts as a different font.
    return a.canConvert<QFont>() && a.value<QFont>() == b;
}

}  // namespace

TextAsstEditor::TextAsstEditor(CompoundEditor* editor) : _editor(editor) {}

TextAsstEditor::~TextAsstEditor()
{
    // Ends the session without committing: the text still in the surface is not written to the
    // part.
    if (std::shared_ptr<TextPart> part = _text.lock(); part && _observing)
        part->removeObserver(this, u"text"_s);
    if (_surface)
        delete _surface.data();
}

TextPart* TextAsstEditor::editedPart() const
{
    return isEditing() ? _text.lock().get() : nullptr;
}

TextEditingSurface* TextAsstEditor::surface() const
{
    return _surface.data();
}

bool TextAsstEditor::isEditingObject(const Object* object) const
{
    // The address is only compared, not dereferenced, so the answer does not depend on the part
    // still being alive.
    return object && object == _editingAddress.load();
}

QWidget* TextAsstEditor::textView() const
{
    return _surface.data();
}

bool TextAsstEditor::isEditing() const
{
    // commitEdits takes the surface away before it has finished, so this turns false in the middle
    // of a commit.
    return _surface && _surface->parentWidget() && !_text.expired();
}

AttributedString TextAsstEditor::liveText() const
{
    // The copy is made while the mutex is held, so a reader cannot see a text that _setLiveText is
    // halfway through replacing.
    std::lock_guard lock(_liveMutex);
    return _live;
}

void TextAsstEditor::_setLiveText(const AttributedString& text)
{
    std::lock_guard lock(_liveMutex);
    _live = text;
}

std::vector<std::pair<std::weak_ptr<Object>, Rect>> TextAsstEditor::_frames() const
{
    std::vector<std::pair<std::weak_ptr<Object>, Rect>> frames;
    CompoundElement* compound = _editor ? _editor->_compoundElement() : nullptr;
    if (!compound)
        return frames;
    // The element comes first, then its parts in order. The undo step in commitEdits walks the
    // list backwards and relies on this.
    frames.emplace_back(compound->weak_from_this(), compound->frame());
    for (const std::shared_ptr<Part>& part : compound->parts())
        frames.emplace_back(part->weak_from_this(), part->frame());
    return frames;
}

// ============================================================================================
// Starting
// ============================================================================================

void TextAsstEditor::startEditingText(const std::shared_ptr<TextPart>& part, int expandingEdges)
{
    // One session at a time: a running edit is committed before its state is overwritten below.
    if (isEditing())
        commitEdits();
    ComicView* view = _editor ? _editor->view() : nullptr;
    CompoundElement* compound = _editor ? _editor->_compoundElement() : nullptr;
    if (!part || !compound || part->compound() != compound) {
        logFailure(u"TextAsstEditor: no text part of the edited element to edit"_s);
        return;
    }
    if (!view) {
        logFailure(u"TextAsstEditor: %1 is not on a canvas; its text is not edited"_s.arg(compound->description()));
        return;
    }
    _movableEdges = expandingEdges;
    _text = part;
    // Taken before any growth, since commitEdits measures the whole edit against these frames.
    _startFrames = _frames();
    part->doLayout();

    const AttributedString text = part->text();
    _setLiveText(text);
    auto* surface = new TextEditingSurface(this, view->viewport());
    _surface = surface;
    // An empty part types in the element's font and colour.
    QVariantMap typing;
    if (text.isEmpty()) {
        const QVariant font = compound->valueForKey(StyleFontFont);
        const QVariant color = compound->valueForKey(StyleFontColor);
        // Attributes can only be read at a character, so a single space is styled to obtain the
        // ones an empty text lacks. The element's own font and colour then override them where
        // they are set.
        const AttributedString styled = compound->_styleText(AttributedString(u" "_s));
        typing = styled.attributesAtIndex(0);
        if (font.isValid() && !font.isNull())
            typing.insert(FontAttributeName, font);
        if (color.isValid() && !color.isNull())
            typing.insert(ForegroundColorAttributeName, color);
    } else {
        typing = text.attributesAtIndex(0);
    }
    surface->setTypingAttributes(typing);
    surface->setText(text);
    surface->selectAll();
    if (const Comic* comic = compound->comic())
        if (const std::shared_ptr<ViewSettings> settings = comic->viewSettings())
            surface->setContinuousSpellCheckingEnabled(settings->checkSpelling());

    // Observing starts after the surface has its text; from here on, a change of the part's text
    // from elsewhere reaches observeValueForKeyPath.
    part->addObserver(this, u"text"_s);
    _observing = true;
    _editingAddress = static_cast<const Object*>(part.get());
    // The surface sits at viewport pixels, so zooming or scrolling requires its place and
    // transform to be computed again.
    _scaleConnection = QObject::connect(view, &RZZoomView::scaleChanged, this, [this] { _placeSurface(); });
    _hScrollConnection = QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                                          [this] { _placeSurface(); });
    _vScrollConnection = QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                          [this] { _placeSurface(); });

    _placeSurface();
    surface->show();
    surface->raise();
    surface->setFocus(Qt::OtherFocusReason);
    textDidBeginEditing();
    // The element stops drawing this part's text; the surface draws it now.
    view->setNeedsDisplayInRect(_editingFrameForPart());
}

Rect TextAsstEditor::_editingFrameForPart() const
{
    const std::shared_ptr<TextPart> part = _text.lock();
    if (!part || !_editor)
        return ZeroRect;
    // The part's bounds are in element coordinates; adding the editor frame's origin brings them
    // into the editor's coordinates before the conversion to the canvas. Gives the zero rectangle
    // once the part is gone.
    const Rect bounds = part->boundsOfTransformedFrame();
    const Point origin = _editor->frame().origin;
    return _editor->boundsOfRectFromEditor(
        Rect(bounds.origin.x + origin.x, bounds.origin.y + origin.y, bounds.size.width, bounds.size.height),
        _editor->center());
}

void TextAsstEditor::_placeSurface()
{
    TextEditingSurface* surface = _surface.data();
    ComicView* view = _editor ? _editor->view() : nullptr;
    if (!surface || !view || !_text.lock())
        return;
    // The part's bounds on the canvas, with room for the caret and the glyphs' overhang.
    const Rect canvas = _editingFrameForPart();
    const Rect pixels = view->convertRectToViewport(canvas);
    const int pad = 4;
    // The extra pixel makes up for rounding the origin down. With pixels at x 10.9 and width 50
    // the surface starts at 6 and is 59 wide, ending at 65, which is 4.1 past the part's right
    // edge; without it only 3.1 would remain.
    const QRect geometry(int(std::floor(MinX(pixels))) - pad, int(std::floor(MinY(pixels))) - pad,
                         int(std::ceil(pixels.size.width)) + 2 * pad + 1, int(std::ceil(pixels.size.height)) + 2 * pad + 1);
    // Element coordinates to the surface's pixels: into the editor, the canvas, the viewport.
    const Point origin = _editor->frame().origin;
    const auto map = [&](Point p) {
        const Point canvasPoint = _editor->convertPointFromEditor(Point(p.x + origin.x, p.y + origin.y));
        const Point v = view->convertPointToViewport(canvasPoint);
        return QPointF(qreal(v.x) - geometry.x(), qreal(v.y) - geometry.y());
    };
    // Three mapped points fix the whole transform: the origin gives the shift and the two unit
    // points the columns of scale and rotation. If they land at (4, 4), (6, 4) and (4, 6), the
    // transform doubles and shifts by 4, sending (10, 5) to (24, 14).
    const QPointF o = map(Point(0, 0)), x = map(Point(1, 0)), y = map(Point(0, 1));
    surface->setElementTransform(QTransform(x.x() - o.x(), x.y() - o.y(), y.x() - o.x(), y.y() - o.y(), o.x(), o.y()));
    if (surface->geometry() != geometry)
        surface->setGeometry(geometry);
    // The transform can change while the geometry stays the same, so a repaint is requested either
    // way.
    surface->update();
}

// ============================================================================================
// Layout and growth
// ============================================================================================

TextRange TextAsstEditor::_layOut()
{
    const std::shared_ptr<TextPart> part = _text.lock();
    if (!part || !_surface)
        return TextRange();
    CompoundElement* compound = part->compound();
    DrawLock lock(compound);
    // The manager is used unchecked below, so doLayout has to have made one by then.
    if (!part->layoutManager())
        part->doLayout();
    DWLayoutManager* manager = part->layoutManager();
    const AttributedString shown = _surface->displayedText();
    // Equal text keeps its storage, which spares replacing it when only the frame has changed, as
    // in the growth search.
    if (!(manager->textStorage() == shown))
        manager->replaceTextStorage(shown);
    // The range is the text that found room in the part; resizeToFit compares its length with the
    // length of the shown text.
    const TextRange range = part->doLayout();
    manager->ensureLayoutForTextContainer(part->container());
    return range;
}

Rect TextAsstEditor::_emptyCaretRect(const QVariantMap& attributes)
{
    const std::shared_ptr<TextPart> part = _text.lock();
    if (!part || !part->layoutManager() || !part->container())
        return ZeroRect;
    DrawLock lock(part->compound());
    // A layout of one character in the same shape, justified alike.
    DWLayoutManager probe;
    probe.addTextContainer(part->container());
    probe.setJustification(part->layoutManager()->justification());
    probe.replaceTextStorage(AttributedString(u"X"_s, attributes));
    probe.ensureLayoutForTextContainer(part->container());
    const QTextLayout& layout = probe.textLayout();
    // With no line laid out, a caret 1 wide and 12 high at the container's margin stands in.
    if (layout.lineCount() == 0) {
        const float margin = part->container()->margin();
        return Rect(margin, margin, 1, 12);
    }
    const QTextLine line = layout.lineAt(0);
    // An empty line keeps its alignment: a centred caret sits in the middle of the line.
    const qreal x = line.cursorToX(0) + (line.naturalTextWidth() > 0 && (layout.textOption().alignment() & Qt::AlignHCenter)
                                             ? line.naturalTextWidth() / 2
                                             : 0);
    const bool right = layout.textOption().alignment() & Qt::AlignRight;
    return Rect(float(right ? line.cursorToX(1) : x), float(line.y()), 1, float(line.height()));
}

void TextAsstEditor::resizeToFit()
{
    const std::shared_ptr<TextPart> part = _text.lock();
    CompoundElement* compound = part ? part->compound() : nullptr;
    if (!part || !compound || !_surface)
        return;
    const AttributedString shown = _surface->displayedText();
    // No movable edge means a fixed size. When the text has just been emptied but the part still
    // holds its old text, the method goes on and finds at once that nothing is missing.
    if (_movableEdges == 0 || (shown.isEmpty() && part->text().isEmpty()))
        return;
    // The growth goes into the one undo step of the whole edit (see commitEdits).
    UndoSilence silence(compound->comic());
    const bool vertical = _movableEdges & (CompoundEditor::kEdgeTop | CompoundEditor::kEdgeBottom);
    const bool horizontal = _movableEdges & (CompoundEditor::kEdgeLeft | CompoundEditor::kEdgeRight);
    const bool left = _movableEdges & CompoundEditor::kEdgeLeft, right = _movableEdges & CompoundEditor::kEdgeRight;
    const bool top = _movableEdges & CompoundEditor::kEdgeTop, bottom = _movableEdges & CompoundEditor::kEdgeBottom;
    const int needed = shown.length();
    if (_layOut().length >= needed) {
        _placeSurface();
        return;
    }
    // Steps of 4 points, each edge only while the element's largest size allows it, at most a
    // fixed number of them: a text that never fits stops there and overflows. The smallest
    // number of steps that fits is found by doubling, then halving: a few layouts instead of
    // one a step.
    const Rect start = part->frame();
    // With steps of 4, a height of 40 and a largest height of 61 leave floor(21 / 4) = 5 steps. A
    // size already past its limit gives 0, not a negative count.
    const auto room = [](bool moves, float size, float largest) {
        return moves ? std::max(0, int(std::floor((largest - size) / kGrowthStep))) : 0;
    };
    const int tallerRoom = room(vertical, start.size.height, compound->maxHeight());
    const int widerRoom = room(horizontal, start.size.width, compound->maxWidth());
    // The larger room sets the limit; frameAfter stops the other direction at its own room, so one
    // side can keep growing after the other is full.
    const int limit = std::min(kMaximumGrowthSteps, std::max(tallerRoom, widerRoom));
    const auto frameAfter = [&](int steps) {
        Rect r = start;
        const int taller = std::min(steps, tallerRoom), wider = std::min(steps, widerRoom);
        r.size.height += kGrowthStep * float(taller);
        // Three steps add 12 to the height. With only the top edge moving the origin rises by 12;
        // with both edges it rises by 6 and the part grows about its middle.
        if (top)
            r.origin.y -= (bottom ? kGrowthStep / 2 : kGrowthStep) * float(taller);
        r.size.width += kGrowthStep * float(wider);
        if (left)
            r.origin.x -= (right ? kGrowthStep / 2 : kGrowthStep) * float(wider);
        return r;
    };
    const auto fitsAfter = [&](int steps) {
        // Leaves the part at the tried frame, whether or not the text fits, so the last call
        // decides the frame.
        part->setFrame(frameAfter(steps));
        return _layOut().length >= needed;
    };
    // The text is known not to fit at 0 steps, from the check above. From here tooFew is a count
    // that failed and enough one that fitted, or -1 while none has.
    int tooFew = 0, enough = -1;
    // If 11 steps are needed and the limit is higher than 16, the tries are 1, 2, 4, 8 and 16,
    // then 12, 10 and 11: eight layouts. If even the limit fails, enough stays -1 and the part
    // keeps the frame of that last try.
    for (int steps = 1; limit > 0; steps *= 2) {
        const int probe = std::min(steps, limit);
        if (fitsAfter(probe)) {
            enough = probe;
            break;
        }
        tooFew = probe;
        if (probe == limit)
            break;
    }
    if (enough > 0) {
        // Halving relies on a larger frame holding at least as much text as a smaller one.
        while (enough - tooFew > 1) {
            const int middle = (enough + tooFew) / 2;
            if (fitsAfter(middle))
                enough = middle;
            else
                tooFew = middle;
        }
        // The last try may have been one that failed: when 12 steps are needed the search ends on
        // 11, and the frame has to be set and laid out again.
        if (!(part->frame() == frameAfter(enough)))
            fitsAfter(enough);
    }
    const bool grew = !(part->frame() == start);
    // The element is told once, after the search, and not for the frames tried on the way.
    if (grew)
        compound->partDidAdjustFrame(part.get());
    _placeSurface();
}

// ============================================================================================
// Surface notifications
// ============================================================================================

void TextAsstEditor::textDidBeginEditing()
{
    // Gives the first textDidChange an earlier rectangle to join with the new one.
    _lastFrameRect = _editingFrameForPart();
}

void TextAsstEditor::textDidChange()
{
    if (!_surface)
        return;
    _setLiveText(_surface->text());
    // Needed in its own right, because resizeToFit returns before laying anything out when no edge
    // can move.
    _layOut();
    resizeToFit();
    const Rect before = _lastFrameRect;
    _lastFrameRect = _editingFrameForPart();
    // Both rectangles are redrawn, since the text may have left places it covered before the
    // change.
    if (ComicView* view = _editor ? _editor->view() : nullptr)
        view->setNeedsDisplayInRect(UnionRect(before, _lastFrameRect));
}

void TextAsstEditor::textDidEndEditing()
{
    commitEdits();
}

void TextAsstEditor::textDidEnd()
{
    commitEdits();
}

void TextAsstEditor::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    const std::shared_ptr<TextPart> part = _text.lock();
    if (_committing || !_surface || !part || object != part.get() || keyPath != u"text"_s)
        return;
    // A restyle of the part (its element's font or colour changed while typing): the typed
    // characters with their new attributes.
    const AttributedString text = part->text();
    // Equal texts end here, so a notification that brings nothing new does not reset the surface.
    if (text == _surface->text())
        return;
    _surface->setText(text, true);
    _setLiveText(text);
    _layOut();
    _surface->update();
}

// ============================================================================================
// Committing
// ============================================================================================

void TextAsstEditor::commitEdits()
{
    // Both end notifications lead here and may arrive for the same edit; the later one finds no
    // session, or a commit under way, and returns.
    if (!isEditing() || _committing)
        return;
    _committing = true;
    const std::shared_ptr<TextPart> part = _text.lock();
    TextEditingSurface* surface = _surface.data();
    // The text and the spelling switch are read now, because the surface is given up further down.
    const AttributedString edited = surface->text();
    const bool checkSpelling = surface->continuousSpellCheckingEnabled();
    CompoundElement* compound = part->compound();
    Comic* comic = compound ? compound->comic() : nullptr;
    _setLiveText(edited);

    // The growth while typing, with the text, is one undo step.
    const std::vector<std::pair<std::weak_ptr<Object>, Rect>> now = _frames();
    // A part added, removed or replaced counts as movement, just as a changed frame does.
    bool moved = now.size() != _startFrames.size();
    for (size_t i = 0; !moved && i < now.size(); ++i)
        moved = now[i].first.lock() != _startFrames[i].first.lock() || !(now[i].second == _startFrames[i].second);
    const bool changed = !(part->text() == edited);
    if (moved && comic) {
        // The undo step owns a copy, as the member is cleared below. Its pointers are weak, so it
        // keeps no object alive and skips those that are gone.
        auto frames = _startFrames;
        comic->prepareUndoWithInvocationTarget(compound, [frames] {
            // Parts first, the element last: its frame is what the parts were fitted to.
            for (auto it = frames.rbegin(); it != frames.rend(); ++it)
                if (const std::shared_ptr<Object> object = it->first.lock()) {
                    if (auto* p = dynamic_cast<Part*>(object.get()))
                        p->setFrame(it->second);
                    else if (auto* e = dynamic_cast<Element*>(object.get()))
                        e->setFrame(it->second);
                }
        });
    }

    // Removed before the text is set, so the part's own change is not reported back to this
    // editor.
    if (_observing) {
        part->removeObserver(this, u"text"_s);
        _observing = false;
    }
    if (changed)
        part->setText(edited);
    else
        part->updateDisplayedText();

    QObject::disconnect(_scaleConnection);
    QObject::disconnect(_hScrollConnection);
    QObject::disconnect(_vScrollConnection);
    // Must be computed while the part is still set; after the reset below it would be the zero
    // rectangle.
    const Rect covered = _editingFrameForPart();
    _editingAddress = nullptr;
    // The surface is forgotten before it is hidden, so a focus loss caused by hiding finds no
    // session to commit. Deletion is deferred because this method can be running inside a call
    // from the surface itself.
    _surface = nullptr;
    surface->hide();
    surface->setParent(nullptr);
    surface->deleteLater();
    if (comic)
        if (const std::shared_ptr<ViewSettings> settings = comic->viewSettings(); settings && settings->checkSpelling() != checkSpelling)
            settings->setCheckSpelling(checkSpelling);

    // A font chosen while typing becomes the element's.
    if (compound && !edited.isEmpty()) {
        // The first character's font decides; an empty text has none to read, so the element keeps
        // its font.
        const QVariant font = edited.attributeAtIndex(FontAttributeName, 0);
        if (font.canConvert<QFont>() && !sameFont(compound->valueForKey(StyleFontFont), font.value<QFont>()))
            compound->setFontStyleWithoutChangingText(font.value<QFont>());
    }

    _text.reset();
    _startFrames.clear();
    _committing = false;
    if (_editor) {
        _editor->invalidateCursorRects();
        _editor->recalcRedrawRect();
        if (ComicView* view = _editor->view()) {
            // Joins the place just covered with the one last drawn while typing, as setting the
            // text may have changed the part's bounds.
            view->setNeedsDisplayInRect(UnionRect(covered, _lastFrameRect));
            view->setNeedsDisplayInRect(_editor->boundsOfRectFromEditor(_editor->redrawRect(), _editor->center()));
            // The canvas takes the keyboard focus only when no widget has it, so a control the
            // user has moved to keeps it.
            if (view->viewport() && !QApplication::focusWidget())
                view->viewport()->setFocus(Qt::OtherFocusReason);
        }
    }
}
