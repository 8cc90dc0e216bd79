#include "Platform/GraphicsContext.h"

#include "Platform/Log.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <vector>

namespace {
thread_local std::vector<QPainter*> contextStack;
}

QPainter* GraphicsContext::currentPainter()
{
    return contextStack.empty() ? nullptr : contextStack.back();
}

void GraphicsContext::push(QPainter* painter)
{
    contextStack.push_back(painter);
}

void GraphicsContext::pop()
{
    if (contextStack.empty()) {
        logFailure(QStringLiteral("GraphicsContext: pop without a current context"));
        return;
    }
    contextStack.pop_back();
}

bool GraphicsContext::isDrawingToScreen(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return true;
    switch (device->devType()) {
    case QInternal::Printer:
    case QInternal::Picture:
        return false;
    default:
        break;
    }
    const QPaintEngine* engine = painter.paintEngine();
    return !(engine && engine->type() == QPaintEngine::Pdf);
}
