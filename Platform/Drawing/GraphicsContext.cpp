/*
 * Keeps a stack of painters for each thread, so a push on one thread is never seen by another. The
 * stack holds plain pointers and does not own them, so an entry must be popped or removed before
 * its painter is destroyed.
 */
#include "Platform/Drawing/GraphicsContext.h"

#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"

#include <QPainter>

#include <iterator>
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

bool GraphicsContext::remove(QPainter* painter)
{
    for (auto entry = contextStack.rbegin(); entry != contextStack.rend(); ++entry) {
        if (*entry == painter) {
            // A reverse iterator's base() points one element past it, hence the step before
            // converting: removing A from A, B, A erases the last A and leaves A, B.
            contextStack.erase(std::next(entry).base());
            return true;
        }
    }
    return false;
}

bool GraphicsContext::isDrawingToScreen(const QPainter& painter)
{
    return PaintingState::isDrawingToScreen(painter);
}
