/*
 * Turns a string into glyph outlines with Qt's text layout, joins them and bends the result into
 * an envelope. Data passes through stages: text and style values give _glyphPaths, these shifted
 * off the baseline give _path, its union is cached, and the deform functions map the union's
 * bounds onto the envelope. Two flags mark stale stages, and a getter does the outstanding work
 * before it answers, glyphs before path because new glyphs outdate the path. All stages share
 * state under one recursive mutex, which _rebuildIfNeeded and the functions ending in Locked
 * expect their caller to hold. The static warp functions touch no member state.
 */
#include "Model/LetteringPart.h"

#include "Foundation/Object+DWAdditions.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwIntersect.h"
#include "Model/CompoundElement.h"
#include "Model/Lettering.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/StyleDef.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A rectangle side of no extent divides by 1: that axis is left unscaled.
float safeExtent(float extent)
{
    return (extent != 0 && std::isfinite(extent)) ? extent : 1.0f;
}

Point scaled(Point p, float s)
{
    return Point(p.x * s, p.y * s);
}

Point plus(Point a, Point b)
{
    return Point(a.x + b.x, a.y + b.y);
}

Point minus(Point a, Point b)
{
    return Point(a.x - b.x, a.y - b.y);
}

// The start direction of a side per unit of its length; nothing for a side without length.
Point unitDirection(Point control, Point end, float length)
{
    // The negated comparison also turns away NaN, which is not greater than zero.
    if (!(length > 0) || !std::isfinite(length))
        return Point(0, 0);
    return scaled(minus(control, end), 1.0f / length);
}

// A QPainterPath's elements appended to the path.
void appendQPainterPath(BezierPath& path, const QPainterPath& qpath, Point offset)
{
    const int count = qpath.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = qpath.elementAt(i);
        const Point p(float(e.x) + offset.x, float(e.y) + offset.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Qt's paths have no close element, so a contour is closed when the next one begins;
            // the last one is closed after the loop.
            if (!path.isEmpty() && i > 0)
                path.closePath();
            path.moveToPoint(p);
            break;
        case QPainterPath::LineToElement:
            path.lineToPoint(p);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic as three elements: this one holds the first control point, the
            // next two the second control point and the end. curveToPoint takes the end first, and
            // the index then skips the two elements already read.
            const QPainterPath::Element c2 = qpath.elementAt(i + 1);
            const QPainterPath::Element to = qpath.elementAt(i + 2);
            path.curveToPoint(Point(float(to.x) + offset.x, float(to.y) + offset.y), p,
                              Point(float(c2.x) + offset.x, float(c2.y) + offset.y));
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    if (count > 0)
        path.closePath();
}

}

bool LetteringPart::shouldObserve(const QString& key)
{
    // The cached outline and the rebuild flag follow from text and style, so they are answered
    // here with false; other keys are left to the text part.
    if (key == u"cachedUnbilbedOutlinePath"_s || key == u"cachedUnbilbedOutlinePathOrigin"_s
        || key == u"needsGlyphRebuild"_s)
        return false;
    return TextPart::shouldObserve(key);
}

LetteringPart::LetteringPart(CompoundElement* element, const AttributedString& text, const Rect& frame)
    : TextPart(element, text, frame)
{
    // This reserves capacity only. Ligatures and combined characters can make the glyph count
    // differ from the text length.
    _glyphPaths.reserve(size_t(text.length()));
}

LetteringPart::LetteringPart(Coder& coder) : TextPart(coder)
{
}

LetteringPart::~LetteringPart() = default;

void LetteringPart::setCompound(CompoundElement* element)
{
    // The base call must come first: the orientation is read from the compound and the font is
    // known only through it. With a null compound the glyph step returns early and the old glyphs
    // stay.
    TextPart::setCompound(element);
    std::lock_guard lock(_letteringMutex);
    _regenerateGlyphsLocked();
    _rebuildPathLocked();
}

void LetteringPart::setText(const AttributedString& newText)
{
    if (newText.isEmpty())
        return;
    TextPart::setText(newText);
    // The flag is set after the text is stored, so a getter that finds it raised reads the new
    // string. The glyphs themselves are made on next use.
    setNeedsGlyphRebuild(true);
}

TextRange LetteringPart::doLayout()
{
    return TextRange(0, text().length());
}

// ============================================================================================
// Rebuilding
// ============================================================================================

