/*
 * Builds a settings form from the filter's published inputs and keeps it in step with the tool. A
 * control's signal writes the tool's key; the tool's change notice comes back through
 * observeValueForKeyPath to _show, which updates the control. _observed lists the shown keys in
 * the filter's order and drives the form rows, the observer registration and its removal. Drags on
 * sliders and colour wells are bracketed by _beginDrag and _endDrag, which share one flag and hold
 * an undo group open on the layer's undo manager.
 */
#include "Nixel/IFToolFilterPanel.h"

#include "Nixel/IFLayer.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFToolFilter.h"
#include "Palettes/DWColorWell.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/FilterAttributes.h"
#include "Platform/Runtime/UndoManager.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kInputRadius = u"inputRadius"_s;

bool isPositional(const FilterInputAttributes& input)
{
    return input.type == kCIAttributeTypePosition || input.type == kCIAttributeTypeRectangle;
}

// Takes the first valid end in the order slider range, hard limit, built-in value. An input with
// no slider maximum but a limit of 20 gives 20.
double rangeEnd(const QVariant& preferred, const QVariant& fallback, double otherwise)
{
    if (preferred.isValid())
        return preferred.toDouble();
    if (fallback.isValid())
        return fallback.toDouble();
    return otherwise;
}

// Large numbers lose their decimals to stay short: 12.3456 shows as 12.35, 250.4 as 250.
QString numberText(double value)
{
    return QString::number(value, 'f', std::abs(value) >= 100 ? 0 : 2);
}

}  // namespace

// Each entry has to equal the name of its tool, because the tool editor looks its panel up by that
// name.
const QStringList& IFToolFilterPanel::toolNames()
{
    static const QStringList names = {
        u"toolColorControl"_s, u"toolSharpenLuminance"_s, u"toolExposure"_s, u"toolHue"_s, u"toolColorInvert"_s,
        u"toolMonochrome"_s,   u"toolCrop"_s,             u"toolVortex"_s,   u"toolTwirl"_s, u"toolBump"_s,
        u"toolPinch"_s,        u"toolBulge"_s,            u"toolDent"_s,     u"toolSqueeze"_s, u"toolZoomBlur"_s,
        u"toolMotionBlur"_s,   u"toolGaussianBlur"_s,
    };
    return names;
}

void IFToolFilterPanel::registerPanels()
{
    for (const QString& name : toolNames())
        IFToolEditor::registerPanel(name, [](IFToolEditor& owner) -> QWidget* {
            // A tool of another class under one of these names gets no panel.
            auto* tool = qobject_cast<IFToolFilter*>(owner.tool());
            return tool ? new IFToolFilterPanel(tool) : nullptr;
        });
}

IFToolFilterPanel::IFToolFilterPanel(IFToolFilter* tool, QWidget* parent) : QWidget(parent), _tool(tool)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addLayout(form);
    if (const FilterAttributes* attributes = tool->filterAttributes()) {
        for (const FilterInputAttributes& input : attributes->inputs) {
            // The tool's parameters leave out the picture input, so it gets no control here.
            if (!tool->parameters().contains(input.key) || isPositional(input))
                continue;
            const QString title = input.displayName.isEmpty() ? input.key : input.displayName;
            if (input.attributeClass == kCIAttributeClassNumber) {
                double minimum = rangeEnd(input.sliderMinimum, input.minimum, 0);
                // The built-in end lies at least 1 above the minimum: a minimum of 5 gives 6, a
                // minimum of -3 gives 1.
                double maximum = rangeEnd(input.sliderMaximum, input.maximum, std::max(1.0, minimum + 1));
                if (input.key == kInputRadius && tool->maxSize().width < std::numeric_limits<float>::max())
                    maximum = std::min(maximum, double(tool->maxRadius()));
                // An empty range gets no control, since _show divides by maximum minus minimum. A
                // small maxRadius can cause this by pulling the maximum down to the minimum.
                if (maximum > minimum)
                    _addNumber(input.key, title, minimum, maximum);
            } else if (input.attributeClass == kCIAttributeClassColor) {
                _addColor(input.key, title);
            }
        }
    }
    // Walks _observed and not the hashes, which have no defined order, so the rows follow the
    // filter's inputs.
    for (const QString& key : _observed) {
        const QString title = _titles.value(key);
        if (const auto number = _numbers.constFind(key); number != _numbers.cend()) {
            auto* row = new QHBoxLayout;
            row->addWidget(number->slider, 1);
            row->addWidget(number->value);
            form->addRow(title, row);
        } else if (DWColorWell* well = _colors.value(key)) {
            form->addRow(title, well);
        }
    }
    _resetButton = new QPushButton(tr("Reset Settings"), this);
    connect(_resetButton, &QPushButton::clicked, this, [this] {
        if (_tool)
            _tool->resetParameters();
    });
    column->addWidget(_resetButton, 0, Qt::AlignRight);
    column->addStretch(1);
    // Observing starts once all controls exist. The explicit _show fills in the values the tool
    // already has, for which no change notice would come.
    for (const QString& key : _observed) {
        tool->addObserver(this, key);
        _show(key);
    }
}

