// Builds the gradient panel's window (its controls, their layout and connections) and answers
// it: the one place that knows how the panel is laid out. Main thread only.
#pragma once

class DWGradientPanel;

class DWGradientPanelAnchor
{
public:
    DWGradientPanelAnchor();
    DWGradientPanel* panel() const { return _panel; }

private:
    DWGradientPanel* _panel;
};
