/*
 * Builds the contents of the style palettes: a form function makes one top widget and returns it
 * with a list of bindings and any helper objects. A form starts with begin(), gets its rows from a
 * FormBuilder, may hand special controls to a binder through keep(), and ends with finish(), which
 * measures the result. The FormBuilder names a control after its key and notes name, key and
 * options in the bindings; no style value is read or written here. The forms() table pairs
 * fragments with their functions, and registration passes those pairs to PaletteForms.
 */
#include "Palettes/StylePaletteForms.h"

#include "Palettes/DWColorWell.h"
#include "Palettes/DWFontWell.h"
#include "Palettes/DWGradientWell.h"
#include "Palettes/DWXYOffsetView.h"
#include "Palettes/OffsetPadBinders.h"
#include "Palettes/PaletteBinders.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteForms.h"
#include "Palettes/StyleManager.h"
#include "Palettes/StylePaletteController.h"
#include "Palettes/TextFieldWithUnits.h"
#include "Kit/DWDial.h"
#include "Kit/DWGradientPopUpButton.h"
#include "Kit/DWResourceWell.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Compositing.h"
#include "Platform/Runtime/ValueTransformer.h"
#include "Styles/StyleDef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// finish() gives every form this width; only the height depends on the content.
constexpr int kFormWidth = 260;
// A minimum for the label column, shared by a form and its nested pages so that their controls
// start at the same place.
constexpr int kLabelWidth = 64;

// Lengths stored as whole points (the reflection's gap): what the user types is rounded.
class WholePointsTransformer : public ValueTransformer
{
public:
    // Stored values are shown as they are; only the way back rounds.
    QVariant transformedValue(const QVariant& value) const override { return value; }
    QVariant reverseTransformedValue(const QVariant& value) const override
    {
        // lround() takes halves away from zero: 0.1 in is 7.2 points and is stored as 7, while 2.5
        // points become 3. An invalid value stays invalid, so "no value" does not turn into a gap
        // of 0.
        return value.isValid() ? QVariant(int(std::lround(value.toDouble()))) : QVariant();
    }
    bool allowsReverseTransformation() const override { return true; }
};

// As narrow as the column needs, whatever the longest choice.
void narrow(QComboBox* box)
{
    // With this policy the size hint follows the minimum contents length and not the items, so a
    // long translated title cannot widen the form.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
}

// Small fields show a dash, not a sentence, when there is no one value to show.
BindingOptions compact(BindingOptions options)
{
    const QVariant dash(QString(u"–"_s));
    // Only the placeholders are replaced. A scale or transformer set by the caller stays in the
    // copy, which is how the percent field keeps its factor of 100 and the reflection's gap its
    // rounding.
    options.multipleValuesPlaceholder = dash;
    options.noSelectionPlaceholder = dash;
    options.notApplicablePlaceholder = dash;
    return options;
}

// One entry of a pop-up. The title is looked up with LocalizedString() when the entry is added, so
// it is a key for the translation as well as a text.
struct Choice
{
    QString title;
    // Kept as the item's data. It need not equal the item's position, so entries can be reordered
    // as long as each keeps its number.
    int value;
};

// Lays a form out as rows of a label and its control(s), and records the binding of every
// control to its key. Control names are the keys (a second control of a key gets a suffix).
class FormBuilder
{
public:
    // A page of a form (nested) lines up with the form around it.
    FormBuilder(QWidget* target, std::vector<PaletteBindingRow>& rows, bool nested = false)
        : _target(target), _rows(rows), _grid(new QGridLayout(target))
    {
        // A page already lies inside the margins of the outer form; margins of its own would push
        // its labels out of line with the rows above.
        if (nested)
            _grid->setContentsMargins(0, 0, 0, 0);
        else
            _grid->setContentsMargins(16, 4, 8, 6);
        _grid->setHorizontalSpacing(6);
        _grid->setVerticalSpacing(4);
        _grid->setColumnMinimumWidth(0, kLabelWidth);
        // Spare width goes to the controls, never to the labels.
        _grid->setColumnStretch(1, 1);
        // When the widget is taller than its rows need, as a short page beside a taller one can
        // be, the rows stay together at the top instead of spreading out.
        _grid->setAlignment(Qt::AlignTop);
    }

