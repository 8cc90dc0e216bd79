/*
 * Builds the widgets of the selection palettes and the tables that bind them to model keys.
 * registerForms hands one build function per palette name to PaletteForms; a build function places
 * its controls top to bottom with a FormBuilder, whose finish returns the root widget, the
 * bindings and the helper objects together. Plain values travel through those bindings. What no
 * single key covers (the alignment grid, the object table, page numbers, lettering text, document
 * commands) is wired here with signals, guarded by QPointer where a target may go before the form
 * does.
 */
#include "Palettes/SelectionPaletteForms.h"

#include "Palettes/DWColorWell.h"
#include "Palettes/MultiSelectionController.h"
#include "Palettes/PaletteBinders.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteForms.h"
#include "Palettes/SelectionManager.h"
#include "Palettes/SelectionSource.h"
#include "Palettes/TextFieldWithUnits.h"
#include "Documents/ComicDocument.h"
#include "Kit/DWCollectionViews.h"
#include "Kit/DWResourceWell.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Lettering.h"
#include "Model/LetteringPart.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/KeyValueObserving.h"
#include "Platform/Runtime/Object.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Runtime/ValueTransformer.h"
#include "Styles/StyleDef.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// Every form is laid out on a fixed grid, as palettes are: a column of labels, then the
// controls, rows of one height. The column hangs its palettes 10 points left of its edge, and
// the details pane is about 220 points wide inside its scroll bar.
constexpr int kFormWidth = 220;
constexpr int kLabelX = 14;
constexpr int kLabelWidth = 64;
constexpr int kFieldX = 82;
constexpr int kFieldRight = 208;
// Two fields share the width with a gap of 4: (208 - 82 - 4) / 2 = 61, so the left one covers 82
// to 143 and the right one 147 to 208.
constexpr int kHalfWidth = (kFieldRight - kFieldX - 4) / 2;
constexpr int kRowHeight = 22;
// A row of 22 and a gap of 6.
constexpr int kRowStep = 28;
constexpr int kTableRows = 5;

// The text in the user's language (the English text itself where the table has none).
QString tr(const char* text)
{
    return LocalizedString(QString::fromUtf8(text));
}

// Builds one form: places controls row by row and collects the binding table.
class FormBuilder
{
public:
    // The root is created without a parent and with height 0; finish sets the height once the rows
    // are known.
    explicit FormBuilder(const QString& name)
    {
        _objects.paletteView = new QWidget;
        _objects.paletteView->setObjectName(name);
        _objects.paletteView->resize(kFormWidth, 0);
    }

    QWidget* root() const { return _objects.paletteView; }
    int y() const { return _y; }
    void skip(int height) { _y += height; }
    void nextRow() { _y += kRowStep; }

