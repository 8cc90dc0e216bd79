// The settings panels of the hand tools: the paint and eraser tools (brush size and a button
// that removes the painted mask), the smudge tool (size and strength), and the shape tool (a
// resource well of shapes, through IFToolShapeBinder). The sliders write the tool's keys and
// follow the tool's values.
//
// Main thread only.
#pragma once

#include "Kit/View+DWFullscreen.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class IFTool;
class IFToolEditor;
class QPushButton;
class QSlider;

class IFToolPaintPanel : public QWidget, public KeyValueObserver, public SubviewBindingsOwner
{
    Q_OBJECT
public:
    // One control of a number key: its title and range.
    struct Setting
    {
        QString key;
        QString title;
        double minimum = 0, maximum = 1;
    };

    IFToolPaintPanel(IFToolEditor& owner, const QList<Setting>& settings, bool resetButton, QWidget* parent = nullptr);
    ~IFToolPaintPanel() override;

    // Under "toolPaint", "toolEraser", "toolSmudge" and "toolShape".
    static void registerPanels();

    QSlider* sliderForKey(const QString& key) const { return _sliders.value(key); }
    QPushButton* resetButton() const { return _resetButton; }

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    void clearSubviewBindings() override;

private:
    static constexpr int kSteps = 1000;
    void _show(const QString& key);

    QPointer<IFTool> _tool;
    QList<Setting> _settings;
    QHash<QString, QSlider*> _sliders;
    QPushButton* _resetButton = nullptr;
};