    // The parent for widgets that a form makes itself, such as the Choose and Reset buttons.
    QWidget* target() const { return _target; }

    // A row of the label and a widget spanning the rest.
    void row(const QString& label, QWidget* widget)
    {
        // The count is also the index of the next free row, so calls stack downwards in the order
        // they are made. An empty QGridLayout already counts one row, so the first call uses row 1
        // and row 0 stays empty.
        const int r = _grid->rowCount();
        if (!label.isEmpty()) {
            auto* text = new QLabel(LocalizedString(label), _target);
            text->setBuddy(widget);
            _grid->addWidget(text, r, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Without a label the widget starts in column 0 and spans both columns; with one it takes
        // column 1 alone.
        _grid->addWidget(widget, r, label.isEmpty() ? 0 : 1, 1, label.isEmpty() ? 2 : 1);
    }
    // Several controls side by side in one row.
    QWidget* line(std::initializer_list<QWidget*> widgets, bool stretch = true)
    {
        // The grid gets one widget per row, so several controls need a holder. It is also used for
        // a single control of fixed size, to keep it at the left of the cell.
        auto* holder = new QWidget(_target);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        for (QWidget* widget : widgets) {
            // The controls were created as children of the target. Moving them into the holder
            // leaves their object names alone, so the binding rows still fit them.
            widget->setParent(holder);
            layout->addWidget(widget);
        }
        // The stretch at the end takes the spare width. percent() turns it off so that its slider
        // grows instead.
        if (stretch)
            layout->addStretch(1);
        return holder;
    }

    // Makes the control and records its binding but does not lay it out: the caller still has to
    // put it in a row, directly or through line().
    template <class T>
    T* control(const QString& key, const QString& binding = u"value"_s, const BindingOptions& options = {})
    {
        auto* widget = new T(_target);
        bind(widget, key, binding, options);
        return widget;
    }
    // Gives the widget a unique object name and appends a row with that name. Nothing is connected
    // yet, so limits, items and ranges may still be set afterwards.
    void bind(QWidget* widget, const QString& key, const QString& binding = u"value"_s,
              const BindingOptions& options = {})
    {
        // The rows are the whole form's (its pages' too): names stay unique across them.
        const auto taken = [this](const QString& name) {
            return std::any_of(_rows.begin(), _rows.end(), [&](const PaletteBindingRow& row) { return row.control == name; });
        };
        QString name = key;
        // The first control of a key is named after the key itself, the next ones "key#2", "key#3"
        // and so on. The fill colour, for example, is on three pages: the plain colour gets the
        // bare key, the colourised picture "#2" and the tinted picture "#3". Reordering the pages
        // therefore changes the names.
        for (int n = 2; taken(name); ++n)
            name = u"%1#%2"_s.arg(key).arg(n);
        widget->setObjectName(name);
        // The row holds the control's name and not a pointer, so the object name must not change
        // after this. The third field is the plain key without the suffix, which lets several
        // controls share one value.
        _rows.push_back({name, binding, key, options});
    }

    QCheckBox* check(const QString& key, const QString& title)
    {
        // The title belongs to the box itself, so the row gets no label and the box spans both
        // columns.
        auto* box = control<QCheckBox>(key);
        box->setText(LocalizedString(title));
        row(QString(), box);
        return box;
    }
    DWColorWell* color(const QString& key, const QString& label)
    {
        auto* well = control<DWColorWell>(key);
        well->setFixedSize(44, 22);
        row(label, line({well}));
        return well;
    }
    // A length in the user's unit, with limits in points.
    TextFieldWithUnits* length(const QString& key, const QString& label, double minimum, double maximum,
                               const BindingOptions& options = {})
    {
        // compact() puts dashes in place of the longer placeholders, which would not fit the 80
        // pixels of the field.
        auto* field = control<TextFieldWithUnits>(key, u"value"_s, compact(options));
        // The limits are given in points whatever unit the user has chosen, so they stay put when
        // the preference changes.
        field->formatter().setMinimumInPoints(minimum);
        field->formatter().setMaximumInPoints(maximum);
        field->setFixedWidth(80);
        row(label, line({field}));
        return field;
    }
    // A fraction shown in percent: a slider and a field.
    QSlider* percent(const QString& key, const QString& label, int minimum = 0, int maximum = 100)
    {
        // The minimum and maximum are percentages, not fractions: with a scale of 100 a stored
        // 0.25 stands at 25, and a range of 25 to 400 allows stored values from 0.25 to 4.
        BindingOptions scaled;
        scaled.scale = 100;
        auto* slider = control<QSlider>(key, u"value"_s, scaled);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(minimum, maximum);
        // A second control of the same key, so bind() adds a suffix to its name. It must have the
        // slider's scale and range, or the two would disagree about one value.
        auto* field = control<QSpinBox>(key, u"value"_s, compact(scaled));
        field->setRange(minimum, maximum);
        field->setSuffix(u" %"_s);
        field->setFixedWidth(64);
        row(label, line({slider, field}, false));
        return slider;
    }
    QSpinBox* integer(const QString& key, const QString& label, int minimum, int maximum)
    {
        // No scale here: the number in the box is the stored number. Only the dashes are added to
        // the default options.
        auto* box = control<QSpinBox>(key, u"value"_s, compact({}));
        box->setRange(minimum, maximum);
        box->setFixedWidth(64);
        row(label, line({box}));
        return box;
    }
    QComboBox* choice(const QString& key, const QString& label, const std::vector<Choice>& choices)
    {
        auto* box = control<QComboBox>(key);
        narrow(box);
        // The number travels as item data beside the translated title, so the language does not
        // affect what an entry stands for.
        for (const Choice& c : choices)
            box->addItem(LocalizedString(c.title), c.value);
        row(label, box);
        return box;
    }
    DWResourceWell* well(const QString& key, const QString& label)
    {
        // Made without control(), so no binding row is recorded and the name is not checked for
        // duplicates. The caller passes the returned well to a binder instead.
        auto* well = new DWResourceWell(_target);
        well->setObjectName(key);
        well->setFixedSize(48, 48);
        row(label, line({well}));
        return well;
    }

private:
    QWidget* _target;
    // Refers to the bindings inside the form's PaletteFormObjects, shared by the outer builder and
    // those of its pages. The builder must not be used once the objects have been moved into
    // finish().
    std::vector<PaletteBindingRow>& _rows;
    QGridLayout* _grid;
};

// A form's widget, sized to its content at the palettes' width.
PaletteFormObjects begin()
{
    PaletteFormObjects objects;
    // The view has no parent yet, so it belongs to whoever receives the objects. The other widgets
    // of a form are its descendants and go with it.
    objects.paletteView = new QWidget;
    objects.paletteView->setObjectName(u"paletteView"_s);
    return objects;
}

// Call it last, after the rows are laid out and the binder exists. The view must have a layout,
// which the FormBuilder's constructor installs.
PaletteFormObjects finish(PaletteFormObjects objects)
{
    QWidget* view = objects.paletteView;
    // Brings the layout up to date first, so that the size hint below counts the rows just added.
    view->layout()->activate();
    view->resize(kFormWidth, view->sizeHint().height());
    return objects;
}

// The form keeps its binder for as long as the palette lives.
template <class Binder>
Binder* keep(PaletteFormObjects& objects, Binder* binder, const QString& name)
{
    binder->setObjectName(name);
    // Returns the binder under its own type, so that a form can still connect buttons to it after
    // handing it over.
    objects.otherObjects.push_back(binder);
    return binder;
}

// A page of a type's stack, with a form of its own.
QWidget* page(QStackedWidget* stack, const QString& name)
{
    // Being a child of the stack gives the page an owner but not a place in the stack. The pages
    // reach the binder through its outlets.
    auto* page = new QWidget(stack);
    page->setObjectName(name);
    return page;
}

// Shared by the three picture pages, so that the same number means the same placement on each. The
// list is built on the first call and returned by reference.
const std::vector<Choice>& placements()
{
    static const std::vector<Choice> choices{
        {u"Fit"_s, 0}, {u"Fill"_s, 1}, {u"Stretch"_s, 2}, {u"Centre"_s, 3}, {u"Tile"_s, 4},
    };
    return choices;
}

// The picture of a fill page, with the button that chooses one.
FillImageView* pictureRow(FormBuilder& form, QPushButton** chooser)
{
    // Runs once per picture page, so the picture of the second page is named with "#2" and that of
    // the third with "#3".
    auto* view = form.control<FillImageView>(StyleFillImageID);
    view->setFixedSize(56, 56);
    view->setToolTip(LocalizedString(u"FillPictureToolTip"_s));
    // The button is handed back unconnected, because the binder that handles the click does not
    // exist yet.
    auto* button = new QPushButton(LocalizedString(u"Choose…"_s), form.target());
    button->setObjectName(u"chooseImageButton"_s);
    form.row(u"Picture"_s, form.line({view, button}));
    *chooser = button;
    return view;
}

// ---- Fill ----

PaletteFormObjects fillForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    // The pages below are made in the order of these numbers, from colour (0) to tinted picture
    // (4); keep both in step.
    form.choice(StyleFillType, u"Fill with"_s,
                {{u"Colour"_s, 0}, {u"Gradient"_s, 1}, {u"Picture"_s, 2}, {u"Colourised picture"_s, 3},
                 {u"Tinted picture"_s, 4}});
    // The stack is bound to the same key as the pop-up above, under the name with "#2", so both
    // follow one value.
    auto* stack = form.control<QStackedWidget>(StyleFillType);
    form.row(QString(), stack);

    FillPaletteBinder::Outlets outlets;
    outlets.fillTypeTab = stack;
    // Holds the buttons until the binder has been made and they can be connected.
    std::vector<QPushButton*> choosers;
    {
        outlets.colorView = page(stack, u"colorView"_s);
        FormBuilder colour(outlets.colorView, objects.bindings, true);
        colour.color(StyleFillColor, u"Colour"_s);
    }
    {
        outlets.gradientView = page(stack, u"gradientView"_s);
        FormBuilder gradient(outlets.gradientView, objects.bindings, true);
        // Made directly, without a binding row; the binder receives it through the outlets.
        outlets.gradientWell = new DWGradientWell(outlets.gradientView);
        outlets.gradientWell->setObjectName(StyleFillGradient);
        outlets.gradientWell->setFixedSize(64, 32);
        outlets.gradientWell->setToolTip(LocalizedString(u"GradientWellToolTip"_s));
        gradient.row(u"Gradient"_s, gradient.line({outlets.gradientWell}));
    }
    // The plain picture has neither extra row, the colourised one has a tint, and the tinted one
    // has a tint and a strength. Each call also adds a picture view to the outlets and a button to
    // the choosers.
    const auto picturePage = [&](const QString& name, bool tint, bool strength) {
        QWidget* view = page(stack, name);
        FormBuilder picture(view, objects.bindings, true);
        QPushButton* chooser = nullptr;
        outlets.imageViews.push_back(pictureRow(picture, &chooser));
        choosers.push_back(chooser);
        picture.choice(StyleFillImageMode, u"Placement"_s, placements());
        if (tint)
            picture.color(StyleFillColor, u"Tint"_s);
        if (strength)
            picture.percent(StyleFillImageTintOpacity, u"Strength"_s);
        return view;
    };
    outlets.imageView = picturePage(u"imageView"_s, false, false);
    outlets.colorizedImageView = picturePage(u"colorizedImageView"_s, true, false);
    outlets.tintedImageView = picturePage(u"tintedImageView"_s, true, true);

    // Comes after the pages, because the constructor takes the outlets and they must be filled by
    // then.
    auto* binder = keep(objects, new FillPaletteBinder(&owner, outlets), u"fillPaletteBinder"_s);
    // The button is captured by value and passed on, so the binder knows which page was clicked.
    // With the binder as context, the connection ends when the binder is destroyed.
    for (QPushButton* chooser : choosers)
        QObject::connect(chooser, &QPushButton::clicked, binder, [binder, chooser] { binder->chooseImage(chooser); });
    return finish(std::move(objects));
}

// ---- Stroke ----

PaletteFormObjects strokeForm(PaletteController&)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    form.choice(StyleStrokeType, u"Draw with"_s, {{u"Line"_s, 0}, {u"Brush"_s, 1}});
    // As in the fill form, the pop-up and the stack are two controls of one key. Line (0) and
    // brush (1) are also the order in which the pages are made.
    auto* stack = form.control<QStackedWidget>(StyleStrokeType);
    form.row(QString(), stack);

