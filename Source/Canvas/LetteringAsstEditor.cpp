/*
 * Lays a line edit over a piece of lettering, keeps it in place while the canvas moves, and writes
 * the typed text back when the edit ends. The field's frame and font are kept unzoomed in canvas
 * points, and placing the field converts both, so zooming and scrolling need no new measuring.
 * Return and loss of focus go through the element's editor, or straight to the commit if there is
 * none. Committing takes the field down before it touches the part, and the cleared field pointer
 * marks the edit as over.
 */
#include "Canvas/LetteringAsstEditor.h"

#include "Canvas/CompoundEditor.h"
#include "Canvas/ComicView.h"
#include "Model/CompoundElement.h"
#include "Model/TextPart.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// A paint device of 72 dots per inch: text measured on it comes out in points.
const QImage& pointDevice()
{
    // 72 / 0.0254 is 2834.6 dots per metre, set as 2835. The image is made once, at the first
    // measurement.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = int(std::lround(72.0 / 0.0254));
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

// Room for the caret after the last character, points.
constexpr float kCaretRoom = 4.0f;

}  // namespace

LetteringAsstEditor::LetteringAsstEditor(CompoundEditor* editor) : TextAsstEditor(editor) {}

LetteringAsstEditor::~LetteringAsstEditor()
{
    // Going with the editor: nothing is written back any more.
    _removeField();
}

bool LetteringAsstEditor::isEditing() const
{
    // The viewport owns the field and can take it along when destroyed; the QPointer is then null
    // and the edit counts as over.
    return _field && _field->parent();
}

TextPart* LetteringAsstEditor::editedPart() const
{
    return isEditing() ? _part.lock().get() : nullptr;
}

Rect LetteringAsstEditor::_editingFrameForPart(const TextPart* part) const
{
    const CompoundEditor* e = editor();
    if (!part || !e)
        return ZeroRect;
    const Rect f = part->frame();
    // Just the element's origin is converted; the part's offset and size are used as they are. An
    // origin landing at (100, 50) and a part at (10, 5) give (110, 55).
    const Point origin = e->convertPointFromEditor(e->frame().origin);
    return Rect(Point(origin.x + f.origin.x, origin.y + f.origin.y), f.size);
}

