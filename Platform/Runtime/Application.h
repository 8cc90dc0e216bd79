// The application object: a QApplication that reports when the handling of an event has returned.
//
// The undo manager closes its per-event step when the outermost delivery of the current event
// loop returns, so that two events Qt delivers in one batch (a key press and its release, two
// queued clicks) undo as two steps. Deliveries made from inside a handler (sendEvent, a
// processEvents call) belong to the delivery around them; a nested event loop (a modal dialog,
// a drag) delivers its own outermost events.
//
// The program and the test programs create one; without it the undo manager falls back to
// closing its step with a queued call.
#pragma once

#include <QApplication>

#include <vector>

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The running Application, or null when the application object is of another class.
    static Application* instance();

    bool notify(QObject* receiver, QEvent* event) override;

    // Whether an event is being delivered on the main thread right now.
    bool isDeliveringEvent() const { return !_deliveryLoopLevels.empty(); }
    // The event-loop level of the innermost delivery in progress (0 when events are processed
    // without a running loop, as tests do); -1 when none is.
    int deliveryLoopLevel() const;

signals:
    // The outermost delivery of the event loop at loopLevel has returned (main thread only).
    void outermostEventDelivered(int loopLevel);

private:
    std::vector<int> _deliveryLoopLevels;   // one per delivery in progress, outermost first
};