    // Labels are placed without an object name, so no binding can refer to them.
    QLabel* label(const QString& text, int x = kLabelX, int width = kLabelWidth,
                  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
    {
        auto* label = place(new QLabel(text), QString(), x, width);
        label->setAlignment(alignment);
        return label;
    }
    // A heading across the form.
    void heading(const QString& text)
    {
        QLabel* title = label(text, kLabelX, kFieldRight - kLabelX, Qt::AlignLeft | Qt::AlignVCenter);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        nextRow();
    }
    // Placing does not move down. Controls placed one after another share a row until nextRow or
    // skip is called, and a control taller than a row needs a skip of its own height.
    template <class Widget>
    Widget* place(Widget* widget, const QString& name, int x, int width, int height = kRowHeight)
    {
        widget->setParent(root());
        if (!name.isEmpty())
            widget->setObjectName(name);
        widget->setGeometry(x, _y, width, height);
        return widget;
    }
    // The control is given by its object name, so the name must be the one passed to place. This
    // form binds the control's value.
    void bind(const QString& control, const QString& key, const BindingOptions& options = {})
    {
        _objects.bindings.push_back({control, u"value"_s, key, options});
    }
    // The options have no default here: a caller that binds another property without options
    // passes empty braces.
    void bind(const QString& control, const QString& binding, const QString& key, const BindingOptions& options)
    {
        _objects.bindings.push_back({control, binding, key, options});
    }
    void keep(QObject* object) { _objects.otherObjects.push_back(object); }

    // Call this last: the bindings and kept objects are moved out of the builder. The height is
    // where the next row would start plus 4, so the final nextRow or skip of a form counts towards
    // it.
    PaletteFormObjects finish()
    {
        root()->resize(kFormWidth, _y + 4);
        return std::move(_objects);
    }

private:
    PaletteFormObjects _objects;
    int _y = 8;
};

// Options for an enabled binding on the locked key: locked true becomes enabled false.
BindingOptions unlocked()
{
    BindingOptions options;
    options.valueTransformerName = NegateBooleanTransformerName;
    return options;
}

// A length field half the column wide that is switched off while the element is locked. The limits
// are in points, whatever unit the field shows; the position fields pass none, the size fields
// pass the element's minimum and maximum.
TextFieldWithUnits* unitsField(FormBuilder& form, const QString& name, const QString& key, int x,
                               std::optional<double> minimum = std::nullopt, std::optional<double> maximum = std::nullopt)
{
    auto* field = form.place(new TextFieldWithUnits, name, x, kHalfWidth);
    field->formatter().setMinimumInPoints(minimum);
    field->formatter().setMaximumInPoints(maximum);
    form.bind(name, key);
    form.bind(name, u"enabled"_s, u"locked"_s, unlocked());
    return field;
}

// A labelled row with a number field.
QDoubleSpinBox* numberRow(FormBuilder& form, const QString& title, const QString& name, const QString& key,
                          double minimum, double maximum, const QString& suffix = QString())
{
    // Unlike unitsField this binds no enabled state, so a caller whose number depends on the lock
    // adds that binding itself, as the rotation does. It also leaves nextRow to the caller.
    form.label(title);
    auto* field = form.place(new QDoubleSpinBox, name, kFieldX, kHalfWidth);
    field->setRange(minimum, maximum);
    field->setDecimals(1);
    field->setSuffix(suffix);
    // Without this, typing 120 would report 1, 12 and 120 as separate values, and the bound
    // objects could be changed at each keystroke. Now the value is reported when the user presses
    // Return, leaves the field or steps it.
    field->setKeyboardTracking(false);
    form.bind(name, key);
    return field;
}

// A check box on a row of its own.
QCheckBox* checkBox(FormBuilder& form, const QString& name, const QString& title, const QString& key)
{
    // The box starts 4 left of the fields and is 4 wider, so its right edge stays at 208 like
    // theirs.
    auto* box = form.place(new QCheckBox(title), name, kFieldX - 4, kFieldRight - kFieldX + 4);
    form.bind(name, key);
    form.nextRow();
    return box;
}

// Position, size, rotation and the lock of an element.
void elementGeometry(FormBuilder& form)
{
    // Adds five rows, 140 in height, and leaves the builder at the start of the next one, so
    // callers can go on placing controls directly.
    form.label(tr("Position"));
    unitsField(form, u"xField"_s, u"userCenterX"_s, kFieldX);
    unitsField(form, u"yField"_s, u"userCenterY"_s, kFieldX + kHalfWidth + 4);
    form.nextRow();
    form.label(tr("Size"));
    unitsField(form, u"widthField"_s, u"width"_s, kFieldX, kElementMinimumSize, kElementMaximumSize);
    unitsField(form, u"heightField"_s, u"height"_s, kFieldX + kHalfWidth + 4, kElementMinimumSize, kElementMaximumSize);
    form.nextRow();
    numberRow(form, tr("Rotation"), u"angleField"_s, u"angle"_s, -360, 360, u"°"_s);
    form.bind(u"angleField"_s, u"enabled"_s, u"locked"_s, unlocked());
    form.nextRow();
    // The lock's own box has no enabled binding: if it were switched off with the fields, a locked
    // element could not be unlocked here.
    checkBox(form, u"lockedBox"_s, tr("Locked"), u"locked"_s);
    checkBox(form, u"aspectBox"_s, tr("Keep proportions"), u"maintainAspectRatio"_s);
}

QPushButton* button(FormBuilder& form, const QString& name, const QString& title, int x, int width,
                    std::function<void()> action)
{
    auto* push = form.place(new QPushButton(title), name, x, width);
    // The button is also the receiver, so the action is dropped with it.
    QObject::connect(push, &QPushButton::clicked, push, std::move(action));
    return push;
}

// Null when the palette has no manager, or its manager has no document; callers must test for both
// through this one result.
ComicDocument* documentOf(PaletteController& owner)
{
    PaletteManager* manager = owner.paletteManager();
    return manager ? manager->comicDoc() : nullptr;
}

// Runs a command of the column's document; the button is off without one.
QPushButton* commandButton(FormBuilder& form, PaletteController& owner, const QString& name, const QString& title,
                           int x, int width, void (ComicDocument::*command)())
{
    // The document is looked up once, while the form is built, and the button stays tied to it. If
    // that document is deleted later, the pointer turns null and a click does nothing.
    QPointer<ComicDocument> document = documentOf(owner);
    QPushButton* push = button(form, name, title, x, width, [document, command] {
        if (document)
            (document.data()->*command)();
    });
    push->setEnabled(document != nullptr);
    return push;
}

// Calls back on every change of the column's selection, while the form shows.
void whenSelectionChanges(PaletteController& owner, QObject* receiver, std::function<void(const std::vector<Object*>&)> call)
{
    PaletteManager* manager = owner.paletteManager();
    // Without a manager there is no selection to follow, and the callback is never connected.
    if (!manager)
        return;
    QPointer<PaletteController> palette = &owner;
    // The receiver bounds the life of the connection: when it is deleted, the callback goes too.
    // Nothing is called at connection time, so the receiver keeps its initial state until the next
    // contentChanged that finds the form not hidden.
    QObject::connect(manager, &PaletteManager::contentChanged, receiver, [palette, call] {
        // isHidden asks about the view's own state, not its parents': a form that is shown inside
        // a hidden pane still gets the callback.
        if (!palette || !palette->view() || palette->view()->isHidden() || !palette->paletteManager())
            return;
        call(palette->paletteManager()->selectedObjects());
    });
}

// ---- Nothing selected ----

PaletteFormObjects buildNone(PaletteController&)
{
    // The heights add up by hand here: the title is at 8, the hint at 36 with a height of 44, and
    // the form ends at 80 + 4 = 84.
    FormBuilder form(SelectionPaletteNone);
    form.label(tr("No Selection"), kLabelX, kFieldRight - kLabelX, Qt::AlignCenter);
    form.nextRow();
    QLabel* hint = form.place(new QLabel(tr("Click an element or a page to see its settings here.")), u"hintLabel"_s,
                              kLabelX, kFieldRight - kLabelX, 2 * kRowHeight);
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint->setWordWrap(true);
    // The hint is two rows high, so nextRow, which moves by 28, would end the form inside it.
    form.skip(2 * kRowHeight);
    return form.finish();
}

// ---- Several objects ----

// A cell of the alignment grid: a small square, filled when it is the chosen cell.
class AlignmentCell : public QAbstractButton
{
public:
    explicit AlignmentCell(QWidget* parent) : QAbstractButton(parent) { setCheckable(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In a cell of 18 the square runs from 3.5 to 14.5. The half units put the one-wide
        // outline on whole pixels, which keeps it sharp with antialiasing on.
        const QRectF square = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
        const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Light);
        painter.setPen(QPen(ink, 1));
        painter.setBrush(isChecked() ? QBrush(palette().color(QPalette::Highlight)) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(square, 2, 2);
        // Feedback while the mouse is held on a cell not yet chosen: a smaller fill of 7 by 7
        // inside the outline. Releasing it there checks the cell, and the highlight brush takes
        // over.
        if (isDown() && !isChecked())
            painter.fillRect(square.adjusted(2, 2, -2, -2), ink);
    }
};

// The 3 × 3 alignment grid: its cell is the column's alignment choice.
void alignmentGrid(FormBuilder& form, PaletteController& owner)
{
    auto* manager = qobject_cast<SelectionManager*>(owner.paletteManager());
    // The grid is 60 square and starts at 18, so it ends at 78, just left of the fields at 82. It
    // does not advance the builder, which lets the caller place controls beside it.
    auto* grid = form.place(new QWidget, u"alignmentGrid"_s, kLabelX + 4, 3 * 20, 3 * 20);
    auto* group = new QButtonGroup(grid);
    group->setExclusive(true);
    // The cells' places, by cell number: 0 the centre, then the top row, the middle row's
    // sides, the bottom row.
    const QPoint places[9] = {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int cell = 0; cell < 9; ++cell) {
        auto* cellButton = new AlignmentCell(grid);
        cellButton->setObjectName(u"alignCell%1"_s.arg(cell));
        // Cells are 18 wide at a step of 20, which leaves a gap of 2. Cell 5, for example, has the
        // place (2, 1) and sits at x 40, y 20.
        cellButton->setGeometry(places[cell].x() * 20, places[cell].y() * 20, 18, 18);
        // The cell number is the button's id in the group and also the value stored as the
        // alignment choice. Reordering the places would therefore give stored choices another
        // position.
        group->addButton(cellButton, cell);
    }
    // In a column that is no SelectionManager there is no choice to show or store, so the grid
    // stays visible but disabled.
    if (!manager) {
        grid->setEnabled(false);
        return;
    }
    if (QAbstractButton* chosen = group->button(manager->alignOptions()))
        chosen->setChecked(true);
    QPointer<SelectionManager> column = manager;
    // idClicked comes from clicks alone. The setChecked calls above and below do not raise it, so
    // a choice that arrives from the manager is not sent back to it.
    QObject::connect(group, &QButtonGroup::idClicked, grid, [column](int cell) {
        if (column)
            column->setAlignOptions(cell);
    });
    QObject::connect(manager, &SelectionManager::alignOptionsChanged, group, [group](int cell) {
        // A number outside 0 to 8 has no button, and the present cell then stays checked.
        if (QAbstractButton* chosen = group->button(cell))
            chosen->setChecked(true);
    });
}

// The table of the selected objects, with its count above it.
void selectionTable(FormBuilder& form, PaletteController& owner)
{
    // The label starts empty; it is handed to the MultiSelectionController below together with the
    // table.
    QLabel* summary = form.place(new QLabel, u"summaryLabel"_s, kLabelX, kFieldRight - kLabelX);
    form.nextRow();
    auto* table = form.place(new DWTableView, u"selectionTable"_s, kLabelX - 4, kFieldRight - kLabelX + 8,
                             kTableRows * MultiSelectionController::kRowHeight + 2);
    // The table has no ground of its own: its names are written as the form's titles are.
    QPalette palette = table->palette();
    // The colour comes from the palette's current colour group and is set for all groups, so the
    // names look the same when the window is inactive.
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    table->setPalette(palette);
    // The table is 2 higher than its rows and the skip is 8 more than them, which leaves the usual
    // gap of 6 below it.
    form.skip(kTableRows * MultiSelectionController::kRowHeight + 8);
    // The controller is neither a control nor a binding, so it travels with the form among the
    // kept objects.
    form.keep(new MultiSelectionController(&owner, table, summary));
}

PaletteFormObjects buildMultiple(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteMultiple);
    form.heading(tr("Several Objects"));
    // The grid the commands beside it align to.
    const int top = form.y();
    // The builder's position is the same after this call, so the first command lands level with
    // the top of the grid.
    alignmentGrid(form, owner);
    struct Command
    {
        QString name;
        const char* title;
        void (ComicDocument::*run)();
    };
    const Command commands[] = {
        {u"alignVerticallyButton"_s, "Align Vertically", &ComicDocument::alignVertically},
        {u"alignHorizontallyButton"_s, "Align Horizontally", &ComicDocument::alignHorizontally},
        {u"spreadHorizontallyButton"_s, "Spread Horizontally", &ComicDocument::spreadHorizontally},
        {u"spreadVerticallyButton"_s, "Spread Vertically", &ComicDocument::spreadVertically},
    };
    std::vector<QPointer<QPushButton>> buttons;
    for (const Command& command : commands) {
        buttons.emplace_back(commandButton(form, owner, command.name, tr(command.title), kFieldX, kFieldRight - kFieldX,
                                           command.run));
        form.nextRow();
    }
    // Moves below the grid when the commands end above its bottom. Four commands take 4 * 28 =
    // 112, more than the 68 the grid needs with its gap, so nothing is added; with two commands,
    // 56 high, 12 would be.
    form.skip(std::max(0, top + 3 * 20 + 8 - form.y()));
    // The commands need two elements that are not locked.
    if (ComicDocument* document = documentOf(owner)) {
        // The list is captured by value because the lambda outlives this function.
        const auto enable = [buttons](bool alignable) {
            for (const QPointer<QPushButton>& push : buttons)
                if (push)
                    push->setEnabled(alignable);
        };
        // The signal reports changes, so the present state has to be applied once by hand. This
        // replaces the state commandButton gave the buttons, which depends on the document's
        // presence alone.
        enable(document->elementsAreAlignable());
        // The form's root is the receiver: the connection ends when the form is deleted, even if
        // the document lives on.
        QObject::connect(document, &ComicDocument::elementsAreAlignableChanged, form.root(), enable);
    }
    selectionTable(form, owner);
    return form.finish();
}

PaletteFormObjects buildMultiSheet(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteMultiSheet);
    form.heading(tr("Objects on Several Pages"));
    selectionTable(form, owner);
    return form.finish();
}