    StrokePaletteBinder::Outlets outlets;
    outlets.strokeTypeTab = stack;
    {
        outlets.strokeView = page(stack, u"strokeView"_s);
        FormBuilder line(outlets.strokeView, objects.bindings, true);
        line.color(StyleStrokeColor, u"Colour"_s);
        line.length(StyleStrokeWidth, u"Width"_s, 0, 200);
        // Bound like other controls but given no entries here. It also goes into the outlets, so
        // the binder can reach it.
        outlets.dashPopUp = line.control<DWGradientPopUpButton>(StyleStrokeDashID);
        narrow(outlets.dashPopUp);
        line.row(u"Dashes"_s, outlets.dashPopUp);
        line.choice(StyleStrokeJoinStyle, u"Corners"_s, {{u"Mitred"_s, 0}, {u"Round"_s, 1}, {u"Bevelled"_s, 2}});
        line.choice(StyleStrokeCapStyle, u"Line ends"_s, {{u"Flat"_s, 0}, {u"Round"_s, 1}, {u"Square"_s, 2}});
    }
    {
        outlets.brushView = page(stack, u"brushView"_s);
        FormBuilder brush(outlets.brushView, objects.bindings, true);
        outlets.brushPopUp = brush.control<DWGradientPopUpButton>(StyleStrokeBrushID);
        narrow(outlets.brushPopUp);
        brush.row(u"Brush"_s, outlets.brushPopUp);
        // Width and colour are on both pages under the same keys. The controls here get "#2", and
        // a width set for a line is also the width of a brush.
        brush.length(StyleStrokeWidth, u"Width"_s, 0, 200);
        brush.check(StyleStrokeBrushNoColor, u"Brush's own colours"_s);
        brush.color(StyleStrokeColor, u"Colour"_s);
        brush.percent(StyleStrokeBrushStart, u"Start"_s);
    }
    keep(objects, new StrokePaletteBinder(outlets), u"strokePaletteBinder"_s);
    return finish(std::move(objects));
}