bool LetteringPart::needsGlyphRebuild() const
{
    std::lock_guard lock(_letteringMutex);
    return _needsGlyphRebuild;
}

void LetteringPart::setNeedsGlyphRebuild(bool needs)
{
    std::lock_guard lock(_letteringMutex);
    _needsGlyphRebuild = needs;
}

int LetteringPart::_orientation() const
{
    // The cast gives null for a null compound as well as for another kind of element; both count
    // as side by side, orientation 0.
    if (const auto* lettering = qobject_cast<const Lettering*>(compound()))
        return lettering->orientation();
    return 0;
}

float LetteringPart::_baselineDeviationForGlyph(int index) const
{
    const float b = floatValueForKey(StyleLetteringBaseline);
    return (index % 2 == 1) ? b : -b;
}

// With a baseline value of 2, glyph 0 has deviation -2 and moves to y +2, glyph 1 moves to y -2.
// Stacked letters move across instead, to x -2 and x +2.
Point LetteringPart::_deviationOffsetForGlyph(int index) const
{
    const float d = _baselineDeviationForGlyph(index);
    // Up in the letters' terms is toward smaller y on the page.
    return _orientation() != 0 ? Point(d, 0) : Point(0, -d);
}

void LetteringPart::regenerateGlyphsFromText()
{
    std::lock_guard lock(_letteringMutex);
    _regenerateGlyphsLocked();
}

void LetteringPart::_regenerateGlyphsLocked()
{
    const QString characters = text().string();
    // Returning here keeps the old glyphs and leaves the rebuild flag as it was, so a raised flag
    // makes the next getter try again.
    if (characters.isEmpty() || !compound())
        return;
    const QVariant fontValue = valueForKey(StyleFontFont);
    const QFont font = fontValue.metaType() == QMetaType::fromType<QFont>() ? fontValue.value<QFont>() : QFont();
    const float spacing = floatValueForKey(StyleLetteringSpacing);
    const bool vertical = _orientation() != 0;

    QTextLayout layout(characters, font);
    layout.beginLayout();
    // Only one line is created, so its huge width keeps the text from wrapping; characters past a
    // wrap would yield no glyphs.
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();

    _glyphPaths.clear();
    Point pen(0, 0);
    // Qt answers -1 as the point size of a font set in pixels, hence the second choice.
    const float pointSize = font.pointSizeF() > 0 ? float(font.pointSizeF()) : float(font.pixelSize());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            BezierPath glyph;
            appendQPainterPath(glyph, raw.pathForGlyph(indexes[i]), pen);
            // Every glyph turns the same way, so the glyphs unite cleanly.
            if (area(glyph) < 0)
                glyph = glyph.bezierPathByReversingPath();
            const QPointF advance = i < advances.size() ? advances[i] : QPointF();
            if (vertical) {
                // Stacked glyphs step by the font size, not by their own advance: size 24 with
                // spacing 2 moves the pen 26 down each time, and x stays 0.
                pen.y += pointSize + spacing;
            } else {
                pen.x += float(advance.x()) + spacing;
                pen.y += float(advance.y());
            }
            // A glyph without an outline, such as a space, is stored too. It keeps its index, so
            // it counts in the even and odd alternation of the baseline.
            _glyphPaths.push_back(std::move(glyph));
        }
    }
    // The old path and its union belong to the previous glyphs, so both are dropped and the path
    // flag is raised for _rebuildIfNeeded to act on.
    _needsGlyphRebuild = false;
    _needsPathRebuild = true;
    _cachedUnbilbedOutlinePath.reset();
    _path = BezierPath();
}

void LetteringPart::rebuildPathFromGlyphs()
{
    std::lock_guard lock(_letteringMutex);
    _rebuildPathLocked();
}

void LetteringPart::_rebuildPathLocked()
{
    BezierPath path;
    for (size_t i = 0; i < _glyphPaths.size(); ++i) {
        // The shift is applied to a copy. The stored glyphs stay unshifted because
        // transformedGlyphs adds the same offset itself; shifting them here would count it twice.
        BezierPath glyph = _glyphPaths[i];
        const Point offset = _deviationOffsetForGlyph(int(i));
        if (offset.x != 0 || offset.y != 0)
            glyph.transformUsingAffineTransform(AffineTransform::translation(offset.x, offset.y));
        path.appendBezierPath(glyph);
    }
    _path = path;
    _cachedUnbilbedOutlinePath.reset();
    _needsPathRebuild = false;
}

