/*
 * Draws Qt's standard controls in the kit's look on top of a Fusion base style. Qt asks for sizes
 * and part rectangles first and for the painting afterwards; both use the same geometry functions,
 * so what is drawn matches what the mouse hits. Per-control settings live as dynamic properties on
 * the widgets and are read back at each paint, while the base colour is looked up from the
 * surrounding views. Text fields are the exception: their text colour is written into their
 * palette, and an event filter renews it when focus or enabled state changes. Whatever isn't
 * handled here goes on to Fusion.
 */
#include "Kit/KitStyle.h"

#include "Kit/DWScroller.h"
#include "Kit/DWSplitView.h"
#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Kit::black;
using Kit::white;

namespace {

// These names are the storage for the setters and getters below. The values sit on the widget
// itself, so they disappear with it and the style needs no table to clean up.
const char* const kTitleColorProperty = "kitTitleColor";
const char* const kBezelStyleProperty = "kitBezelStyle";
const char* const kHorizontalGradientProperty = "kitHorizontalGradient";
const char* const kImageOnlyProperty = "kitImageOnly";

// The calibrated white 0.2 of the arrow areas.
QColor arrowAreaColor()
{
    return QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
}

// A 1-pixel frame inside the rectangle, as the platform's frame drawing puts it.
void frameRect(QPainter& painter, const QRectF& rect, qreal width, const QColor& color)
{
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    QPainterPath ring;
    // Under the odd-even rule the inner rectangle cuts a hole in the outer one. A 15 by 15
    // rectangle with width 1 has a 13 by 13 hole; when no hole fits, the whole rectangle is
    // filled.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(rect);
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    if (inner.width() > 0 && inner.height() > 0)
        ring.addRect(inner);
    Kit::fillVeil(painter, ring, color);
}

QPainterPath rectPath(const QRectF& rect)
{
    // A collapsed rectangle gives an empty path, for which the veil and gradient helpers paint
    // nothing.
    QPainterPath path;
    if (rect.width() > 0 && rect.height() > 0)
        path.addRect(rect);
    return path;
}

// The palette with the title colour of the recipe for the roles a label is drawn in.
QPalette titlePalette(const QPalette& palette, const QWidget* widget, bool enabled, qreal threshold)
{
    // A disabled control keeps the palette's own disabled colours, the half-transparent white that
    // standardPalette() sets for labels.
    if (!enabled)
        return palette;
    QPalette result = palette;
    const QColor title = Kit::titleColor(KitStyle::titleColor(widget), threshold);
    // Setting a role without naming a group changes it in all groups, so the title looks the same
    // when its window is inactive.
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        result.setColor(role, title);
    return result;
}

qreal titleThreshold(const QWidget* widget)
{
    // A title colour of alpha 0.7 therefore turns white on a recessed button but black at 0.7 on
    // the others.
    return KitStyle::bezelStyle(widget) == KitStyle::BezelStyle::Recessed ? 0.5 : 1.0;
}

} // namespace

void drawKitFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette)
{
    // The stroke is 2 wide and centred on the path, so the ring reaches 1 to either side of it.
    // Slight transparency lets the border beneath show through.
    QColor ring = palette.color(QPalette::Highlight);
    ring.setAlphaF(0.8f);
    Kit::strokeOutline(painter, outline, 2.0, ring);
}

// The proxy style takes ownership of the Fusion style created here.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
    setObjectName(u"KitStyle"_s);
}

// ---- Per-control settings ------------------------------------------------------------------

void KitStyle::setTitleColor(QWidget* control, const QColor& color)
{
    if (!control)
        return;
    // Storing an invalid QVariant removes a dynamic property, so an invalid colour puts the
    // control back to having no title colour.
    control->setProperty(kTitleColorProperty, color.isValid() ? QVariant(color) : QVariant());
    control->update();
}

QColor KitStyle::titleColor(const QWidget* control)
{
    // A missing property converts to an invalid QColor, which the title recipe reads as white; a
    // null control gives the same.
    return control ? control->property(kTitleColorProperty).value<QColor>() : QColor();
}

void KitStyle::setBezelStyle(QWidget* control, BezelStyle style)
{
    if (!control)
        return;
    control->setProperty(kBezelStyleProperty, int(style));
    control->update();
}

KitStyle::BezelStyle KitStyle::bezelStyle(const QWidget* control)
{
    // A control that was given no style has no property, and toInt() then yields 0, so the
    // enumerator with value 0 acts as the default.
    return control ? BezelStyle(control->property(kBezelStyleProperty).toInt()) : BezelStyle::Rounded;
}

void KitStyle::setHorizontalGradient(QWidget* control, bool horizontal)
{
    if (!control)
        return;
    control->setProperty(kHorizontalGradientProperty, horizontal);
    control->update();
}

bool KitStyle::horizontalGradient(const QWidget* control)
{
    return control && control->property(kHorizontalGradientProperty).toBool();
}

void KitStyle::setImageOnly(QWidget* control, bool imageOnly)
{
    if (!control)
        return;
    control->setProperty(kImageOnlyProperty, imageOnly);
    control->update();
}

bool KitStyle::imageOnly(const QWidget* control)
{
    return control && control->property(kImageOnlyProperty).toBool();
}