// ---- Shape ----

PaletteFormObjects shapeForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    DWResourceWell* outline = form.well(StyleShapeID, u"Outline"_s);
    outline->setToolTip(LocalizedString(u"OutlineWellToolTip"_s));
    // Like the first well it has no binding row; the binder tells the two apart by the order of
    // its arguments.
    DWResourceWell* second = form.well(u"secondaryShapeID"_s, u"Tail"_s);
    second->setToolTip(LocalizedString(u"SecondOutlineWellToolTip"_s));
    form.length(StyleShapeInsetX, u"Corner"_s, 0, 1000);
    form.length(StyleShapeInsetY, u"Inset"_s, 0, 1000);
    form.length(StyleShapeHandleX, u"Arrow head"_s, 0, 1000);
    form.length(StyleShapeHandleY, u"Arrow shaft"_s, 0, 1000);
    form.integer(StyleShapePointCount, u"Points"_s, 2, 100);
    // The only length of this form that may be negative.
    form.length(StyleShapePointOffset, u"Point depth"_s, -1000, 1000);
    keep(objects, new ShapePaletteBinder(&owner, outline, second), u"shapePaletteBinder"_s);
    return finish(std::move(objects));
}

// ---- Balloon (the tail alone) ----

PaletteFormObjects balloonForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    // The well is the whole form, so the list of bindings stays empty and the binder does all the
    // work.
    DWResourceWell* tail = form.well(StyleBalloonTailID, u"Tail"_s);
    keep(objects, new BalloonPaletteBinder(&owner, tail), u"balloonPaletteBinder"_s);
    return finish(std::move(objects));
}