// ---- One element ----

PaletteFormObjects buildElement(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteElement);
    // The heading is the palette's type rather than a fixed text, so one form can serve palettes
    // of several types.
    form.heading(LocalizedString(owner.type()));
    elementGeometry(form);
    checkBox(form, u"clippingBox"_s, tr("Clip to panel"), u"wantsClipping"_s);
    checkBox(form, u"popOutBox"_s, tr("Pop out of panel"), u"wantsPopOut"_s);
    // The box is bound twice, its value to wantsPopOut and its enabled state to canPopOut, so it
    // is off for an element that cannot pop out.
    form.bind(u"popOutBox"_s, u"enabled"_s, u"canPopOut"_s, {});
    return form.finish();
}

PaletteFormObjects buildGroup(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteGroup);
    form.heading(tr("Group"));
    elementGeometry(form);
    commandButton(form, owner, u"ungroupButton"_s, tr("Ungroup"), kFieldX, kFieldRight - kFieldX, &ComicDocument::ungroup);
    form.nextRow();
    return form.finish();
}

// One slider of a picture filter value, shown in hundredths.
void filterSlider(FormBuilder& form, const QString& name, const QString& title, const QString& key, double minimum,
                  double maximum)
{
    form.label(title);
    auto* slider = form.place(new QSlider(Qt::Horizontal), name, kFieldX, kFieldRight - kFieldX);
    // A QSlider holds whole numbers, so the range is stretched by the same 100 the binding uses as
    // its scale. Contrast from 0 to 4 becomes 0 to 400, and position 150 stands for 1.5. Changing
    // one factor without the other would shift the stored values.
    slider->setRange(int(minimum * 100), int(maximum * 100));
    BindingOptions options;
    options.scale = 100;
    form.bind(name, key, options);
    form.nextRow();
}