// The caller must hold the lock. The path check comes second because making glyphs raises that
// flag, so one call settles both. The cast lets const getters fill what is in effect a cache.
void LetteringPart::_rebuildIfNeeded() const
{
    auto* self = const_cast<LetteringPart*>(this);
    if (_needsGlyphRebuild)
        self->_regenerateGlyphsLocked();
    if (_needsPathRebuild)
        self->_rebuildPathLocked();
}

BezierPath LetteringPart::unwarpedPath() const
{
    std::lock_guard lock(_letteringMutex);
    _rebuildIfNeeded();
    return _path;
}

BezierPath LetteringPart::_unbilbedOutlinePath() const
{
    std::lock_guard lock(_letteringMutex);
    _rebuildIfNeeded();
    // The union is kept until the glyphs or the path are rebuilt. An empty path skips the union
    // and caches an empty result.
    if (!_cachedUnbilbedOutlinePath)
        _cachedUnbilbedOutlinePath = _path.isEmpty() ? BezierPath() : combineBezierPaths(std::vector<BezierPath>{_path});
    return *_cachedUnbilbedOutlinePath;
}

// ============================================================================================
// Envelope and outlines
// ============================================================================================

BezierPath LetteringPart::path() const
{
    if (isBILBed())
        return Part::path();
    return BezierPath::bezierPathWithRect(frame());
}

bool LetteringPart::containsPoint(Point point, float tolerance) const
{
    // The leading :: picks the free function; without it the name would find this member.
    return ::containsPoint(path(), point, tolerance);
}

BezierPath LetteringPart::transformedPath() const
{
    // The warp comes before the turn because the envelope is not rotated: the bent outline is
    // turned as a whole about the part's center.
    BezierPath result = deformBezierPath(_unbilbedOutlinePath());
    const float a = angle();
    if (a != 0)
        result.transformUsingAffineTransform(transformToRotateByDegrees(a, center()));
    return result;
}

std::vector<BezierPath> LetteringPart::transformedGlyphs() const
{
    std::vector<BezierPath> glyphs;
    std::vector<Point> offsets;
    {
        std::lock_guard lock(_letteringMutex);
        _rebuildIfNeeded();
        // The glyphs are copied under the lock, so the slow warping below does not hold it.
        glyphs = _glyphPaths;
    }
    const BezierPath outline = _unbilbedOutlinePath();
    // Every glyph is measured against the bounds of the whole outline, not its own. That puts each
    // one at its place in the word instead of stretching it over the full envelope.
    const Rect from = outline.bounds();
    const std::vector<DWBezier> envelope = bezierArray(path());
    const float a = angle();
    const AffineTransform turn = transformToRotateByDegrees(a, center());
    std::vector<BezierPath> result;
    result.reserve(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        BezierPath glyph = glyphs[i];
        const Point offset = _deviationOffsetForGlyph(int(i));
        if (offset.x != 0 || offset.y != 0)
            glyph.transformUsingAffineTransform(AffineTransform::translation(offset.x, offset.y));
        glyph = deformBezierPath(glyph, from, envelope);
        if (a != 0)
            glyph.transformUsingAffineTransform(turn);
        result.insert(result.begin(), std::move(glyph));
    }
    return result;
}

// ============================================================================================
// Warp into the envelope
// ============================================================================================

BezierPath LetteringPart::deformBezierPath(const BezierPath& source) const
{
    return deformBezierPath(source, _unbilbedOutlinePath().bounds(), bezierArray(path()));
}

