// A speech or thought balloon: one or more bubbles (text parts with a body outline) and tails.
// A plain tail runs from its bubble to a head the user drags to the speaker; a connection tail
// joins two bubbles so that they read as one shape. The outline is the union of every part's
// outline, filled and stroked as one; the texts are drawn on top.
//
// The part rules keep the balloon whole: at least one bubble stays; a plain tail is removed
// only while another plain tail remains; connection tails come and go with their bubbles;
// every tail starts at a bubble of the same balloon.
#pragma once

#include "Model/CompoundElement.h"

#include <optional>

class BubblePart;
class TailPart;

class Balloon : public CompoundElement
{
    Q_OBJECT

public:
    // Base fragments, then "fill", "stroke", "shape", "balloon", "font", "text", "shadow",
    // "threeD", "composite", "reflection".
    static QStringList requiredStyleFragments();
    // Text centred both ways, the default balloon body, "DigitalStrip" 12 (or the user font).
    static void adjustDefaultValuesInStyle(StyleDef& style);
    // 139 x 102.
    static Size preferedSizeForBrowser();

    // A balloon with the frame: a bubble over the top six tenths holding the text (the
    // localised "BalloonText" when none is given) and a tail to (0.2 w, h). Not clipped by
    // panels.
    Balloon(const Rect& frame, const std::optional<AttributedString>& text, ElementContext* context,
            const std::shared_ptr<StyleDef>& style);
    Balloon(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // The compound element's keys; connection tails whose bubbles cannot be found are dropped.
    explicit Balloon(Coder& coder);
    ~Balloon() override;

    // "balloon_tailID".
    QString secondaryShapePropertyName() const override;
    bool panelizable() const override { return false; }
    // The localised "BalloonTypeName".
    QString typeName() const override;
    // "bubble" for "shape_shapeID", "tail" for "balloon_tailID".
    QString resourceTypeForKey(const QString& key) const override;

    // Bubbles front to back first, then tails: a bubble wins over a tail lying in front of it.
    std::shared_ptr<Part> partUnderPoint(Point point) const override;
    // Each further bubble brings a connection tail to the bubble before it. A tail without a
    // bubble (a copy) starts at the first bubble; a connection that joins no two bubbles is
    // refused (logged).
    CompoundElement* addPart(const std::shared_ptr<Part>& part) override;
    // The balloon's part rules (see the source); a refused deletion changes nothing.
    CompoundElement* deletePart(const std::shared_ptr<Part>& part) override;
    // Tails keep their heads on the page (connection tails recompute); other parts move.
    void adjustPart(Part* part, Point offset) override;
    // The tail's outline (and frame) is made again.
    void adjustTail(TailPart* tail);
    // Tails of all kinds, in list order.
    std::vector<std::shared_ptr<TailPart>> tails() const;
    std::vector<std::shared_ptr<BubblePart>> bubbles() const;

    // A changed bubble refreshes the plain tails and the connection tails touching it.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // A new body resource refreshes every tail (also when it comes from the style).
    void setValueForKey(const QVariant& value, const QString& key) override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

    // The union of the parts' outlines, each turned to one orientation, holes dropped, closed.
    BezierPath _calcOutlinePath() override;

protected:
    // A new style may name another tail.
    void _updateStyle(const std::shared_ptr<StyleDef>& style) override;

private:
    void _refreshTails();
};
