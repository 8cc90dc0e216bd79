// The settings panel of a filter tool, built from what the filter publishes about its inputs:
// a slider over the slider range of each number (a radius no further than the tool allows),
// a colour well for each colour, and a button that puts every setting back to the filter's
// default. Positional inputs (a centre, points, a rectangle) are not shown: the element's
// handles on the canvas set them. The controls write the tool's keys, and show the tool's
// values as they change (the selected element's, when one is selected); a slider drag is one
// undo step.
//
// registerPanels registers it under the name of every filter tool of the mode.
//
// Main thread only.
#pragma once

#include "Kit/View+DWFullscreen.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class DWColorWell;
class IFToolFilter;
class QLabel;
class QPushButton;
class QSlider;

class IFToolFilterPanel : public QWidget, public KeyValueObserver, public SubviewBindingsOwner
{
    Q_OBJECT

public:
    // The slider's steps over its range.
    static constexpr int kSliderSteps = 1000;

    explicit IFToolFilterPanel(IFToolFilter* tool, QWidget* parent = nullptr);
    ~IFToolFilterPanel() override;

    // The panel under each tool name of the mode's filter tools.
    static void registerPanels();
    static const QStringList& toolNames();

    // The control of a key (tests): a QSlider or a DWColorWell; none for keys not shown.
    QWidget* controlForKey(const QString& key) const;
    QPushButton* resetButton() const { return _resetButton; }
    // The number a slider shows (its range mapped onto its steps).
    double sliderValue(const QString& key) const;

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // Stops listening to the tool.
    void clearSubviewBindings() override;

private:
    struct NumberControl
    {
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
        double minimum = 0, maximum = 1;
    };
    void _addNumber(const QString& key, const QString& title, double minimum, double maximum);
    void _addColor(const QString& key, const QString& title);
    void _show(const QString& key);
    void _beginDrag();
    void _endDrag();

    QPointer<IFToolFilter> _tool;
    QHash<QString, NumberControl> _numbers;
    QHash<QString, DWColorWell*> _colors;
    QHash<QString, QString> _titles;
    QPushButton* _resetButton = nullptr;
    QStringList _observed;
    bool _dragging = false;
};
