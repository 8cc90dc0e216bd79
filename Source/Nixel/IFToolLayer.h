// The button of one tool in the image-editing window's chrome. The button itself never takes
// the pointer: it is hit through its picture and its label.
//
// Main thread only.
#pragma once

#include "Nixel/IFChromeLayer.h"
#include "Nixel/IFTool.h"

#include <QPointer>

class IFToolLayer : public IFChromeLayer
{
public:
    explicit IFToolLayer(IFTool* tool) : _tool(tool) {}

    // Not owned; none once the tool is gone.
    IFTool* tool() const { return _tool.data(); }
    bool containsPoint(const QPointF&) const override { return false; }

    // The parts the window view changes.
    IFChromeLayer* imageLayer = nullptr;
    IFChromeLayer* tintLayer = nullptr;
    IFChromeLayer* iconLayer = nullptr;   // none without an icon
    IFChromeLayer* labelLayer = nullptr;
    IFChromeLayer* textLayer = nullptr;

private:
    QPointer<IFTool> _tool;
};