IFToolFilterPanel::~IFToolFilterPanel()
{
    // Must come before the bindings are cleared: closing an open undo group needs _tool, which
    // clearSubviewBindings sets to null.
    _endDrag();
    clearSubviewBindings();
}

// Can be called again without effect, as the first call empties _observed and _tool. From then on
// the controls' handlers find no tool and write nothing.
void IFToolFilterPanel::clearSubviewBindings()
{
    if (_tool)
        for (const QString& key : _observed)
            _tool->removeObserver(this, key);
    _observed.clear();
    _tool = nullptr;
}

void IFToolFilterPanel::_addNumber(const QString& key, const QString& title, double minimum, double maximum)
{
    NumberControl control;
    control.minimum = minimum;
    control.maximum = maximum;
    control.slider = new QSlider(Qt::Horizontal, this);
    control.slider->setRange(0, kSliderSteps);
    control.slider->setObjectName(key);
    control.value = new QLabel(this);
    control.value->setMinimumWidth(control.value->fontMetrics().horizontalAdvance(u"-0000.00"_s));
    control.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Writes on every step, so the tool follows while the slider is still being dragged.
    connect(control.slider, &QSlider::valueChanged, this, [this, key](int) {
        if (_tool)
            _tool->setValueForKey(sliderValue(key), key);
    });
    connect(control.slider, &QSlider::sliderPressed, this, [this] { _beginDrag(); });
    connect(control.slider, &QSlider::sliderReleased, this, [this] { _endDrag(); });
    _numbers.insert(key, control);
    _titles.insert(key, title);
    _observed.append(key);
}

void IFToolFilterPanel::_addColor(const QString& key, const QString& title)
{
    auto* well = new DWColorWell(this);
    well->setObjectName(key);
    // A well without a colour writes nothing, and the tool keeps its last one.
    connect(well, &DWColorWell::colorChanged, this, [this, key, well] {
        if (_tool && well->color())
            _tool->setValueForKey(QVariant::fromValue(*well->color()), key);
    });
    connect(well, &DWColorWell::editingStarted, this, [this] { _beginDrag(); });
    connect(well, &DWColorWell::editingFinished, this, [this] { _endDrag(); });
    _colors.insert(key, well);
    _titles.insert(key, title);
    _observed.append(key);
}

QWidget* IFToolFilterPanel::controlForKey(const QString& key) const
{
    if (const auto number = _numbers.constFind(key); number != _numbers.cend())
        return number->slider;
    return _colors.value(key);
}

// Maps the step linearly onto the range: with a range of 0.5 to 2.5, step 250 of 1000 gives 0.5 +
// 2 * 0.25 = 1.0. A key without a slider gives 0.
double IFToolFilterPanel::sliderValue(const QString& key) const
{
    const auto number = _numbers.constFind(key);
    if (number == _numbers.cend())
        return 0;
    return number->minimum + (number->maximum - number->minimum) * number->slider->value() / kSliderSteps;
}

void IFToolFilterPanel::_show(const QString& key)
{
    if (!_tool)
        return;
    const QVariant value = _tool->valueForKey(key);
    if (const auto number = _numbers.constFind(key); number != _numbers.cend()) {
        const double v = value.toDouble();
        const double position = (v - number->minimum) / (number->maximum - number->minimum) * kSliderSteps;
        // Without the blocker, showing a value would write it back rounded to a slider step: in a
        // range of 0 to 100, 33.333 lands on step 333 and would return as 33.3.
        const QSignalBlocker quiet(number->slider);
        // A value outside the slider range parks the slider at its end, while the label below
        // still shows the real number.
        number->slider->setValue(int(std::lround(std::clamp(position, 0.0, double(kSliderSteps)))));
        number->value->setText(numberText(v));
    } else if (DWColorWell* well = _colors.value(key)) {
        well->setColorValue(value);
    }
}

// Ignores the change record and reads the current value from the tool, which works because the
// observed paths are the plain keys.
void IFToolFilterPanel::observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*)
{
    _show(keyPath);
}

void IFToolFilterPanel::_beginDrag()
{
    UndoManager* undo = _tool && _tool->layer() ? _tool->layer()->undoManager() : nullptr;
    // The flag is set only when a group was really opened, so _endDrag closes no group that this
    // panel did not begin.
    if (_dragging || !undo)
        return;
    undo->beginUndoGrouping();
    _dragging = true;
}

void IFToolFilterPanel::_endDrag()
{
    if (!_dragging)
        return;
    // Cleared first, so a second call, such as the one in the destructor, does not end the group
    // twice.
    _dragging = false;
    if (UndoManager* undo = _tool && _tool->layer() ? _tool->layer()->undoManager() : nullptr)
        undo->endUndoGrouping();
}