PaletteFormObjects buildImage(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteImage);
    form.heading(tr("Photo"));
    elementGeometry(form);
    checkBox(form, u"horizontalFlipBox"_s, tr("Flip left to right"), u"horizontallyFlipped"_s);
    checkBox(form, u"verticalFlipBox"_s, tr("Flip upside down"), u"verticallyFlipped"_s);
    // The look (a filter of the registry) with the picture's own values, and their reset.
    form.label(tr("Look"));
    auto* look = form.place(new DWResourceWell, u"filterWell"_s, kFieldX, 48, 48);
    auto* binder = new ImagePaletteBinder(&owner, look);
    form.keep(binder);
    // The well is 48 high, more than a row, so it needs its own step: 48 and a gap of 8.
    form.skip(56);
    filterSlider(form, u"brightnessSlider"_s, tr("Brightness"), StyleImageBrightness, -1, 1);
    filterSlider(form, u"contrastSlider"_s, tr("Contrast"), StyleImageContrast, 0, 4);
    filterSlider(form, u"saturationSlider"_s, tr("Saturation"), StyleImageSaturation, 0, 2);
    filterSlider(form, u"exposureSlider"_s, tr("Exposure"), StyleImageExposure, 0, 1);
    filterSlider(form, u"sharpnessSlider"_s, tr("Sharpness"), StyleImageSharpness, 0, 2);
    checkBox(form, u"invertBox"_s, tr("Invert colours"), StyleImageInvert);
    // The well and the box below share a row. The box covers 78 to 156 and the well 164 to 208, so
    // neither covers the other.
    form.place(new DWColorWell, u"tintWell"_s, kFieldRight - 44, 44);
    form.bind(u"tintWell"_s, StyleImageColor);
    // The colour can be picked only while the tint is on; the box beside it is bound to the same
    // key as its value.
    form.bind(u"tintWell"_s, u"enabled"_s, StyleImageColorize, {});
    form.place(new QCheckBox(tr("Tint")), u"tintBox"_s, kFieldX - 4, kFieldRight - kFieldX - 48);
    form.bind(u"tintBox"_s, StyleImageColorize);
    form.nextRow();
    // The button and the binder are separate objects, so the click checks that the binder still
    // exists.
    QPointer<ImagePaletteBinder> resetter = binder;
    QPushButton* reset = button(form, u"resetButton"_s, tr("Reset"), kFieldX, kHalfWidth, [resetter] {
        if (resetter)
            resetter->reset();
    });
    // The reset follows a derived key: SelectionSource counts a key ending in _valid as answered
    // by a styled object even when it yields no value.
    form.bind(reset->objectName(), u"enabled"_s, u"image_valid"_s, {});
    commandButton(form, owner, u"editPhotoButton"_s, tr("Edit Photo…"), kFieldX + kHalfWidth + 4, kHalfWidth,
                  &ComicDocument::editImageInNixel);
    form.nextRow();
    return form.finish();
}