// Maps a point of the rectangle into the envelope. Its fractions u and v run from 0 to 1 across
// and down the rectangle. u picks point A on side 0 and point B on side 2, a cubic is drawn
// between them with its end directions blended from sides 3 and 1, and v picks the result on that
// cubic.
Point LetteringPart::deformPoint(Point p, const Rect& r, const std::vector<DWBezier>& s, Point* horizontalTangent,
                                 Point* verticalTangent)
{
    // The sides follow one another around the envelope, so sides 2 and 3 run against 0 and 1.
    // Reversed, opposite sides share a direction and one parameter fits both.
    const DWBezier a = s[2].bezierByReversingBezier();
    const DWBezier l = s[3].bezierByReversingBezier();
    const float u = (p.x - r.origin.x) / safeExtent(r.size.width);
    const float v = (p.y - r.origin.y) / safeExtent(r.size.height);
    const Point A = s[0].pointForParameter(u);
    const Point B = a.pointForParameter(u);
    const float d = DWDistanceBetweenPoints(A, B);
    // Directions are taken per unit of side length and scaled by d later. A straight side 90 long
    // with its control point 30 from the end gives 30/90; for d = 60 the handle is 20 long.
    const Point ts = DWPointAlongLine(unitDirection(l.tanFrom(), l.from(), l.arcLength()),
                                      unitDirection(s[1].tanFrom(), s[1].from(), s[1].arcLength()), u);
    const Point te = DWPointAlongLine(unitDirection(l.tanTo(), l.to(), l.arcLength()),
                                      unitDirection(s[1].tanTo(), s[1].to(), s[1].arcLength()), u);
    const DWBezier c(A, plus(A, scaled(ts, d)), plus(B, scaled(te, d)), B);
    // The tangent across comes from a curve blended between sides 0 and 2 at height v, the tangent
    // down from the connecting cubic itself.
    if (horizontalTangent)
        *horizontalTangent = s[0].intermediateBezier(a, v).tangentForParameter(u);
    if (verticalTangent)
        *verticalTangent = c.tangentForParameter(v);
    return c.pointForParameter(v);
}

// A control point is not mapped by its own position. Its offset from the anchor is split into
// shares of width and height and laid along the two tangents at the mapped anchor, which keeps the
// joint direction consistent. For a width of 60, a control 10 to the right gives du = 3 * 10 / 60
// = 0.5.
Point LetteringPart::deformTangent(Point control, Point anchor, const Rect& r, const std::vector<DWBezier>& s)
{
    Point h, v;
    const Point f = deformPoint(anchor, r, s, &h, &v);
    const float du = 3.0f * (control.x - anchor.x) / safeExtent(r.size.width);
    const float dv = 3.0f * (control.y - anchor.y) / safeExtent(r.size.height);
    return Point(f.x + du * h.x + dv * v.x, f.y + du * h.y + dv * v.y);
}

BezierPath LetteringPart::deformBezierPath(const BezierPath& source, const Rect& r, const std::vector<DWBezier>& s)
{
    if (source.isEmpty())
        return BezierPath();
    if (s.size() != 4) {
        // An envelope that is not four-sided: the glyphs are only fitted to its bounds.
        BezierPath fitted = source;
        // Without any sides the target stays the source rectangle.
        Rect target = r;
        BezierPath envelope;
        for (const DWBezier& side : s)
            envelope.appendBezierPath(bezierPathFromBezierArray({side}, false));
        if (!envelope.isEmpty())
            target = envelope.bounds();
        fitPathToRect(fitted, target);
        return fitted;
    }
    BezierPath result;
    // The winding rule is carried over so that holes in letters are filled as in the source.
    result.setWindingRule(source.windingRule());
    Point current(0, 0);
    Point subpathStart(0, 0);
    // current stays in source coordinates, since both deform calls expect unwarped input, and it
    // moves on only after the first control point has used it as its anchor.
    auto curve = [&](Point c1, Point c2, Point end) {
        result.curveToPoint(deformPoint(end, r, s), deformTangent(c1, current, r, s), deformTangent(c2, end, r, s));
        current = end;
    };
    // A straight line must be able to bend, so it is sent through the warp as a cubic. From x 0 to
    // 30 its control points lie at 9.999 and 20.001.
    auto line = [&](Point end) {
        const Point c1 = plus(current, scaled(minus(end, current), kLetteringLineControlFactor));
        const Point c2 = plus(end, scaled(minus(current, end), kLetteringLineControlFactor));
        curve(c1, c2, end);
    };
    Point points[3];
    const int count = source.elementCount();
    for (int i = 0; i < count; ++i) {
        switch (source.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            result.moveToPoint(deformPoint(points[0], r, s));
            current = subpathStart = points[0];
            break;
        case BezierPathElement::LineTo:
            line(points[0]);
            break;
        case BezierPathElement::CurveTo:
            curve(points[0], points[1], points[2]);
            break;
        case BezierPathElement::ClosePath:
            // The closing edge is drawn as a warped line first; closePath alone would join the
            // ends with a straight one.
            line(subpathStart);
            result.closePath();
            current = subpathStart;
            break;
        }
    }
    return result;
}

REGISTER_SHOULD_OBSERVE(LetteringPart);
// The comma expression runs the registration while this constant is initialised; true is merely
// the value it keeps.
[[maybe_unused]] static const bool registeredLetteringPart = (ClassRegistry::registerClass<LetteringPart>(), true);
