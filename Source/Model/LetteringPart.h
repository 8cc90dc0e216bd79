// One line of display lettering: a text part that does not lay its text out but turns it into
// glyph outlines, spaced, set on an alternating baseline, side by side or stacked, and warped
// into a four-sided envelope (its frame, or the outline the user bent).
//
// The glyphs are made from the text with the element's font and rebuilt lazily when the text,
// font, spacing, baseline or orientation change; the envelope is read on every warp.
//
// Coordinates: the glyph outlines run y down (the sheet's way) from a pen at (0, 0) on the
// baseline; the part's frame lies in the lettering element's space.
//
// Threads: the text changes on the main thread; the glyphs are made, warped and drawn also on
// a worker while the element draws under its sheet's draw lock (the part's own lock guards
// them).
#pragma once

#include "Model/TextPart.h"
#include "Frameworks/BrenkPathKit/DWBezier.h"

#include <mutex>
#include <optional>
#include <vector>

// How far the lines of a straight side sit from its ends in the warp (not 1/3, as artwork
// made with the earlier releases expects).
inline constexpr float kLetteringLineControlFactor = 0.3333f;

class LetteringPart : public TextPart
{
    Q_OBJECT
    Q_PROPERTY(bool needsGlyphRebuild READ needsGlyphRebuild WRITE setNeedsGlyphRebuild)

public:
    static bool shouldObserve(const QString& key);

    // The text part's initialisers; glyphs and path are rebuilt on first use.
    LetteringPart(CompoundElement* element, const AttributedString& text, const Rect& frame);
    explicit LetteringPart(Coder& coder);
    ~LetteringPart() override;

    // The glyphs are made at once: the font is only known through the element.
    void setCompound(CompoundElement* compound) override;
    // Empty text is refused (lettering never becomes empty); else a glyph rebuild follows.
    void setText(const AttributedString& text) override;

    // ---- Envelope and outlines ----

    // The envelope: the bent outline fitted to the frame, else the frame.
    BezierPath path() const override;
    // Inside the envelope (element space).
    bool containsPoint(Point point, float tolerance) const override;
    // The glyph outlines joined, warped into the envelope, turned with the part.
    BezierPath transformedPath() const;
    // Every glyph warped and turned on its own, last glyph first.
    std::vector<BezierPath> transformedGlyphs() const;
    // The glyphs as set, before warping (baseline deviations applied).
    BezierPath unwarpedPath() const;
    // The union of the unwarped glyphs, made once per rebuild.
    BezierPath _unbilbedOutlinePath() const;

    // ---- Rebuilding ----

    void regenerateGlyphsFromText();
    void rebuildPathFromGlyphs();
    bool needsGlyphRebuild() const;
    void setNeedsGlyphRebuild(bool needs);
    // +b for odd glyphs, -b for even ones (b = "lettering_baseline"): y-up in the letters'
    // terms, so even glyphs sit lower on the page; across for vertical lettering.
    float _baselineDeviationForGlyph(int index) const;
    // Where the deviation moves the glyph, on the page (y down).
    Point _deviationOffsetForGlyph(int index) const;

    // ---- Warp into the envelope ----

    // The path mapped from the rectangle onto the envelope (see the source).
    BezierPath deformBezierPath(const BezierPath& path) const;
    static BezierPath deformBezierPath(const BezierPath& path, const Rect& from, const std::vector<DWBezier>& envelope);
    static Point deformPoint(Point point, const Rect& from, const std::vector<DWBezier>& envelope,
                             Point* horizontalTangent = nullptr, Point* verticalTangent = nullptr);
    static Point deformTangent(Point control, Point anchor, const Rect& from, const std::vector<DWBezier>& envelope);

    // ---- Text hooks that do nothing for lettering ----

    void sizeToFit() override {}
    void sizeToFitIfNeeded() override {}
    void resizeToFitLayout() override {}
    void drawText(QPainter&) override {}
    // The whole text, nothing laid out.
    TextRange doLayout() override;

private:
    void _rebuildIfNeeded() const;
    void _regenerateGlyphsLocked();
    void _rebuildPathLocked();
    int _orientation() const;

    mutable std::recursive_mutex _letteringMutex;  // guards everything below
    mutable std::optional<BezierPath> _cachedUnbilbedOutlinePath;
    std::vector<BezierPath> _glyphPaths;
    BezierPath _path;
    bool _needsPathRebuild = true;
    bool _needsGlyphRebuild = true;
};