// ---- A sheet ----

// The page number and kind of the selected sheet, which no key of the sheet answers as text.
void showSheet(QLabel* pageLabel, QLabel* typeLabel, const std::vector<Object*>& objects)
{
    // An empty selection, several objects or an object of another class all give null here and
    // clear both labels, so no text of an earlier sheet remains.
    auto* sheet = objects.size() == 1 ? qobject_cast<Sheet*>(objects.front()) : nullptr;
    if (!sheet) {
        pageLabel->clear();
        typeLabel->clear();
        return;
    }
    const bool spread = sheet->isTwoPageSpread();
    // A sheet without a left page gets the not-found number, which leaves the page label empty
    // while the type below is still shown.
    const unsigned first = sheet->leftPage() ? sheet->numberOfPage(sheet->leftPage().get()) : Comic::kPageNotFound;
    const unsigned last = sheet->numberOfLastPage();
    // A spread whose pages are numbered 4 and 5 shows 4–5. If the last page is not found or has
    // the same number, 4 stands alone, as it does for a single page.
    if (first == Comic::kPageNotFound)
        pageLabel->clear();
    else if (spread && last != Comic::kPageNotFound && last != first)
        pageLabel->setText(u"%1–%2"_s.arg(first).arg(last));
    else
        pageLabel->setText(QString::number(first));
    typeLabel->setText(spread ? tr("Two-page spread") : tr("Single page"));
}

