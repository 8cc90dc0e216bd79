// A tail joining two bubbles of a balloon, so that several bubbles read as one shape: it runs
// from its bubble to the centroid of its second bubble, which is its head (never stored).
#pragma once

#include "Model/TailPart.h"

class ConnectionTailPart : public TailPart
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<BubblePart> bubble2 READ bubble2 WRITE setBubble2)

public:
    using TailPart::TailPart;
    // TailPart's keys, then "_bubble2" (the second bubble's index, used once by reconnect).
    explicit ConnectionTailPart(Coder& coder);
    ~ConnectionTailPart() override;
    void encodeWithCoder(Coder& coder) const override;

    std::shared_ptr<BubblePart> bubble2() const;
    // Holds and observes the second bubble; drops the outline.
    void setBubble2(const std::shared_ptr<BubblePart>& bubble);
    // The centroid of the second bubble's outline; the stored head without a second bubble.
    Point head() const override;
    // Finds both bubbles by their decoded indexes (the second first). A connection whose
    // indexes name no bubbles is left without them and logged: the balloon drops it.
    void reconnect() override;
    // Both bubbles are set.
    bool isConnected() const;

    // As a tail's, without "head": it is derived, nothing to undo.
    void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context) override;
    void removePropertyObserver(KeyValueObserver* observer) override;

private:
    int _bubble2_index = -1;
    mutable std::mutex _bubble2Mutex;  // guards _bubble2 (drawing reads the head on a worker)
    std::shared_ptr<BubblePart> _bubble2;
};
