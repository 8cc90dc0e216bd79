/*
 * Keeps a tail's second end tied to another bubble, with the bubble's position in the element's
 * part list as its stored form. Decoding only remembers that index; reconnect later turns it into
 * a bubble, once the parts can be looked up. From then on the head is computed from that bubble's
 * path, and replacing the bubble moves the observation and refreshes the frame.
 */
#include "Model/ConnectionTailPart.h"

#include "Model/BubblePart.h"
#include "Model/CompoundElement.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Styles/BezierPath+DWAdditions.h"

using namespace Qt::StringLiterals;

namespace {
const QString Bubble2CodingKey = u"_bubble2"_s;
}

ConnectionTailPart::ConnectionTailPart(Coder& coder) : TailPart(coder)
{
    _bubble2_index = coder.containsValueForKey(Bubble2CodingKey) ? coder.decodeIntForKey(Bubble2CodingKey) : -1;
}

ConnectionTailPart::~ConnectionTailPart()
{
    if (_bubble2)
        _stopObservingBubble(_bubble2.get());
}

void ConnectionTailPart::encodeWithCoder(Coder& coder) const
{
    TailPart::encodeWithCoder(coder);
    // The index counts parts of every kind: with parts bubble, tail, bubble, the last bubble is
    // written as 2. It stays -1 without an element or when the bubble is not among its parts.
    int index = -1;
    const std::shared_ptr<BubblePart> to = bubble2();
    if (const CompoundElement* element = compound(); element && to) {
        const PartList& parts = element->parts();
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i] == to)
                index = int(i);
    }
    coder.encodeInt(index, Bubble2CodingKey);
}

std::shared_ptr<BubblePart> ConnectionTailPart::bubble2() const
{
    std::lock_guard lock(_bubble2Mutex);
    return _bubble2;
}

void ConnectionTailPart::setBubble2(const std::shared_ptr<BubblePart>& newBubble)
{
    if (newBubble == bubble2())
        return;
    PropertyChange change(this, u"bubble2"_s);
    std::shared_ptr<BubblePart> old;
    {
        // Held for the swap only: the mutex is not recursive, so calling bubble2() under it would
        // deadlock. The old bubble stays alive in the local until its observation ends.
        std::lock_guard lock(_bubble2Mutex);
        old = std::exchange(_bubble2, newBubble);
    }
    _stopObservingBubble(old.get());
    _observeBubble(newBubble.get());
    _dropCachedPath();
    _refreshFrame();
}

Point ConnectionTailPart::head() const
{
    // The local shared pointer keeps the bubble alive while its path is read, even if another
    // thread replaces it.
    const std::shared_ptr<BubblePart> to = bubble2();
    if (!to)
        return TailPart::head();
    return centroid(to->path());
}

void ConnectionTailPart::reconnect()
{
    std::shared_ptr<BubblePart> second = _bubbleAtIndex(_bubble2_index);
    std::shared_ptr<BubblePart> first = _bubbleAtIndex(_decodedBubbleIndex());
    // Checked before anything is set, so a failure changes neither end. Equal indexes, such as 0
    // and 0, fail too.
    if (!first || !second || first == second) {
        logFailure(u"ConnectionTailPart: \"_bubble\" %1 or \"_bubble2\" %2 names no bubble of the balloon; "
                   "the connection is dropped"_s.arg(_decodedBubbleIndex())
                       .arg(_bubble2_index));
        return;
    }
    setBubble2(second);
    TailPart::reconnect();
}

bool ConnectionTailPart::isConnected() const
{
    const std::shared_ptr<BubblePart> to = bubble2();
    return bubble() && to && bubble() != to;
}

void ConnectionTailPart::addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context)
{
    TailPart::addPropertyObserver(observer, options, context);
    removeObserver(observer, u"head"_s);
}

void ConnectionTailPart::removePropertyObserver(KeyValueObserver* observer)
{
    addObserver(observer, u"head"_s);  // balances the removal below
    TailPart::removePropertyObserver(observer);
}

[[maybe_unused]] static const bool registeredConnectionTailPart =
    (ClassRegistry::registerClass<ConnectionTailPart>(), true);