PaletteFormObjects buildSheet(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteSheet);
    form.heading(tr("Page"));
    form.label(tr("Number"));
    QLabel* pageLabel = form.place(new QLabel, u"pageLabel"_s, kFieldX, kFieldRight - kFieldX);
    form.nextRow();
    form.label(tr("Type"));
    QLabel* typeLabel = form.place(new QLabel, u"pageTypeLabel"_s, kFieldX, kFieldRight - kFieldX);
    form.nextRow();
    // The size follows the comic's page settings: it shows here and changes in the page setup.
    form.label(tr("Size"));
    for (const auto& [name, key, x] : {std::tuple{u"sheetWidthField"_s, u"frameSizeWidth"_s, kFieldX},
                                       std::tuple{u"sheetHeightField"_s, u"frameSizeHeight"_s, kFieldX + kHalfWidth + 4}}) {
        auto* field = form.place(new TextFieldWithUnits, name, x, kHalfWidth);
        // Read-only rather than disabled: the text can still be selected and copied, and the
        // binding keeps it up to date.
        field->setReadOnly(true);
        form.bind(name, key);
    }
    form.nextRow();
    QPointer<PaletteController> palette = &owner;
    QPushButton* setup = button(form, u"pageSetupButton"_s, tr("Page Setup…"), kFieldX, kFieldRight - kFieldX, [palette] {
        // The document is looked up at the click, unlike in commandButton, so a manager that has
        // changed its document since then is followed. The enabled state below is still set once,
        // while the form is built.
        if (ComicDocument* document = palette ? documentOf(*palette) : nullptr)
            document->runFYPageLayout(palette->window());
    });
    setup->setEnabled(documentOf(owner) != nullptr);
    form.nextRow();
    form.label(tr("Background"));
    form.place(new DWColorWell, u"backgroundWell"_s, kFieldX, 44);
    form.bind(u"backgroundWell"_s, StyleFillColor);
    form.nextRow();
    // Both labels stay empty until the first selection change reported while the form is not
    // hidden. They are children of the same form, and the connection ends with the page label.
    whenSelectionChanges(owner, pageLabel, [pageLabel, typeLabel](const std::vector<Object*>& objects) {
        showSheet(pageLabel, typeLabel, objects);
    });
    return form.finish();
}