QColor KitStyle::baseColor(const QWidget* control)
{
    // A scroller is asked for its own colour. For other controls the search begins at the parent,
    // so a control that is itself a colour source isn't consulted about its own bezel. A null
    // control ends in the grey fallback.
    if (const auto* scroller = qobject_cast<const DWScroller*>(control))
        return scroller->color().toQColor();
    return Kit::ancestorColor(control).toQColor();
}

bool KitStyle::isActiveTextField(const QWidget* control)
{
    // Editing needs both focus and the enabled state. A combo box counts just when it is editable,
    // because otherwise it holds a choice and has no text to edit.
    return control && control->isEnabled() && control->hasFocus()
           && (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control)
               || (qobject_cast<const QComboBox*>(control) && static_cast<const QComboBox*>(control)->isEditable()));
}

// ---- Palette and polish --------------------------------------------------------------------

QPalette KitStyle::standardPalette() const
{
    QPalette palette = baseStyle()->standardPalette();
    const QColor grey = Kit::greyFallback().toQColor();
    // Active and inactive groups get equal colours, so controls don't change when their window
    // loses the focus. The text and base roles stay as Fusion has them, which keeps entry areas
    // and lists outside this scheme.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, grey);
        palette.setColor(group, QPalette::Button, grey);
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, grey);
    palette.setColor(QPalette::Disabled, QPalette::Button, grey);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, white(0.5));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.5));
    return palette;
}

void KitStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        // The colours are set at once as well, because a field that has yet to gain or lose focus
        // would otherwise keep the palette it came with.
        field->installEventFilter(this);
        _updateTextColors(field);
    } else if (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget)) {
        // These pass focus to their field by calling it directly, past any filter: watch them.
        widget->installEventFilter(this);
    }
}

void KitStyle::unpolish(QWidget* widget)
{
    // Covers the same three kinds of widget as polish(), so no filter stays behind when another
    // style takes over.
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool KitStyle::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        // The event may come from the field itself or from the spin box or combo box around it. In
        // the second case the field is its direct child; a combo box that can't be edited has
        // none, and nothing is updated.
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            _updateTextColors(field);
        } else if (auto* control = qobject_cast<QWidget*>(watched)) {
            if (auto* field = control->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                _updateTextColors(field);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::eventFilter(watched, event);
}

void KitStyle::_updateTextColors(QWidget* field) const
{
    // Text being edited is black on white; at rest it is white on the base colour. A field
    // inside a spin box or combo box follows that control.
    QWidget* control = field;
    if (auto* parent = field->parentWidget();
        parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)))
        control = parent;
    // Focus is read from the outer control, since a spin box or combo box receives it on behalf of
    // its field. The enabled state comes from the field.
    const bool active = control->hasFocus() && field->isEnabled();
    QPalette palette = field->palette();
    const QColor text = active ? QColor(Qt::black) : Kit::titleColor(titleColor(control), 1.0);
    // Setting a palette triggers change events and a repaint, so a field that already has the
    // right colour in both groups is left alone. The disabled group isn't touched here.
    if (palette.color(QPalette::Active, QPalette::Text) == text && palette.color(QPalette::Inactive, QPalette::Text) == text)
        return;
    palette.setColor(QPalette::Active, QPalette::Text, text);
    palette.setColor(QPalette::Inactive, QPalette::Text, text);
    field->setPalette(palette);
}

