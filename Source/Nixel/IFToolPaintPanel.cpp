/*
 * Builds one slider per number setting and keeps it in step with the tool. A slider move is scaled
 * into the setting's range and written to the tool by key; a change of the tool comes back through
 * observeValueForKeyPath, which moves the slider with its signals blocked, so the round trip ends
 * there. The panels are made by factories registered under tool names, and the shape tool's
 * factory builds a resource well with a binder instead of sliders. The tool is observed from
 * construction until clearSubviewBindings.
 */
#include "Nixel/IFToolPaintPanel.h"

#include "Kit/DWResourceWell.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFToolPaintEditor.h"
#include "Nixel/IFToolShapeBinder.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

void IFToolPaintPanel::registerPanels()
{
    const auto paint = [](IFToolEditor& owner) -> QWidget* {
        return new IFToolPaintPanel(owner, {{u"size"_s, QObject::tr("Size"), 1, 200}}, true);
    };
    IFToolEditor::registerPanel(u"toolPaint"_s, paint);
    IFToolEditor::registerPanel(u"toolEraser"_s, paint);
    IFToolEditor::registerPanel(u"toolSmudge"_s, [](IFToolEditor& owner) -> QWidget* {
        return new IFToolPaintPanel(owner, {{u"size"_s, QObject::tr("Size"), 1, 100}, {u"rate"_s, QObject::tr("Strength"), 0, 1}},
                                    false);
    });
    IFToolEditor::registerPanel(u"toolShape"_s, [](IFToolEditor& owner) -> QWidget* {
        auto* panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(8, 8, 8, 8);
        auto* well = new DWResourceWell(panel);
        well->setObjectName(u"shapeWell"_s);
        well->setFixedSize(64, 64);
        column->addWidget(well, 0, Qt::AlignHCenter);
        column->addStretch(1);
        auto binder = std::make_shared<IFToolShapeBinder>();
        binder->awakeFromNib(&owner, well);
        // The binder is handed to the editor because nothing in the panel owns it; without an
        // owner it would be destroyed when this lambda returns, and its destructor unbinds the
        // well.
        owner.setToolShapeBinder(binder);
        return panel;
    });
}

IFToolPaintPanel::IFToolPaintPanel(IFToolEditor& owner, const QList<Setting>& settings, bool resetButton, QWidget* parent)
    : QWidget(parent), _tool(owner.tool()), _settings(settings)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addLayout(form);
    for (const Setting& setting : _settings) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, kSteps);
        slider->setObjectName(setting.key);
        // The range is a double, so no integer division drops the fraction: size at step 500
        // writes 1 + 199 * 500 / 1000 = 100.5.
        connect(slider, &QSlider::valueChanged, this, [this, setting](int step) {
            if (_tool)
                _tool->setValueForKey(setting.minimum + (setting.maximum - setting.minimum) * step / kSteps, setting.key);
        });
        _sliders.insert(setting.key, slider);
        form->addRow(setting.title, slider);
    }
    if (resetButton) {
        _resetButton = new QPushButton(tr("Reset"), this);
        _resetButton->setObjectName(u"resetPaint"_s);
        // Held weakly: once the editor is gone the cast of a null pointer gives null, and a click
        // does nothing.
        QPointer<IFToolEditor> editor(&owner);
        connect(_resetButton, &QPushButton::clicked, this, [editor] {
            if (auto* paint = qobject_cast<IFToolPaintEditor*>(editor.data()))
                paint->resetPaint();
        });
        column->addWidget(_resetButton, 0, Qt::AlignRight);
    }
    column->addStretch(1);
    if (_tool)
        for (const Setting& setting : _settings) {
            // No initial notice is requested here, so _show sets the slider's first position
            // itself.
            _tool->addObserver(this, setting.key);
            _show(setting.key);
        }
}

IFToolPaintPanel::~IFToolPaintPanel()
{
    clearSubviewBindings();
}

void IFToolPaintPanel::clearSubviewBindings()
{
    if (_tool)
        for (const Setting& setting : _settings)
            _tool->removeObserver(this, setting.key);
    // With the tool forgotten, later slider moves write nothing and a second call, such as the
    // destructor's, removes nothing twice.
    _tool = nullptr;
}

void IFToolPaintPanel::_show(const QString& key)
{
    QSlider* slider = _sliders.value(key);
    if (!slider || !_tool)
        return;
    for (const Setting& setting : _settings) {
        if (setting.key != key)
            continue;
        const double value = _tool->valueForKey(key).toDouble();
        const double t = (value - setting.minimum) / (setting.maximum - setting.minimum);
        // Unblocked, the slider would write its rounded step back to the tool: size 15 lands on
        // step 70, which reads back as 14.93. A value outside the range only pins the slider to
        // its end; the tool keeps it.
        const QSignalBlocker block(slider);
        slider->setValue(int(std::lround(std::clamp(t, 0.0, 1.0) * kSteps)));
    }
}

void IFToolPaintPanel::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    if (object == _tool.data())
        _show(keyPath);
}
