// The process-wide drawing state that model drawing consults: whether the rendering in
// progress goes to a printer or a PDF file, and which interaction the canvas is in. The canvas
// and the editors write it on the main thread; background renderers read it while they draw,
// so both fields are atomics.
#pragma once

#include <atomic>

class DrawingContext
{
public:
    // The interaction in progress on the canvas.
    enum State : int {
        NoInteraction = 0,
        Resizing = 1,
        BendingOutline = 2,
        Moving = 3,
        Rotating = 4,
    };

    // The single instance, made on first use and never freed.
    static DrawingContext* sharedDrawingContext();

    bool printing() const { return _printing.load(std::memory_order_relaxed); }
    void setPrinting(bool printing) { _printing.store(printing, std::memory_order_relaxed); }

    int state() const { return _state.load(std::memory_order_relaxed); }
    void setState(int state) { _state.store(state, std::memory_order_relaxed); }

    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

private:
    DrawingContext() = default;
    ~DrawingContext() = default;

    std::atomic<int> _state{NoInteraction};
    std::atomic<bool> _printing{false};
};
