// The look of the whole application: Fusion's behaviour and metrics with the kit's controls
// painted over it. Push buttons, check boxes, radio buttons, combo boxes, line edits, spin
// boxes, sliders, dials (DWDial turns the way they are drawn), scroll bars and splitter handles
// paint their base colour from the view they sit in (KitColor.h) and the kit's gradients over it (KitGradients.h); focus, keys,
// tracking and accessibility stay Qt's. Set once for the application; tests set it on the
// widgets they render. Main thread only.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QScrollBar;
class QStyleOptionSlider;

class KitStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // The bezel styles the kit distinguishes: recessed buttons keep a title colour down to
    // alpha 0.5 white; textured square ones have 3-pt corners.
    enum class BezelStyle { Rounded, Recessed, TexturedSquare };

    // The width of a scroller across its length, and the arrow length, points.
    static constexpr int kScrollerWidth = 15;
    // The width of the arrow area at the right of pop-up buttons and spin boxes.
    static constexpr int kArrowAreaWidth = 20;
    // The square check boxes and radio buttons are drawn in (the box is 3 pt inside).
    static constexpr int kIndicatorSize = 18;
    // The slider knob's diameter and the bar's thickness.
    static constexpr int kSliderKnob = 12;
    static constexpr int kSliderBar = 4;

    KitStyle();

    // ---- Per-control settings ----

    // The colour the control's title is given; a translucent one makes the title black at its
    // alpha (see Kit::titleColor). Invalid: the usual white title.
    static void setTitleColor(QWidget* control, const QColor& color);
    static QColor titleColor(const QWidget* control);
    static void setBezelStyle(QWidget* control, BezelStyle style);
    static BezelStyle bezelStyle(const QWidget* control);
    // Push buttons and check boxes: the gradient runs left to right instead of top to bottom.
    static void setHorizontalGradient(QWidget* control, bool horizontal);
    static bool horizontalGradient(const QWidget* control);
    // Pop-up buttons: the chosen item's picture without its title.
    static void setImageOnly(QWidget* control, bool imageOnly);
    static bool imageOnly(const QWidget* control);

    // The base colour the control paints in: a scroller's own (green fallback), else the
    // colour of the view around it (grey fallback).
    static QColor baseColor(const QWidget* control);
    // A text field counts as being edited while it has the keyboard focus.
    static bool isActiveTextField(const QWidget* control);

    // ---- QStyle ----

    QPalette standardPalette() const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;

    // ---- The controls' drawing, for the kit's own widgets and for benchmarks ----

    static void drawScroller(QPainter& painter, const QStyleOptionSlider& option, const QColor& base,
                             const QStyle& style, const QWidget* widget);
    // The two arrows of pop-up buttons and spin boxes in the arrow area, white.
    static void drawControlArrows(QPainter& painter, const QRectF& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _drawPushButtonBevel(QPainter& painter, const QStyleOption& option, const QWidget* widget) const;
    void _drawCheckBox(QPainter& painter, const QStyleOption& option, const QWidget* widget, bool radio) const;
    void _drawTextField(QPainter& painter, const QStyleOption& option, const QWidget* widget) const;
    void _drawComboBox(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const;
    void _drawSpinBox(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const;
    void _drawSlider(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const;
    void _drawDial(QPainter& painter, const QStyleOptionComplex& option, const QWidget* widget) const;
    void _updateTextColors(QWidget* field) const;
};

// The focus ring the kit draws around a control with the keyboard focus.
void drawKitFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette);