// ---- Metrics -------------------------------------------------------------------------------

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollerWidth;
    // The shortest knob is twice as long as the bar is wide. The geometry code reads this value
    // back as its lower limit and relaxes it when the slot itself is shorter.
    case PM_ScrollBarSliderMin:
        return 2 * kScrollerWidth;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicatorSize;
    case PM_SliderLength:
    case PM_SliderControlThickness:
        return kSliderKnob;
    // The extra 4 leaves 2 on each side of the knob, across the track.
    case PM_SliderThickness:
        return kSliderKnob + 4;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    switch (hint) {
    // Zero keeps scroll bars in permanent view with room of their own, instead of letting them
    // overlay the content and fade.
    case SH_ScrollBar_Transient:
        return 0;
    case SH_ScrollBar_ContextMenu:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// ---- Primitives and controls ---------------------------------------------------------------

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
        _drawCheckBox(*painter, *option, widget, false);
        return;
    case PE_IndicatorRadioButton:
        _drawCheckBox(*painter, *option, widget, true);
        return;
    case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // Fields inside spin boxes and combo boxes have no frame: the control paints around them.
        if (frame && frame->lineWidth <= 0)
            return;
        _drawTextField(*painter, *option, widget);
        return;
    }
    // Nothing to draw: the panel element above already strokes the field's outline, and a frame
    // from Fusion would double it.
    case PE_FrameLineEdit:
        return;
    case PE_PanelButtonTool:
    case PE_PanelButtonCommand:
        // Tool buttons and anything else drawn as a command button wear the push button's bezel.
        _drawPushButtonBevel(*painter, *option, widget);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const
{
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case CE_PushButtonBevel:
        _drawPushButtonBevel(*painter, *option, widget);
        return;
    case CE_PushButtonLabel: {
        // The caller's option is const, so the changed palette goes into a copy and Fusion lays
        // out the text and icon from that.
        auto copy = *qstyleoption_cast<const QStyleOptionButton*>(option);
        copy.palette = titlePalette(option->palette, widget, enabled, titleThreshold(widget));
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_ToolButtonLabel: {
        auto copy = *qstyleoption_cast<const QStyleOptionToolButton*>(option);
        copy.palette = titlePalette(option->palette, widget, enabled, titleThreshold(widget));
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_CheckBoxLabel:
    case CE_RadioButtonLabel: {
        // Check boxes and radio buttons use threshold 1.0 whatever their bezel style, so a
        // translucent title colour turns their label black at that alpha.
        auto copy = *qstyleoption_cast<const QStyleOptionButton*>(option);
        copy.palette = titlePalette(option->palette, widget, enabled, 1.0);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_ComboBoxLabel: {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (!combo)
            break;
        // The title is dropped just when there is an icon to show in its place; an item without
        // one keeps its text, so the control doesn't end up blank.
        auto copy = *combo;
        // An image-only pop-up shows its item's picture and no title.
        if (imageOnly(widget) && !combo->currentIcon.isNull())
            copy.currentText.clear();
        // While the text is being edited it stands on white, where the recipe's white title would
        // be unreadable, so the option's own palette is kept.
        const bool active = isActiveTextField(widget);
        copy.palette = active ? option->palette : titlePalette(option->palette, widget, enabled, 1.0);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        // Fusion draws a submenu's arrow in the window-text colour, which the application's
        // palette makes white: on the light menu the arrow would vanish. It takes the items'
        // text colour instead (a highlighted item still gets its highlighted-text colour).
        auto copy = *item;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            copy.palette.setColor(group, QPalette::WindowText, item->palette.color(group, QPalette::Text));
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_Splitter:
        DWSplitView::drawGrip(*painter, QRectF(option->rect),
                              (option->state & State_Horizontal) ? Qt::Horizontal : Qt::Vertical);
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem)
        return result;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || item->text.isEmpty())
        return result;
    // The menu measures a title in its own font, but Fusion draws it in that font re-sized by
    // points, which can come out larger; the title is then cut short in the middle. The item is
    // widened by the difference so the whole title shows.
    const QString title = item->text.section(u'\t', 0, 0);
    QFont drawn = item->font;
    drawn.setPointSizeF(QFontInfo(item->font).pointSizeF());
    // Measures just the part before the tab, since the shortcut follows it. A difference of 3.2
    // widens the item by 4, because rounding down could still cut the title; a negative one leaves
    // Fusion's size.
    const qreal extra = QFontMetricsF(drawn, widget).horizontalAdvance(title)
        - QFontMetricsF(item->font, widget).horizontalAdvance(title);
    if (extra > 0)
        result.rwidth() += int(std::ceil(extra));
    return result;
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const
{
    switch (control) {
    case CC_ScrollBar:
        // An option of another type falls through to Fusion, as the scroller painting needs the
        // range and position that a slider option carries.
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            drawScroller(*painter, *slider, baseColor(widget), *this, widget);
            return;
        }
        break;
    case CC_ComboBox:
        _drawComboBox(*painter, *option, widget);
        return;
    case CC_SpinBox:
        _drawSpinBox(*painter, *option, widget);
        return;
    case CC_Slider:
        _drawSlider(*painter, *option, widget);
        return;
    case CC_Dial:
        _drawDial(*painter, *option, widget);
        return;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// ---- Geometry ------------------------------------------------------------------------------

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                               const QWidget* widget) const
{
    const QRect r = option->rect;
    switch (control) {
    case CC_ScrollBar: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!slider)
            break;
        const bool horizontal = slider->orientation == Qt::Horizontal;
        const int length = horizontal ? r.width() : r.height();
        const int w = kScrollerWidth;
        // Both arrows sit together at the end; the slot takes the rest.
        const int slotLength = std::max(0, length - 2 * w);
        // Turns a start and extent along the bar into a rectangle for either orientation, so the
        // parts below are worked out once. Negative extents become 0, which yields an empty part
        // on very short bars.
        const auto along = [&](int start, int extent) {
            extent = std::max(0, extent);
            return horizontal ? QRect(r.x() + start, r.y(), extent, r.height())
                              : QRect(r.x(), r.y() + start, r.width(), extent);
        };
        const int range = slider->maximum - slider->minimum;
        // With no range to scroll, the knob takes the whole slot and both page areas are empty.
        int knobLength = slotLength;
        if (range > 0) {
            // The knob's share of the slot is page / (range + page). For a slot of 200, range 300
            // and page 100 give 50. Range 9900 gives 2, which is raised to the minimum. The 64-bit
            // product keeps large documents from overflowing, and a page of 0 counts as 1.
            const qint64 page = std::max(slider->pageStep, 1);
            knobLength = int(qint64(slotLength) * page / (qint64(range) + page));
            knobLength = std::clamp(knobLength, std::min(pixelMetric(PM_ScrollBarSliderMin, option, widget), slotLength),
                                    slotLength);
        }
        // The travel is the slot less the knob, so at the maximum the knob ends flush with the
        // slot. An upside-down bar counts from the other end.
        const int knobStart = range > 0 ? sliderPositionFromValue(slider->minimum, slider->maximum,
                                                                  slider->sliderPosition, slotLength - knobLength,
                                                                  slider->upsideDown)
                                        : 0;
        switch (subControl) {
        case SC_ScrollBarSubLine:
            // On a bar too short for both arrows the end arrow keeps its size and this one takes
            // the rest. With w of 15 and a length of 20, this arrow gets 0 to 5 and the other 5 to
            // 20.
            return along(std::max(0, length - 2 * w), std::min(w, length - std::min(w, length)));
        case SC_ScrollBarAddLine:
            return along(std::max(0, length - w), std::min(w, length));
        case SC_ScrollBarGroove:
            return along(0, slotLength);
        case SC_ScrollBarSlider:
            return along(knobStart, knobLength);
        case SC_ScrollBarSubPage:
            return along(0, knobStart);
        case SC_ScrollBarAddPage:
            // Whatever the knob and the first page area leave over, so the three parts cover the
            // slot without a gap or an overlap.
            return along(knobStart + knobLength, slotLength - knobStart - knobLength);
        case SC_ScrollBarFirst:
        case SC_ScrollBarLast:
            // Empty rectangles keep Fusion from supplying areas for jumps to either end, which
            // this scroller doesn't have.
            return {};
        default:
            break;
        }
        break;
    }
    case CC_Slider: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!slider)
            break;
        const bool horizontal = slider->orientation == Qt::Horizontal;
        if (subControl == SC_SliderGroove)
            return r;
        if (subControl == SC_SliderHandle) {
            const int k = kSliderKnob;
            // The knob's own size is taken off the travel so that it stays inside the control at
            // both ends. A 112-wide slider with a 12 knob has 100 to travel, and the middle value
            // puts the knob at x 50.
            const int span = std::max(0, (horizontal ? r.width() : r.height()) - k);
            const int position = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                                         span, slider->upsideDown);
            // QRect::center() rounds down for even sizes, which the added 1 makes up for: in a
            // height of 16 a 12 knob starts at 2 and leaves 2 below.
            return horizontal ? QRect(r.x() + position, r.center().y() - k / 2 + 1, k, k)
                              : QRect(r.center().x() - k / 2 + 1, r.y() + position, k, k);
        }
        break;
    }
    case CC_ComboBox:
    case CC_SpinBox: {
        // The arrow area: the last 20 pt inside the outline.
        const int a = kArrowAreaWidth + 1;
        // QRect::right() is the last pixel inside, hence the + 1. For a control 100 wide with an
        // arrow width of 20, the arrows take columns 79 to 99 and the field columns 4 to 77, so
        // text stays clear of the divider.
        const QRect arrows(r.right() - a + 1, r.y(), a, r.height());
        const QRect field = r.adjusted(4, 1, -a - 1, -1);
        if (control == CC_ComboBox) {
            switch (subControl) {
            case SC_ComboBoxArrow:
                return arrows;
            case SC_ComboBoxEditField:
                return field;
            case SC_ComboBoxFrame:
                return r;
            default:
                break;
            }
        } else {
            // The lower button takes the odd pixel: a height of 23 splits into 11 and 12, so no
            // row between them misses the mouse.
            const int upper = arrows.height() / 2;
            switch (subControl) {
            case SC_SpinBoxUp:
                return QRect(arrows.x(), arrows.y(), arrows.width(), upper);
            case SC_SpinBoxDown:
                return QRect(arrows.x(), arrows.y() + upper, arrows.width(), arrows.height() - upper);
            case SC_SpinBoxEditField:
                return field;
            case SC_SpinBoxFrame:
                return r;
            default:
                break;
            }
        }
        break;
    }
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