// ---- Font and text ----

PaletteFormObjects fontForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    auto* font = form.control<DWFontWell>(StyleFontFont);
    form.row(u"Font"_s, font);
    // The click may come after the palette is gone. The guarded pointer is null by then and the
    // click does nothing.
    QPointer<PaletteController> palette(&owner);
    QObject::connect(font, &QPushButton::clicked, font, [palette, font] {
        // The manager is asked for at the click and not while the form is built. If it is not a
        // StyleManager the cast gives null and nothing opens.
        if (auto* column = palette ? qobject_cast<StyleManager*>(palette->paletteManager()) : nullptr)
            column->showFontPalette(font);
    });
    form.color(StyleFontColor, u"Colour"_s);
    return finish(std::move(objects));
}

PaletteFormObjects textForm(PaletteController&)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    // Justified is 2 and right is 3; the numbers are what counts, not the usual order of such
    // buttons.
    form.choice(StyleTextHorizontalJustification, u"Alignment"_s,
                {{u"Left"_s, 0}, {u"Centred"_s, 1}, {u"Justified"_s, 2}, {u"Right"_s, 3}});
    form.choice(StyleTextVerticalJustification, u"Vertically"_s, {{u"Top"_s, 0}, {u"Middle"_s, 1}, {u"Bottom"_s, 2}});
    form.length(StyleTextMargin, u"Margin"_s, 0, 500);
    return finish(std::move(objects));
}

