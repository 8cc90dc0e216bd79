// A balloon's tail: an outline from its bubble to a free head point that the user drags to the
// speaker. The outline is the tail resource named by "balloon_tailID" laid along the tail's
// spine: a straight line from the bubble's centroid to the head, or a spine bent by hand that
// keeps its shape relative to the line between its ends.
//
// The outline is cached and dropped whenever something it depends on changes: the head, the
// bent spine, the bubble (or its frame), the element's tail resource. A tail observes its
// element ("secondaryShapeID", "balloon_tailID") and its bubble ("frame") from its making until
// it is cleaned or let go.
//
// Threads: changes on the main thread; the outline is made on first use, also while the balloon
// draws on a worker under its sheet's draw lock (the cache and the head have their own lock).
#pragma once

#include "Model/Part.h"

#include <QPointer>

#include <memory>
#include <mutex>
#include <optional>

class BubblePart;

// The context of a tail's own observations: every one of them drops its cached outline.
extern void* const kKillCacheContext;

class TailPart : public Part
{
    Q_OBJECT
    Q_MOC_INCLUDE("Model/BubblePart.h")
    Q_PROPERTY(Point head READ head WRITE setHead)
    Q_PROPERTY(std::shared_ptr<BubblePart> bubble READ bubble WRITE setBubble)

public:
    // A tail of the element (observed at once) with the frame; no bubble, head at (0, 0).
    TailPart(CompoundElement* element, const Rect& frame);
    // The keys of Part (no "_angle"), "_head" and "_bubble" (the bubble's index, used once by
    // reconnect).
    explicit TailPart(Coder& coder);
    ~TailPart() override;
    void encodeWithCoder(Coder& coder) const override;

    // "balloon_tailID".
    QString keyPathsForShapeProperty() const override;
    bool canRotate() const override { return false; }
    bool isShapeEditable() const override { return false; }
    // "tail" for every key.
    QString resourceTypeForKey(const QString& key) const override;
    QString shapeType() const;

    // A tail resource of its own drops the outline.
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    // Moves the observation of the element's two keys to the new element.
    void setCompound(CompoundElement* compound) override;

    std::shared_ptr<BubblePart> bubble() const;
    // Holds and observes the new bubble, gives up the old one; drops the outline.
    void setBubble(const std::shared_ptr<BubblePart>& bubble);

    // The tip, in element space.
    virtual Point head() const;
    // Nothing for the current head; otherwise the outline is made again and the frame becomes
    // its bounds (without announcing the frame).
    void setHead(Point head);

    // Moving the frame drags the head along.
    void setFrameOrigin(Point origin) override;
    // Part's setter, then the element refits.
    void setFrame(const Rect& frame) override;
    // Drops the outline; a bent spine moves the head to its last corner (not while undoing or
    // redoing, which restore the head themselves).
    void setBilbedPath(const BezierPath& path) override;

    // The tail outline, cached; empty without a tail resource or a bubble.
    BezierPath path() const override;
    // The spine: the line from the bubble's centroid to the head, or the bent spine carried
    // over to those ends (moved, turned and stretched along the line between them).
    BezierPath baseLine() const;
    // The bend tools bend the spine, not the outline.
    BezierPath bilbablePath() const override { return baseLine(); }
    // The spine's corners without its two ends.
    std::vector<Point> corners() const override;
    // A bent tail takes the transformed spine; a straight one moves its head.
    void transformPart(const AffineTransform& transform) override;
    // Finds the bubble by its decoded index; an index that names no bubble attaches the tail
    // to the element's first bubble (logged).
    void reconnect() override;
    void clean() override;

    // Also the keys of the "balloon" style fragment.
    void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context) override;
    void removePropertyObserver(KeyValueObserver* observer) override;
    // Every observation drops the cached outline.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // Drops the cached outline.
    void _dropCachedPath();
    // The outline made anew and the frame set to its bounds.
    void _refreshFrame();
    // Where the tail starts: the centroid of the bubble's outline, the centre of its frame when
    // it has none.
    Point _startPoint() const;
    // The index read from a file; -1 when none.
    int _decodedBubbleIndex() const { return _bubble_index; }

protected:
    // The bubble at the index among the element's parts, nil when that part is none.
    std::shared_ptr<BubblePart> _bubbleAtIndex(int index) const;
    void _observeBubble(BubblePart* bubble);
    void _stopObservingBubble(BubblePart* bubble);
    void _storeHead(Point head);

private:
    void _observeElement(CompoundElement* element);
    void _stopObservingElement();

    int _bubble_index = -1;
    std::shared_ptr<BubblePart> _bubble;
    mutable std::mutex _tailMutex;  // guards _head and _cachedPath (drawing reads them on a worker)
    Point _head;
    mutable std::optional<BezierPath> _cachedPath;
    QPointer<CompoundElement> _observedElement;
};
