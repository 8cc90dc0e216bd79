// A vector brush: coloured artwork (paths, each with its own colour) read from an SVG file and
// drawn flat or bent along another path. Elements stroke their outlines with brushes, the
// resource registry draws brush icons with them, and SVG shape resources keep their artwork in
// one.
//
// The artwork's x runs along the path it is drawn along and its y across it: the artwork's
// bounds width spans the whole length of each run of that path, and its bounds height is
// scaled to width(). Brushes loaded as resources are centred first, so that the artwork starts
// at x = 0 and its middle lies on the path.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/Geometry.h"

#include <QString>

#include <memory>
#include <vector>

class QPainter;
namespace tinyxml2 {
class XMLElement;
}

class DWVectorBrush
{
public:
    // No artwork, width 10, start offset 0.
    DWVectorBrush();
    // Reads the artwork of an SVG file. A file that cannot be read logs one line and gives a
    // brush without artwork.
    explicit DWVectorBrush(const QString& svgFile);
    static std::shared_ptr<DWVectorBrush> vectorBrushWithSVGFile(const QString& svgFile);

    // A brush is shared by reference; copy() makes the independent copy.
    DWVectorBrush(const DWVectorBrush&) = delete;
    DWVectorBrush& operator=(const DWVectorBrush&) = delete;
    DWVectorBrush(DWVectorBrush&&) = default;
    DWVectorBrush& operator=(DWVectorBrush&&) = default;

    // A new brush with copies of the artwork; width and start offset start afresh (10 and 0).
    std::shared_ptr<DWVectorBrush> copy() const;

    void addPath(const BezierPath& path, const Color& color);

    // Drawing bent along a path. The "withColor" forms draw in the given colour with the alpha
    // of each path's own colour. Fills batch consecutive even-odd paths of equal colour into
    // one fill. The painter keeps the last colour as its pen and brush.
    void strokePath(QPainter& painter, const BezierPath& path, const Color& color) const;
    void strokePath(QPainter& painter, const BezierPath& path) const;
    void fillPath(QPainter& painter, const BezierPath& path, const Color& color) const;
    void fillPath(QPainter& painter, const BezierPath& path) const;

    // Drawing the artwork flat. Strokes use the first path's colour for every path
    // (strokeWithColor: the given colour with the first path's alpha); fills use each path's
    // own colour (fillWithColor: the given colour with each path's alpha).
    void strokeWithColor(QPainter& painter, const Color& color) const;
    void stroke(QPainter& painter) const;
    void fillWithColor(QPainter& painter, const Color& color) const;
    void fill(QPainter& painter) const;

    // The union of the bounds of all paths; ZeroRect without artwork.
    Rect bounds() const;
    void transformUsingAffineTransform(const AffineTransform& transform);
    // Moves the artwork so that its bounds start at x = 0 and its vertical middle is y = 0.
    void center();

    const std::vector<BezierPath>& paths() const { return _paths; }
    const std::vector<Color>& colors() const { return _colors; }
    float width() const { return _width; }
    void setWidth(float width) { _width = width; }
    // Where along a closed path the artwork starts, as a fraction of the artwork's width.
    float startOffset() const { return _startOffset; }
    void setStartOffset(float startOffset) { _startOffset = startOffset; }

private:
    void _parseXMLElement(const tinyxml2::XMLElement* element);
    void _parseXMLElement(const tinyxml2::XMLElement* element, const Color& color);

    // The artwork paths bent along a path, in order.
    std::vector<BezierPath> warpedPaths(const BezierPath& path) const;
    void fillWarped(QPainter& painter, const BezierPath& path, const Color* color) const;

    std::vector<BezierPath> _paths;
    std::vector<Color> _colors;
    float _width = 10;
    float _startOffset = 0;
};
