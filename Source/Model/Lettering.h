// Display lettering: a short text (a title, a sound effect) drawn as the outlines of its glyphs,
// spaced, on an alternating baseline, side by side or stacked, warped into a four-sided
// envelope the user bends by hand, and filled and stroked like a shape with several nested
// outline strokes in alternating colours, either as one joined shape or glyph by glyph.
//
// A compound element whose parts are LetteringParts; it always keeps at least one.
#pragma once

#include "Model/CompoundElement.h"

#include <atomic>
#include <optional>

class LetteringPart;

// The most outline strokes drawn, whatever "lettering_outlineCount" a file holds.
inline constexpr int kLetteringMaximumOutlineCount = 32;

class Lettering : public CompoundElement
{
    Q_OBJECT
    Q_PROPERTY(int orientation READ orientation WRITE setOrientation)

public:
    // Base fragments, then "fill", "stroke", "font", "shadow", "threeD", "composite",
    // "reflection", "lettering".
    static QStringList requiredStyleFragments();
    // No shadow; "Zooom BB" 24 (or the user font).
    static void adjustDefaultValuesInStyle(StyleDef& style);
    // 166 x 75.
    static Size preferedSizeForBrowser();

    // Lettering with the frame and one part filling it, holding the text (the localised
    // "LetteringText" when none is given). Not clipped by panels.
    Lettering(const Rect& frame, const std::optional<AttributedString>& text, ElementContext* context,
              const std::shared_ptr<StyleDef>& style);
    Lettering(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // The compound element's keys, then "_orientation" (0 when absent).
    explicit Lettering(Coder& coder);
    ~Lettering() override;
    void encodeWithCoder(Coder& coder) const override;

    // The localised "LetteringTypeName".
    QString typeName() const override;
    bool isLettering() const override { return true; }
    bool panelizable() const override { return false; }
    // The envelope always has four sides.
    bool bilbCornersCanBeAdded() const override { return false; }
    bool bilbCornersCanBeRemoved() const override { return false; }

    // 0 horizontal; any other value stacks the glyphs downward.
    int orientation() const { return _orientation.load(std::memory_order_relaxed); }
    // A new value rebuilds the glyphs of every part.
    void setOrientation(int orientation);
    std::vector<std::shared_ptr<LetteringPart>> letteringParts() const;

    // Font, spacing and baseline rebuild the glyphs, however they change (the user, the
    // style, an undo).
    void setValueForKey(const QVariant& value, const QString& key) override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    // Marks every part for a glyph rebuild and drops the outline (the text stays as it is).
    void _restyleTextParts() override;
    // The last part stays.
    CompoundElement* deletePart(const std::shared_ptr<Part>& part) override;

    // ---- Outline, hits, drawing ----

    // The parts' warped glyph outlines (united when there are several).
    BezierPath _calcOutlinePath() override;
    // Inside any part's envelope.
    bool containsPoint(Point point, float tolerance) const override;
    // "stroke_width" times (outline count + 2): the width the nested strokes cover.
    float _strokeWidth() const override;
    // The outline count in use: "lettering_outlineCount" kept within 0 and the maximum.
    int _outlineCount() const;
    // While dragged or resized a drop of the cached rendering is held back (the interaction
    // redraws from it) and made once the interaction is over.
    void setCachedRepresentation(const QImage& representation) override;
    void drawElementUsingCache(QPainter& painter, bool useCache) override;
    // Joined or glyph by glyph, by "lettering_joined".
    void drawCachableAspects(QPainter& painter) override;
    // Lettering has no laid-out text to draw on top.
    void drawUncachableAspects(QPainter& painter) override;
    // The nested outline strokes of the path, widest first (only the innermost while dragging).
    void _strokePathOutlines(QPainter& painter, BezierPath path);
    void _drawJoinedLettering(QPainter& painter);
    void _drawUnjoinedLettering(QPainter& painter);
    // Whether a cache drop waits for the interaction to end.
    bool _hasHeldBackCacheDrop() const { return _cacheDropHeldBack; }

protected:
    // A new style may bring another font, spacing or baseline.
    void _updateStyle(const std::shared_ptr<StyleDef>& style) override;

private:
    static bool _shapesGlyphs(const QString& key);

    std::atomic<int> _orientation{0};
    bool _cacheDropHeldBack = false;
};