// ---- Lettering ----

// The text of the selected lettering: shown in the field, following edits made elsewhere, and
// written back as one undo step when the user leaves the field.
class LetteringTextBinder : public QObject, public KeyValueObserver
{
public:
    LetteringTextBinder(PaletteController& owner, QLineEdit* field) : _owner(&owner), _field(field)
    {
        // Exactly one selected lettering is followed. Any other selection passes null, which ends
        // the observation and empties and disables the field.
        whenSelectionChanges(owner, this, [this](const std::vector<Object*>& objects) {
            _follow(objects.size() == 1 ? qobject_cast<Lettering*>(objects.front()) : nullptr);
        });
        connect(field, &QLineEdit::editingFinished, this, &LetteringTextBinder::_commit);
    }
    // Takes back the registration, since the observed part can outlive this binder and would go on
    // notifying it.
    ~LetteringTextBinder() override { _follow(nullptr); }

    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override { _show(); }

private:
    // The field stands for the first lettering part. Null means that no lettering is followed or
    // that it has no parts; a non-null result implies that _lettering is set.
    std::shared_ptr<LetteringPart> _part() const
    {
        if (!_lettering)
            return nullptr;
        const auto parts = _lettering->letteringParts();
        return parts.empty() ? nullptr : parts.front();
    }
    // Ends the old observation before starting a new one, so at most one part is observed at a
    // time. Following the same lettering again is harmless to this balance: one registration is
    // removed and one added.
    void _follow(Lettering* lettering)
    {
        // The part that was registered is remembered by itself, because asking the lettering again
        // could return another first part. If the part has been deleted, the pointer is null and
        // there is nothing to remove.
        if (_observed)
            _observed->removeObserver(this, u"text"_s);
        _observed = nullptr;
        _lettering = lettering;
        if (const auto part = _part()) {
            _observed = part.get();
            _observed->addObserver(this, u"text"_s);
        }
        _show();
    }
    void _show()
    {
        if (!_field)
            return;
        const auto part = _part();
        _field->setEnabled(part != nullptr);
        const QString text = part ? part->text().string() : QString();
        // Setting equal text would still move the cursor to the end and drop the selection, for
        // example when the user's own edit comes back through the observer. setText does not raise
        // editingFinished, so showing never commits.
        if (_field->text() != text)
            _field->setText(text);
    }
    void _commit()
    {
        const auto part = _part();
        // editingFinished comes on Return and again when the field loses focus. The comparison
        // stops the second one from adding an undo step that changes nothing.
        if (!part || !_field || _field->text() == part->text().string())
            return;
        UndoManager* undo = _owner && _owner->arrayController() ? _owner->arrayController()->undoManager() : nullptr;
        // The group opens before the text is set so that the change is recorded inside it, and it
        // is named before it closes. Without an undo manager the text is still written, just
        // without a group.
        if (undo)
            undo->beginUndoGrouping();
        // The field holds plain text; the lettering turns it into styled text before the part
        // takes it.
        part->setText(_lettering->_styleText(AttributedString(_field->text())));
        if (undo) {
            undo->setActionName(tr("Lettering Text"));
            undo->endUndoGrouping();
        }
    }