// ---- Shadow and 3-D ----

// The offset pad with its two fields beside it.
DWXYOffsetView* offsetRow(FormBuilder& form, const QString& xKey, const QString& yKey, float limit)
{
    auto* pad = new DWXYOffsetView(form.target());
    // Takes the part of the key before the first underscore: a key "abc_x" gives "abcOffsetPad". A
    // key without an underscore is used whole.
    pad->setObjectName(xKey.section(u'_', 0, 0) + u"OffsetPad"_s);
    pad->setFixedSize(64, 64);
    // The pad covers only plus or minus the limit, 50 for the shadow and 100 for the 3-D form, so
    // that small offsets are easy to set. The fields below accept up to 1000 either way.
    pad->setXOffsetMinimumValue(-limit);
    pad->setXOffsetMaximumValue(limit);
    pad->setYOffsetMinimumValue(-limit);
    pad->setYOffsetMaximumValue(limit);
    form.row(u"Offset"_s, form.line({pad}));
    form.length(xKey, u"Across"_s, -1000, 1000);
    form.length(yKey, u"Down"_s, -1000, 1000);
    return pad;
}

PaletteFormObjects shadowForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    form.color(StyleShadowColor, u"Colour"_s);
    form.percent(StyleShadowOpacity, u"Opacity"_s);
    form.length(StyleShadowBlurRadius, u"Blur"_s, 0, 200);
    // The offset has three controls: two bound fields, and the pad, which has no binding row and
    // is passed to the binder.
    DWXYOffsetView* pad = offsetRow(form, StyleShadowXOffset, StyleShadowYOffset, 50);
    keep(objects, new ShadowPaletteBinder(pad, &owner), u"shadowPaletteBinder"_s);
    return finish(std::move(objects));
}

