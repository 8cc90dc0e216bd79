// The current graphics context of the calling thread. Drawing code receives its QPainter
// explicitly; the stack serves the few places that draw "into whatever is current", such as
// drawing into a picture between lockFocus and unlockFocus: they push their painter and pop it
// afterwards, and whoever asks on the same thread gets it.
#pragma once

class QPainter;

class GraphicsContext
{
public:
    // The painter on top of this thread's stack, or null when nothing is current.
    static QPainter* currentPainter();
    static void push(QPainter* painter);
    // Removes the top painter; popping an empty stack is a logged no-op.
    static void pop();
    // Removes the painter wherever it is in this thread's stack (its latest entry), for a
    // surface that goes away while others were pushed after it; false when it is not there.
    static bool remove(QPainter* painter);
    // Whether the painter's rendering goes to the screen: what the render's starter declared
    // (PaintingState::setDrawingToScreen), else false for printers, PDF and pictures only.
    static bool isDrawingToScreen(const QPainter& painter);
};