// ---- Drawing -------------------------------------------------------------------------------

void KitStyle::_drawPushButtonBevel(QPainter& painter, const QStyleOption& option, const QWidget* widget) const
{
    // Null for tool buttons, which come with another option type; the menu arrow at the end is
    // then skipped.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    const QRectF frame(option.rect);
    // The same inset that roundedOutline() applies, so the radius is half the height of the real
    // outline. A 22-high button gets 10.5, which makes its ends full half circles; the textured
    // square style has a fixed 3.
    const QRectF inset = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bezelStyle(widget) == BezelStyle::TexturedSquare ? 3.0 : Kit::buttonRadius(inset);
    const QPainterPath outline = Kit::roundedOutline(frame, radius);
    const bool horizontal = horizontalGradient(widget);
    Kit::BezelState state;
    state.enabled = option.state & State_Enabled;
    state.pressed = option.state & State_Sunken;
    state.on = option.state & State_On;
    Kit::paintBezel(painter, outline, baseColor(widget),
                    horizontal ? KitGradients::buttonHorizontalBezel() : KitGradients::buttonBezel(), horizontal ? 0 : 90,
                    state);
    if (button && (button->features & QStyleOptionButton::HasMenu)) {
        const int size = pixelMetric(PM_MenuButtonIndicator, &option, widget);
        QStyleOption arrow = option;
        // Placed from the right edge with a small gap: on a button whose last column is 99, a size
        // of 12 starts the arrow at column 83.
        arrow.rect = QRect(option.rect.right() - size - 4, option.rect.center().y() - size / 2, size, size);
        arrow.palette.setColor(QPalette::ButtonText, Qt::white);
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, &painter, widget);
    }
}