PaletteFormObjects threeDForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    form.color(StyleThreeDColor, u"Sides"_s);
    form.check(StyleThreeDShouldShade, u"Shade the sides"_s);
    form.color(StyleThreeDEdgesColor, u"Edges"_s);
    form.check(StyleThreeDShowEdges, u"Show the edges"_s);
    DWXYOffsetView* pad = offsetRow(form, StyleThreeDXOffset, StyleThreeDYOffset, 100);
    // Dial and field share the key of the angle, so their ranges must match.
    auto* dial = form.control<DWDial>(StyleThreeDLightAngle);
    // Ends at 359 because 360 would be a second value for the direction of 0. With wrapping, one
    // step up from 359 gives 0.
    dial->setRange(0, 359);
    dial->setWrapping(true);
    dial->setFixedSize(40, 40);
    auto* degrees = form.control<QSpinBox>(StyleThreeDLightAngle);
    degrees->setRange(0, 359);
    degrees->setWrapping(true);
    degrees->setSuffix(u"°"_s);
    form.row(u"Light"_s, form.line({dial, degrees}));
    form.percent(StyleThreeDPerspective, u"Perspective"_s);
    form.percent(StyleThreeDDepth, u"Depth"_s);
    keep(objects, new ThreeDPaletteBinder(pad, &owner), u"threeDPaletteBinder"_s);
    return finish(std::move(objects));
}

// ---- Reflection and blending ----

PaletteFormObjects reflectionForm(PaletteController&)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    form.percent(StyleReflectionOpacity, u"Opacity"_s);
    BindingOptions whole;
    // The options are copied several times on the way to the binding row; the shared pointer lets
    // the copies use one transformer.
    whole.valueTransformer = std::make_shared<WholePointsTransformer>();
    form.length(StyleReflectionOffset, u"Gap"_s, 0, 500, whole);
    form.percent(StyleReflectionLength, u"Length"_s);
    return finish(std::move(objects));
}

PaletteFormObjects compositeForm(PaletteController&)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    form.check(StyleCompositeEnabled, u"Blend with what lies below"_s);
    form.percent(StyleCompositeOpacity, u"Opacity"_s);
    // The numbers come from the enumeration itself, so the order of this list can change without
    // changing what an entry means.
    form.choice(StyleCompositeMode, u"Mode"_s,
                {{u"Normal"_s, int(BlendMode::Normal)},         {u"Multiply"_s, int(BlendMode::Multiply)},
                 {u"Screen"_s, int(BlendMode::Screen)},         {u"Overlay"_s, int(BlendMode::Overlay)},
                 {u"Darken"_s, int(BlendMode::Darken)},         {u"Lighten"_s, int(BlendMode::Lighten)},
                 {u"Colour dodge"_s, int(BlendMode::ColorDodge)}, {u"Colour burn"_s, int(BlendMode::ColorBurn)},
                 {u"Soft light"_s, int(BlendMode::SoftLight)},  {u"Hard light"_s, int(BlendMode::HardLight)},
                 {u"Difference"_s, int(BlendMode::Difference)}, {u"Exclusion"_s, int(BlendMode::Exclusion)},
                 {u"Hue"_s, int(BlendMode::Hue)},               {u"Saturation"_s, int(BlendMode::Saturation)},
                 {u"Colour"_s, int(BlendMode::Color)},          {u"Luminosity"_s, int(BlendMode::Luminosity)}});
    return finish(std::move(objects));
}

// ---- The element types' own ----