    QPointer<PaletteController> _owner;
    QPointer<QLineEdit> _field;
    QPointer<Lettering> _lettering;
    QPointer<Object> _observed;
};

PaletteFormObjects buildLettering(PaletteController& owner)
{
    FormBuilder form(SelectionPaletteLettering);
    form.heading(tr("Lettering"));
    form.label(tr("Text"));
    auto* text = form.place(new QLineEdit, u"letteringTextField"_s, kFieldX, kFieldRight - kFieldX);
    // The text has no entry in the binding table: the binder shows and writes it, and being no
    // widget it is kept with the form's other objects.
    form.keep(new LetteringTextBinder(owner, text));
    form.nextRow();
    elementGeometry(form);
    form.label(tr("Direction"));
    auto* orientation = form.place(new QComboBox, u"orientationPopUp"_s, kFieldX, kFieldRight - kFieldX);
    // The stored numbers 0 and 1 equal the items' positions, so a new direction belongs at the end
    // of the list.
    orientation->addItem(tr("Across"), 0);
    orientation->addItem(tr("Stacked"), 1);
    form.bind(u"orientationPopUp"_s, u"orientation"_s);
    form.nextRow();
    // These style rows have no enabled binding, so unlike the geometry fields above they stay
    // usable while the lettering is locked.
    numberRow(form, tr("Spacing"), u"spacingField"_s, StyleLetteringSpacing, -50, 200);
    form.nextRow();
    numberRow(form, tr("Baseline"), u"baselineField"_s, StyleLetteringBaseline, -50, 50);
    form.nextRow();
    form.label(tr("Outlines"));
    auto* outlines = form.place(new QSpinBox, u"outlineCountField"_s, kFieldX, kHalfWidth);
    outlines->setRange(0, kLetteringMaximumOutlineCount);
    // As in numberRow, a half-typed count is not reported.
    outlines->setKeyboardTracking(false);
    form.bind(u"outlineCountField"_s, StyleLetteringOutlineCount);
    form.place(new DWColorWell, u"outlineColorWell"_s, kFieldX + kHalfWidth + 4, 44);
    form.bind(u"outlineColorWell"_s, StyleLetteringOutlineAltColor);
    form.nextRow();
    checkBox(form, u"joinedBox"_s, tr("Letters as one shape"), StyleLetteringJoined);
    return form.finish();
}

}

void SelectionPaletteForms::registerForms()
{
    // The flag is a plain static without a lock, which relies on the calls coming from the main
    // thread.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The names are the link between form and palette: the build functions also give them to the
    // root widgets, and SelectionPaletteController compares its own name with several of them.
    PaletteForms::registerForm(SelectionPaletteNone, buildNone);
    PaletteForms::registerForm(SelectionPaletteMultiple, buildMultiple);
    PaletteForms::registerForm(SelectionPaletteMultiSheet, buildMultiSheet);
    PaletteForms::registerForm(SelectionPaletteGroup, buildGroup);
    PaletteForms::registerForm(SelectionPaletteElement, buildElement);
    PaletteForms::registerForm(SelectionPaletteImage, buildImage);
    PaletteForms::registerForm(SelectionPaletteSheet, buildSheet);
    PaletteForms::registerForm(SelectionPaletteLettering, buildLettering);
}