void LetteringAsstEditor::startEditingText(const std::shared_ptr<TextPart>& part, int)
{
    CompoundEditor* e = editor();
    if (!part || !e || !e->view() || !e->element())
        return;
    // Has to come before _part is replaced, since the commit writes the typed text to the part
    // held there.
    if (isEditing())
        commitEdits();
    _part = part;
    const AttributedString text = part->text();

    // The element's font at half the part's height, never below 9 points.
    const QVariant fontValue = e->element()->valueForKey(StyleFontFont);
    _font = fontValue.metaType() == QMetaType::fromType<QFont>() ? fontValue.value<QFont>() : QFont();
    // A part 30 high gets 15 points, one 10 high gets 9.
    _font.setPointSizeF(qreal(std::max(kMinimumFontSize, kFontSizeFactor * part->frame().size.height)));
    const QFontMetricsF metrics(_font, &pointDevice());
    const float width = float(metrics.horizontalAdvance(text.string()));
    _lineHeight = float(std::ceil(metrics.height()));
    // Stays fixed during the edit: a starting text 80 wide keeps the field at 120 or more, and it
    // grows once text and caret room pass that.
    _minimumWidth = kMinimumWidthFactor * width;

    _configureTextViewWithFrame(_editingFrameForPart(part.get()));
    _configureEditingBackgroundColorForText(text);
    // Filled before textChanged is connected, so the setup does not run textDidChange.
    _field->setText(text.string());
    _field->selectAll();
    _setLiveText(AttributedString(text.string()));
    _sizeToFit();
    _placeField();
    _last = _frame;
    _setEditingObject(part.get());
    _field->show();
    _field->setFocus(Qt::OtherFocusReason);
    // The field stays over the part when the canvas zooms or scrolls.
    ComicView* view = e->view();
    // With the field as context these connections end when it is deleted. Between its removal and
    // that deletion, _placeField finds no field and returns.
    connect(view, &RZZoomView::scaleChanged, _field, [this] { _placeField(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, _field, [this] { _placeField(); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, _field, [this] { _placeField(); });
    connect(_field, &QLineEdit::textChanged, this, [this] { textDidChange(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        // Return ends the edit, as in any field.
        if (CompoundEditor* owner = editor())
            owner->commitTextEditing();
        else
            commitEdits();
    });
}

void LetteringAsstEditor::_configureTextViewWithFrame(const Rect& canvasFrame)
{
    _removeField();
    ComicView* view = editor() ? editor()->view() : nullptr;
    if (!view)
        return;
    _field = new QLineEdit(view->viewport());
    _field->setObjectName(QStringLiteral("LetteringField"));
    _field->setFrame(false);
    _field->setTextMargins(0, 0, 0, 0);
    _field->setContentsMargins(0, 0, 0, 0);
    _field->setAutoFillBackground(true);
    _field->installEventFilter(this);
    _frame = canvasFrame;
}

void LetteringAsstEditor::_configureEditingBackgroundColorForText(const AttributedString& text)
{
    if (!_field)
        return;
    QColor background(Qt::white);
    QColor foreground(Qt::black);
    if (text.length() > 0) {
        const QVariant colour = text.attributeAtIndex(ForegroundColorAttributeName, 0);
        // The type has to be Color exactly; a value merely convertible to it leaves black on
        // white.
        if (colour.canConvert<Color>() && colour.metaType() == QMetaType::fromType<Color>()) {
            const Color c = colour.value<Color>();
            foreground = c.toQColor();
            background = monoContrastColor(c).toQColor();
        }
    }
    QPalette palette = _field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Text, foreground);
    }
    _field->setPalette(palette);
}

void LetteringAsstEditor::_sizeToFit()
{
    if (!_field)
        return;
    const QFontMetricsF metrics(_font, &pointDevice());
    const float width = float(metrics.horizontalAdvance(_field->text())) + kCaretRoom;
    // Sideways only: the origin stays, the height is the line's.
    _frame.size = Size(std::max(_minimumWidth, width), _lineHeight);
}

void LetteringAsstEditor::_placeField()
{
    ComicView* view = editor() ? editor()->view() : nullptr;
    if (!_field || !view)
        return;
    const Rect r = view->convertRectToViewport(_frame);
    _field->setGeometry(QRectF(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height)).toAlignedRect());
    // Points at the canvas's zoom: a point is screenScale device-independent pixels.
    QFont shown = _font;
    const qreal dpi = _field->logicalDpiY() > 0 ? qreal(_field->logicalDpiY()) : 72.0;
    // Qt turns points into pixels by dpi / 72, which 72 / dpi cancels: 12 points at scale 2 and 96
    // dpi become 18, which is 24 pixels. _font stays unscaled, so repeated zooming does not add
    // up.
    shown.setPointSizeF(_font.pointSizeF() * qreal(view->screenScale()) * 72.0 / dpi);
    _field->setFont(shown);
}

void LetteringAsstEditor::textDidChange()
{
    if (_field)
        _setLiveText(AttributedString(_field->text()));
    ComicView* view = editor() ? editor()->view() : nullptr;
    // Marks the area held before the change, so the strip a shrinking field gives up is redrawn.
    if (view)
        view->setNeedsDisplayInRect(_last);
    _sizeToFit();
    _placeField();
    _last = _frame;
}

void LetteringAsstEditor::textDidEndEditing()
{
    if (CompoundEditor* owner = editor())
        owner->commitTextEditing();
    else
        commitEdits();
}

bool LetteringAsstEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _field && event->type() == QEvent::FocusOut && !_committing) {
        // A context menu or an input method's window takes the focus only for a while.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Queued because committing takes down the field that is still handling this event. The
        // edit may be over by the time the call runs, hence the second isEditing test.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(this, [this] { if (isEditing()) textDidEndEditing(); }, Qt::QueuedConnection);
    }
    return TextAsstEditor::eventFilter(watched, event);
}

void LetteringAsstEditor::commitEdits()
{
    // Taking down the field moves the focus, which can lead back here; the flag makes a nested
    // call return at once.
    if (!isEditing() || _committing)
        return;
    _committing = true;
    const QString typed = _field->text();
    const Rect covered = _last;
    const std::shared_ptr<TextPart> part = _part.lock();
    _removeField();
    _part.reset();
    _setLiveText(AttributedString());
    if (part) {
        // The first character's attributes are spread over the whole new text, so mixed formatting
        // becomes uniform. If nothing was typed the old text stays.
        const AttributedString old = part->text();
        // Lettering is never empty; an unchanged text changes nothing (no undo step).
        if (!typed.isEmpty() && typed != old.string())
            part->setText(AttributedString(typed, old.length() > 0 ? old.attributesAtIndex(0) : QVariantMap()));
        else
            part->updateDisplayedText();
    }
    if (CompoundEditor* e = editor()) {
        // The new glyph outlines change the lettering's extent.
        e->recalcRedrawRect();
        if (ComicView* view = e->view()) {
            // Two areas are redrawn: where the field lay, and the lettering's extent as just
            // recalculated.
            view->setNeedsDisplayInRect(covered);
            view->setNeedsDisplayInRect(e->boundsOfRectFromEditor(e->redrawRect(), e->center()));
        }
    }
    _committing = false;
}

void LetteringAsstEditor::_removeField()
{
    if (!_field)
        return;
    QLineEdit* field = _field.data();
    // Cleared first, so code called while the field goes down sees the edit as over and a second
    // call returns at once.
    _field = nullptr;
    _setEditingObject(nullptr);
    field->removeEventFilter(this);
    field->disconnect(this);
    // Asked before hiding, because a hidden widget loses the focus.
    const bool hadFocus = field->hasFocus();
    field->hide();
    field->setParent(nullptr);
    // Deferred because the call can come from the field's own returnPressed signal, which must not
    // return into a deleted object.
    field->deleteLater();
    // The canvas gets the focus if the field still had it; a widget the user has already moved to
    // keeps it.
    if (hadFocus && editor() && editor()->view())
        editor()->view()->setFocus(Qt::OtherFocusReason);
}