void KitStyle::_drawCheckBox(QPainter& painter, const QStyleOption& option, const QWidget* widget, bool radio) const
{
    // An indicator of 18 by 18 leaves a box of 12 by 12. The half-pixel shift centres the thin
    // stroke on pixels instead of on the line between two of them.
    const QRectF box = QRectF(option.rect).adjusted(3, 3, -3, -3).translated(0.5, 0.5);
    if (!(box.width() > 0) || !(box.height() > 0))
        return;
    QPainterPath outline;
    if (radio)
        outline.addEllipse(box);
    else
        outline.addRoundedRect(box, 2, 2);
    const bool horizontal = horizontalGradient(widget);
    Kit::fillVeil(painter, outline, baseColor(widget));
    Kit::drawGradient(painter, outline, KitGradients::buttonCheck(), horizontal ? 0 : 90);
    Kit::strokeOutline(painter, outline, 0.5);
    // The mixed state is drawn with the same mark as the on state.
    if (option.state & (State_On | State_NoChange)) {
        const QRectF inner = box.adjusted(2, 2, -2, -2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (radio) {
            // A quarter is taken off each side, so the dot is half as wide as the inner square: 4
            // for an inner width of 8.
            const QRectF dot = inner.adjusted(inner.width() / 4, inner.height() / 4, -inner.width() / 4, -inner.height() / 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(dot);
        } else {
            QPen pen(Qt::white, 2);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            // The stroke runs from the left at half height, down to a low point at 30 percent of
            // the width, then up to the top right. In an inner square of 8 these are (0, 4), (2.4,
            // 6) and (8, 0); the 2 kept free at the bottom leaves room for the thick pen.
            const QPointF tick[] = {QPointF(inner.x(), box.y() + box.height() / 2),
                                    QPointF(inner.x() + 0.3 * inner.width(), inner.y() + inner.height() - 2),
                                    QPointF(inner.x() + inner.width(), inner.y())};
            painter.drawPolyline(tick, 3);
        }
        painter.restore();
    }
    // Both veils come after the mark, so it fades or darkens together with the box. They are
    // tested separately and can add up.
    if (!(option.state & State_Enabled))
        Kit::fillVeil(painter, outline, white(0.1));
    if (option.state & State_Sunken)
        Kit::fillVeil(painter, outline, black(0.2));
}

void KitStyle::_drawTextField(QPainter& painter, const QStyleOption& option, const QWidget* widget) const
{
    const QRectF frame(option.rect);
    const QPainterPath outline = Kit::roundedOutline(frame, 2);
    // Without a widget there is no focus widget or type to query, so the option's focus flag
    // decides.
    const bool active = widget ? isActiveTextField(widget) : bool(option.state & State_HasFocus);
    // A field being edited is plain white without the gradient, matching the black text that
    // _updateTextColors() gives it at the same moment.
    Kit::fillVeil(painter, outline, active ? QColor(Qt::white) : baseColor(widget));
    if (!active)
        Kit::drawGradient(painter, outline, KitGradients::textFieldBackground(), 90);
    Kit::strokeOutline(painter, outline);
    if (!(option.state & State_Enabled))
        Kit::fillVeil(painter, outline, white(0.1));
    if (option.state & State_HasFocus)
        drawKitFocusRing(painter, Kit::roundedOutline(QRectF(frame.x(), frame.y(), frame.width(), frame.height() - 2), 2),
                         option.palette);
}

void KitStyle::drawControlArrows(QPainter& painter, const QRectF& area)
{
    QRectF a = area.adjusted(3.5, 3.5, -3.5, -3.5);
    // Caps the pair at 20 high and centres it, so on a tall control the arrows stay together and
    // don't stretch. An area 47 high leaves 40 after the inset, then 10 goes from each end.
    if (a.height() > 20) {
        const qreal d = (a.height() - 20) / 2;
        a.adjust(0, d, 0, -d);
    }
    if (!(a.width() > 0) || !(a.height() > 0))
        return;
    // Each triangle has half the height with a margin of its own. An area of 20 by 21 leaves 13 by
    // 14, so either triangle is 7 wide and 5 high, with 2 between them.
    const QRectF up = QRectF(a.x(), a.y(), a.width(), a.height() / 2).adjusted(3, 1, -3, -1);
    const QRectF down = QRectF(a.x(), a.y() + a.height() / 2, a.width(), a.height() / 2).adjusted(3, 1, -3, -1);
    QPainterPath arrows;
    if (up.width() > 0 && up.height() > 0) {
        arrows.moveTo(up.left(), up.bottom());
        arrows.lineTo(up.right(), up.bottom());
        arrows.lineTo(up.center().x(), up.top());
        arrows.closeSubpath();
    }
    if (down.width() > 0 && down.height() > 0) {
        arrows.moveTo(down.left(), down.top());
        arrows.lineTo(down.right(), down.top());
        arrows.lineTo(down.center().x(), down.bottom());
        arrows.closeSubpath();
    }
    Kit::fillVeil(painter, arrows, Qt::white);
}

void KitStyle::_drawComboBox(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const
{
    const QRectF frame(option.rect);
    const QRectF inset = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = Kit::roundedOutline(frame, Kit::buttonRadius(inset));
    if (outline.isEmpty())
        return;
    Kit::fillVeil(painter, outline, baseColor(widget));
    const QRectF arrowArea(inset.right() - kArrowAreaWidth, inset.y(), kArrowAreaWidth, inset.height());
    painter.save();
    // The arrow area has square corners; without the clip they would stick out past the rounded
    // end of the outline.
    painter.setClipPath(outline);
    painter.fillRect(arrowArea, arrowAreaColor());
    painter.restore();
    drawControlArrows(painter, arrowArea);
    // Laid on after the arrow area and its arrows, so a single sweep of light shades the whole
    // control and the two parts read as one surface.
    Kit::drawGradient(painter, outline, KitGradients::popUpBezel(), 90);
    Kit::strokeOutline(painter, outline);
    if (!(option.state & State_Enabled))
        Kit::fillVeil(painter, outline, white(0.1));
    if (option.state & (State_Sunken | State_On))
        Kit::fillVeil(painter, outline, black(0.2));
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(&option);
    // An editable combo box gets no ring here; with focus it is the text in its field that is
    // being edited.
    if ((option.state & State_HasFocus) && !(combo && combo->editable))
        drawKitFocusRing(painter, outline, option.palette);
}

void KitStyle::_drawSpinBox(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const
{
    // Paints the whole control as a text field first, then covers its right end with the arrow
    // area. The later steps depend on that order.
    _drawTextField(painter, option, widget);
    const QRectF frame(option.rect);
    const QPainterPath outline = Kit::roundedOutline(frame, 2);
    if (outline.isEmpty())
        return;
    const QRectF inset = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF arrowArea(inset.right() - kArrowAreaWidth, inset.y(), kArrowAreaWidth, inset.height());
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(arrowArea, arrowAreaColor());
    if (option.state & State_Sunken) {
        // Darkens the half being pressed. The rectangle comes from the same function as the hit
        // testing, so the shade falls on what was clicked, and the clip still in force keeps it
        // within the outline.
        for (SubControl part : {SC_SpinBoxUp, SC_SpinBoxDown}) {
            if (option.activeSubControls & part)
                painter.fillRect(subControlRect(CC_SpinBox, &option, part, widget), black(0.2));
        }
    }
    painter.restore();
    drawControlArrows(painter, arrowArea);
    // The arrow area has covered the inner half of the first stroke along the right end, so the
    // outline is drawn again on top.
    Kit::strokeOutline(painter, outline);
    if (!(option.state & State_Enabled))
        Kit::fillVeil(painter, outline, white(0.1));
}

void KitStyle::_drawSlider(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(&option);
    if (!slider)
        return;
    const bool vertical = slider->orientation == Qt::Vertical;
    const QRectF groove(subControlRect(CC_Slider, &option, SC_SliderGroove, widget));
    const QRectF handle(subControlRect(CC_Slider, &option, SC_SliderHandle, widget));
    const QColor base = baseColor(widget);
    // The bar is laid through the knob's centre instead of the control's, so the two stay aligned
    // when rounding moves the knob by a pixel.
    const QPointF centre = handle.center();
    // The bar: 4 pt across, as long as the track.
    const QRectF bar = vertical ? QRectF(centre.x() - kSliderBar / 2.0, groove.y(), kSliderBar, groove.height())
                                : QRectF(groove.x(), centre.y() - kSliderBar / 2.0, groove.width(), kSliderBar);
    QPainterPath barPath;
    if (bar.width() > 0 && bar.height() > 0)
        barPath.addRoundedRect(bar, 2, 2);
    Kit::fillVeil(painter, barPath, base);
    // The bar's gradient runs against the knob's, with the light end at the bottom or right, which
    // makes the bar look sunken and the knob raised.
    Kit::drawGradient(painter, barPath, KitGradients::sliderBar(), vertical ? 180 : -90);
    // The knob: a 12-pt disc with a 5-pt dot in its middle.
    QPainterPath knob;
    knob.addEllipse(centre, kSliderKnob / 2.0, kSliderKnob / 2.0);
    Kit::fillVeil(painter, knob, base);
    Kit::drawGradient(painter, knob, KitGradients::sliderKnob(), vertical ? 0 : 90);
    Kit::strokeOutline(painter, knob);
    QPainterPath dot;
    dot.addEllipse(centre, 2.5, 2.5);
    // Uses the knob's own table in the opposite direction, so the dot reads as a dent in it.
    Kit::drawGradient(painter, dot, KitGradients::sliderKnob(), vertical ? 180 : -90);
    if (!(option.state & State_Enabled))
        Kit::fillVeil(painter, dot, white(0.3));
    if (option.state & State_HasFocus) {
        QPainterPath ring;
        // With a knob radius of 6 the ring's radius is 7.5, and its 2-wide stroke covers 6.5 to
        // 8.5, just outside the knob's black border.
        ring.addEllipse(centre, kSliderKnob / 2.0 + 1.5, kSliderKnob / 2.0 + 1.5);
        drawKitFocusRing(painter, ring, option.palette);
    }
}

void KitStyle::_drawDial(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(&option);
    if (!slider)
        return;
    const QRectF r = QRectF(option.rect).adjusted(3, 3, -3, -3);
    const qreal s = std::min(r.width(), r.height());
    if (!(s > 0))
        return;
    // The dial is a square at the top left of the available area; in a wider or taller rectangle
    // the rest stays empty.
    const QRectF dial(r.x(), r.y(), s, s);
    QPainterPath face;
    face.addEllipse(dial);
    const bool enabled = option.state & State_Enabled;
    const QColor base = baseColor(widget);
    const QRect frame = option.rect;
    // The face is cached because turning the dial doesn't alter it. It depends on the size, the
    // base colour and the enabled state; the indicator moves with the value and is painted
    // directly afterwards.
    Kit::drawCached(painter, frame.topLeft(), frame.size(),
                    QStringLiteral("dial|%1|%2").arg(Kit::colorKey(base)).arg(enabled), [&](QPainter& p) {
                        // The shapes are in the widget's coordinates while the cached picture
                        // starts at 0, 0, so the offset has to be taken off again.
                        p.translate(-frame.topLeft());
                        Kit::fillVeil(p, face, base);
                        // Lit from half a diameter below the dial: a dark face, a light rim on top.
                        const QPointF light(dial.center().x(), dial.center().y() + s);
                        // The gradient must reach the furthest corner. For a dial of side s the
                        // top corners are about 1.58 s from the light, the dial's lowest point is
                        // 0.5 s away and its highest 1.5 s. The face thus spans locations of about
                        // 0.32 to 0.95, and the light stop at 0.9 shows just along the top.
                        qreal reach = 0;
                        for (const QPointF& corner : {dial.topLeft(), dial.topRight(), dial.bottomLeft(), dial.bottomRight()})
                            reach = std::max(reach, std::hypot(corner.x() - light.x(), corner.y() - light.y()));
                        QRadialGradient faceGradient(light, reach);
                        faceGradient.setStops(KitGradients::sliderKnobFace());
                        p.setRenderHint(QPainter::Antialiasing);
                        p.fillPath(face, faceGradient);
                        Kit::strokeOutline(p, face);
                        if (!enabled)
                            Kit::fillVeil(p, face, white(0.1));
                    });
    // The indicator: the minimum at the top, the value running clockwise.
    const int range = slider->maximum - slider->minimum;
    // For a range of 0 to 100, the value 25 turns the mark by 90°, to the right-hand side. The
    // maximum comes to 360° and so lands where the minimum does. An empty range stays at the top
    // instead of dividing by zero.
    const qreal angle = range > 0 ? qreal(slider->sliderPosition - slider->minimum) / range * 360.0 : 0.0;
    // Starts 5 inside the top of the rim, relative to the centre: for a dial of 50 that is (0,
    // -20), which a quarter turn maps to (20, 0).
    const QPointF point = QTransform().rotate(angle).map(QPointF(0, 5 - s / 2)) + dial.center();
    const QRectF spot(point.x() - 3, point.y() - 3, 7, 7);
    QPainterPath outer;
    outer.addEllipse(spot);
    Kit::fillVeil(painter, outer, white(0.2));
    QPainterPath inner;
    inner.addEllipse(spot.center(), 2, 2);
    Kit::fillVeil(painter, inner, black(0.7));
    if (option.state & State_HasFocus)
        drawKitFocusRing(painter, face, option.palette);
}

// ---- Scroller ------------------------------------------------------------------------------

namespace {

// The slot or the knob: a pill in the part's rectangle, left out when the part is shorter than
// the scroller is wide.
void drawScrollerPill(QPainter& painter, const QRectF& rect, bool horizontal, const QColor& base,
                      const QGradientStops& stops, qreal angle)
{
    const qreal length = horizontal ? rect.width() : rect.height();
    // Tested against the scroller's width because a shorter pill would have no straight part
    // between its round ends.
    if (KitStyle::kScrollerWidth > length || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    painter.save();
    painter.setClipRect(rect);
    const QPainterPath pill = Kit::roundedOutline(rect, KitStyle::kScrollerWidth / 2.0);
    Kit::fillVeil(painter, pill, base);
    Kit::drawGradient(painter, pill, stops, angle);
    Kit::strokeOutline(painter, pill, 0.5);
    painter.restore();
}

void drawScrollerArrow(QPainter& painter, QRectF r, bool increment, bool highlighted, bool horizontal,
                       const QColor& base)
{
    if (!(r.width() > 0) || !(r.height() > 0))
        return;
    painter.save();
    // The frame is painted first and the box then moves half a pixel along the scroller, so a thin
    // dark line is left where this arrow meets the one before it.
    if (increment) {
        frameRect(painter, r, 1, Qt::black);
        r.translate(horizontal ? 0.5 : 0.0, horizontal ? 0.0 : 0.5);
    }
    const QPainterPath box = rectPath(r);
    Kit::fillVeil(painter, box, base);
    Kit::drawGradient(painter, box, KitGradients::scrollerBackground(), horizontal ? 90 : 0);
    if (highlighted) {
        // The pressed arrow darkens a little of what lies before it as well.
        const QRectF dark = horizontal ? QRectF(r.x() - 10, r.y(), r.width() + 10, r.height())
                                       : QRectF(r.x(), r.y() - 10, r.width(), r.height() + 10);
        Kit::fillVeil(painter, rectPath(dark), black(0.5));
    }
    // The triangle is measured back from the far end of its box. With w of 15 the margin is 6,
    // half the base is 4.5 and the depth is about 6.2. The increment arrow has its base 12.2
    // before the end and its tip at 6; the other has its base at 4 and its tip at 10.2, pointing
    // the opposite way.
    const qreal w = KitStyle::kScrollerWidth;
    const qreal a = 0.4 * w;
    const qreal m = (w - a) / 2;
    const qreal t = 2 * m * (std::sqrt(3.0) / 2) * 0.8;
    const qreal e = horizontal ? r.x() + r.width() : r.y() + r.height();
    const qreal c = horizontal ? r.y() + r.height() / 2 : r.x() + r.width() / 2;
    const qreal base_ = increment ? e - a - t : e - a + 2;
    const qreal apex = increment ? e - a : e - a - t + 2;
    // Swaps the two coordinates for a vertical scroller, so the same three points serve both
    // orientations.
    const auto at = [horizontal](qreal along, qreal across) {
        return horizontal ? QPointF(along, across) : QPointF(across, along);
    };
    QPainterPath triangle;
    triangle.moveTo(at(base_, c - m));
    triangle.lineTo(at(apex, c));
    triangle.lineTo(at(base_, c + m));
    triangle.closeSubpath();
    Kit::fillVeil(painter, triangle, Qt::white);
    Kit::strokeOutline(painter, triangle, 0.5);
    painter.restore();
}

} // namespace

void KitStyle::drawScroller(QPainter& painter, const QStyleOptionSlider& option, const QColor& base,
                            const QStyle& style, const QWidget* widget)
{
    const bool horizontal = option.orientation == Qt::Horizontal;
    const QRect bounds = option.rect;
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    const QRectF local(QPointF(0, 0), QSizeF(bounds.size()));
    // Part rectangles are moved to start at the scroller's own corner. The cached pictures then
    // don't depend on where the scroller sits in its widget.
    const auto part = [&](SubControl sc) {
        return QRectF(style.subControlRect(CC_ScrollBar, &option, sc, widget).translated(-bounds.topLeft()));
    };
    const bool pressed = option.state & State_Sunken;
    const bool addHit = pressed && (option.activeSubControls & SC_ScrollBarAddLine);
    const bool subHit = pressed && (option.activeSubControls & SC_ScrollBarSubLine);
    const bool slotHit = pressed && (option.activeSubControls & (SC_ScrollBarAddPage | SC_ScrollBarSubPage));
    // Set for a scroller larger than 1 in both directions; a smaller one gets its background and
    // frame but no arrows, slot or knob.
    const bool parts = local.width() > 1 && local.height() > 1;
    const QString colour = Kit::colorKey(base);
    // Background, arrows and slot change with the size, the colour and the part pressed only.
    Kit::drawCached(painter, bounds.topLeft(), bounds.size(),
                    QStringLiteral("scroller|%1|%2|%3%4%5").arg(horizontal).arg(colour).arg(addHit).arg(subHit).arg(slotHit),
                    [&](QPainter& p) {
                        p.fillRect(local, base);
                        // The background across the scroller.
                        const QPainterPath background = rectPath(local);
                        Kit::fillVeil(p, background, base);
                        Kit::drawGradient(p, background, KitGradients::scrollerBackground(), horizontal ? 90 : 0);
                        Kit::strokeOutline(p, background, 0.5);
                        if (!parts)
                            return;
                        // Arrows and slot follow the background in the same picture, so an
                        // ordinary repaint copies them all in one go. Pressing a part changes the
                        // key and brings up another picture.
                        drawScrollerArrow(p, part(SC_ScrollBarAddLine), true, addHit, horizontal, base);
                        drawScrollerArrow(p, part(SC_ScrollBarSubLine), false, subHit, horizontal, base);
                        drawScrollerPill(p, part(SC_ScrollBarGroove), horizontal, base, KitGradients::scrollerKnobSlot(),
                                         horizontal ? (slotHit ? -90 : 90) : 0);
                    });
    const QRectF knob = part(SC_ScrollBarSlider);
    // The knob is left out when there is nothing to scroll or the control is disabled, so the
    // empty slot shows.
    if (parts && option.maximum > option.minimum && (option.state & State_Enabled) && !knob.isEmpty()) {
        // Kept apart from the background: scrolling moves just the origin, so both pictures are
        // reused. A new page size or range changes the knob's length, and with it the size part of
        // the key.
        Kit::drawCached(painter, bounds.topLeft() + knob.topLeft().toPoint(), knob.size().toSize(),
                        QStringLiteral("scroller-knob|%1|%2").arg(horizontal).arg(colour), [&](QPainter& p) {
                            drawScrollerPill(p, QRectF(QPointF(0, 0), knob.size()), horizontal, base,
                                             KitGradients::scrollerBackground(), horizontal ? 90 : 0);
                        });
    }
    // The frame goes on last so that it lies over the knob as well. It is pushed out by half a
    // pixel, which leaves half of its 1-pixel line inside the picture. No colour is in the key
    // because the line is black for every scroller.
    Kit::drawCached(painter, bounds.topLeft(), bounds.size(), QStringLiteral("scroller-frame"), [&](QPainter& p) {
        frameRect(p, local.adjusted(-0.5, -0.5, 0.5, 0.5), 1, Qt::black);
    });
}