PaletteFormObjects imageForm(PaletteController& owner)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    DWResourceWell* filter = form.well(StyleImageFilterID, u"Look"_s);
    filter->setToolTip(LocalizedString(u"FilterWellToolTip"_s));
    form.check(StyleImageEnabled, u"Adjust the picture"_s);
    form.check(StyleImageInvert, u"Invert"_s);
    form.check(StyleImageColorize, u"Colourise"_s);
    form.color(StyleImageColor, u"Colour"_s);
    // In stored values brightness runs from -1 to 1 and contrast from 0.25 to 4. The ranges of
    // this form differ on purpose from percent()'s default of 0 to 100.
    form.percent(StyleImageBrightness, u"Brightness"_s, -100, 100);
    form.percent(StyleImageContrast, u"Contrast"_s, 25, 400);
    form.percent(StyleImageSaturation, u"Saturation"_s, 0, 200);
    form.percent(StyleImageExposure, u"Exposure"_s);
    form.percent(StyleImageSharpness, u"Sharpness"_s, 0, 200);
    auto* reset = new QPushButton(LocalizedString(u"Reset"_s), form.target());
    reset->setObjectName(u"resetButton"_s);
    reset->setToolTip(LocalizedString(u"ResetAdjustmentsToolTip"_s));
    form.row(QString(), form.line({reset}));
    // Kept before the connection below, which needs the binder as its receiver.
    auto* binder = keep(objects, new ImagePaletteBinder(&owner, filter), u"imagePaletteBinder"_s);
    QObject::connect(reset, &QPushButton::clicked, binder, &ImagePaletteBinder::reset);
    return finish(std::move(objects));
}

PaletteFormObjects letteringForm(PaletteController&)
{
    PaletteFormObjects objects = begin();
    FormBuilder form(objects.paletteView, objects.bindings);
    form.check(StyleLetteringJoined, u"Join the letters' outlines"_s);
    // Spacing and baseline may go below zero, which draws letters together or moves them the other
    // way.
    form.length(StyleLetteringSpacing, u"Spacing"_s, -200, 500);
    form.length(StyleLetteringBaseline, u"Up and down"_s, -200, 200);
    form.integer(StyleLetteringOutlineCount, u"Outlines"_s, 0, 20);
    form.color(StyleLetteringOutlineAltColor, u"Second colour"_s);
    return finish(std::move(objects));
}

// The one list behind both registration and stylePaletteFormNames(): a new fragment needs a single
// entry here to appear in both.
const std::vector<std::pair<QString, PaletteForms::Builder>>& forms()
{
    // Filled at the first call and not at program start, so the fragment names are read only then.
    static const std::vector<std::pair<QString, PaletteForms::Builder>> table{
        {StyleFragmentFill, fillForm},           {StyleFragmentStroke, strokeForm},
        {StyleFragmentShape, shapeForm},         {StyleFragmentBalloon, balloonForm},
        {StyleFragmentFont, fontForm},           {StyleFragmentText, textForm},
        {StyleFragmentShadow, shadowForm},       {StyleFragmentThreeD, threeDForm},
        {StyleFragmentReflection, reflectionForm}, {StyleFragmentComposite, compositeForm},
        {StyleFragmentImage, imageForm},         {StyleFragmentLettering, letteringForm},
    };
    return table;
}

}

void registerStylePaletteForms()
{
    // The initialiser of a local static runs once, so further calls register nothing again.
    static const bool registered = [] {
        for (const auto& [fragment, builder] : forms())
            PaletteForms::registerForm(StylePaletteController::paletteNameOfType(fragment), builder);
        return true;
    }();
    (void)registered;
}

QStringList stylePaletteFormNames()
{
    QStringList names;
    // Reads the table and not the registry, so the names are available before registration, in the
    // order of the table.
    for (const auto& [fragment, builder] : forms())
        names << StylePaletteController::paletteNameOfType(fragment);
    return names;
}
