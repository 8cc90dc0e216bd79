#include "BrenkPathKit/DWVectorBrush.h"

#include "BrenkPathKit/BezierPath+dwSVG.h"
#include "BrenkPathKit/BezierPath+dwWarp.h"
#include "Platform/Core/Log.h"

#include <QFile>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tinyxml2.h>

namespace {

// Makes the colour current for both filling and stroking, as setting a colour does.
void setColor(QPainter& painter, const Color& color)
{
    const QColor c = color.toQColor();
    painter.setPen(QPen(QBrush(c), 1));
    painter.setBrush(c);
}

// The colour attributes of an element over the colour it starts from: "color" wins over
// "stroke" and "stroke" over "fill"; values that are not colours change nothing. Then
// "opacity" sets the alpha.
float opacityFromSVGValue(const char* value)
{
    // Opacities outside 0...1 are clamped to it, as SVG renderers do.
    return std::clamp(numberFromSVGValue(value), 0.0f, 1.0f);
}

Color colorOfElement(const tinyxml2::XMLElement* element, Color color)
{
    for (const char* name : {"fill", "stroke", "color"}) {
        if (const char* value = element->Attribute(name)) {
            if (const std::optional<Color> c = colorFromSVGValue(value))
                color = *c;
        }
    }
    if (const char* opacity = element->Attribute("opacity"))
        color = color.colorWithAlphaComponent(opacityFromSVGValue(opacity));
    return color;
}

} // namespace

DWVectorBrush::DWVectorBrush() = default;

DWVectorBrush::DWVectorBrush(const QString& svgFile)
{
    tinyxml2::XMLDocument document;
    if (document.LoadFile(QFile::encodeName(svgFile).constData()) != tinyxml2::XML_SUCCESS) {
        logFailure(QStringLiteral("XML document can't be opened"));
        return;
    }
    const tinyxml2::XMLElement* svg = document.FirstChildElement("svg");
    if (!svg)
        return;
    for (const tinyxml2::XMLElement* child = svg->FirstChildElement(); child;
         child = child->NextSiblingElement())
        _parseXMLElement(child, Color::blackColor());
}

std::shared_ptr<DWVectorBrush> DWVectorBrush::vectorBrushWithSVGFile(const QString& svgFile)
{
    return std::make_shared<DWVectorBrush>(svgFile);
}

std::shared_ptr<DWVectorBrush> DWVectorBrush::copy() const
{
    auto brush = std::make_shared<DWVectorBrush>();
    brush->_paths = _paths;
    brush->_colors = _colors;
    return brush;
}

void DWVectorBrush::_parseXMLElement(const tinyxml2::XMLElement*)
{
}

void DWVectorBrush::_parseXMLElement(const tinyxml2::XMLElement* element, const Color& color)
{
    const char* name = element->Name();
    if (std::strcmp(name, "g") == 0) {
        // A group's colour starts from black, not from the colour of the group around it;
        // its "fill-opacity" wins over its "opacity".
        Color groupColor = colorOfElement(element, Color::blackColor());
        if (const char* fillOpacity = element->Attribute("fill-opacity"))
            groupColor = groupColor.colorWithAlphaComponent(opacityFromSVGValue(fillOpacity));
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            _parseXMLElement(child, groupColor);
        return;
    }
    const bool polygon = std::strcmp(name, "polygon") == 0;
    if (polygon || std::strcmp(name, "polyline") == 0) {
        const char* points = element->Attribute("points");
        if (!points)
            return;
        addPath(bezierPathFromSVGPoints(points, polygon), colorOfElement(element, color));
        return;
    }
    if (std::strcmp(name, "path") == 0) {
        const char* data = element->Attribute("d");
        if (!data)
            return;
        BezierPath path;
        _decodeSVGPathData(path, data);
        addPath(path, colorOfElement(element, color));
    }
}

void DWVectorBrush::addPath(const BezierPath& path, const Color& color)
{
    _paths.push_back(path);
    _colors.push_back(color);
}

std::vector<BezierPath> DWVectorBrush::warpedPaths(const BezierPath& path) const
{
    const Rect b = bounds();
    std::vector<BezierPath> warped;
    warped.reserve(_paths.size());
    for (const BezierPath& artwork : _paths)
        warped.push_back(
            bezierPathWarpedOnPath(artwork, path, Width(b), Height(b), _width, _startOffset));
    return warped;
}

void DWVectorBrush::strokePath(QPainter& painter, const BezierPath& path, const Color& color) const
{
    const std::vector<BezierPath> warped = warpedPaths(path);
    for (size_t i = 0; i < warped.size(); ++i) {
        setColor(painter, color.colorWithAlphaComponent(_colors[i].alphaComponent()));
        warped[i].stroke(painter);
    }
}

void DWVectorBrush::strokePath(QPainter& painter, const BezierPath& path) const
{
    const std::vector<BezierPath> warped = warpedPaths(path);
    for (size_t i = 0; i < warped.size(); ++i) {
        setColor(painter, _colors[i]);
        warped[i].stroke(painter);
    }
}

void DWVectorBrush::fillWarped(QPainter& painter, const BezierPath& path, const Color* color) const
{
    std::vector<BezierPath> warped = warpedPaths(path);
    if (warped.empty())
        return;

    auto fillBatch = [&](const BezierPath& batch, const Color& batchColor) {
        setColor(painter,
                 color ? color->colorWithAlphaComponent(batchColor.alphaComponent()) : batchColor);
        batch.fill(painter);
    };

    // Consecutive even-odd paths of one colour are filled as one path, so that where they
    // overlap the even-odd rule applies across them.
    BezierPath batch = std::move(warped[0]);
    size_t batchIndex = 0;
    for (size_t i = 1; i < warped.size(); ++i) {
        if (batch.windingRule() == WindingRule::EvenOdd
            && warped[i].windingRule() == WindingRule::EvenOdd
            && _colors[i] == _colors[batchIndex]) {
            batch.appendBezierPath(warped[i]);
            continue;
        }
        fillBatch(batch, _colors[batchIndex]);
        batch = std::move(warped[i]);
        batchIndex = i;
    }
    fillBatch(batch, _colors[batchIndex]);
}

void DWVectorBrush::fillPath(QPainter& painter, const BezierPath& path, const Color& color) const
{
    fillWarped(painter, path, &color);
}

void DWVectorBrush::fillPath(QPainter& painter, const BezierPath& path) const
{
    fillWarped(painter, path, nullptr);
}

void DWVectorBrush::strokeWithColor(QPainter& painter, const Color& color) const
{
    if (_paths.empty())
        return;
    setColor(painter, color.colorWithAlphaComponent(_colors.front().alphaComponent()));
    for (const BezierPath& artwork : _paths)
        artwork.stroke(painter);
}

void DWVectorBrush::stroke(QPainter& painter) const
{
    if (_paths.empty())
        return;
    setColor(painter, _colors.front());
    for (const BezierPath& artwork : _paths)
        artwork.stroke(painter);
}

void DWVectorBrush::fillWithColor(QPainter& painter, const Color& color) const
{
    for (size_t i = 0; i < _paths.size(); ++i) {
        setColor(painter, color.colorWithAlphaComponent(_colors[i].alphaComponent()));
        _paths[i].fill(painter);
    }
}

void DWVectorBrush::fill(QPainter& painter) const
{
    for (size_t i = 0; i < _paths.size(); ++i) {
        setColor(painter, _colors[i]);
        _paths[i].fill(painter);
    }
}

Rect DWVectorBrush::bounds() const
{
    Rect result;
    for (const BezierPath& artwork : _paths)
        result = UnionRect(result, artwork.bounds());
    return result;
}

void DWVectorBrush::transformUsingAffineTransform(const AffineTransform& transform)
{
    for (BezierPath& artwork : _paths)
        artwork.transformUsingAffineTransform(transform);
}

void DWVectorBrush::center()
{
    const Rect b = bounds();
    transformUsingAffineTransform(
        AffineTransform::translation(-b.origin.x, -b.origin.y - b.size.height / 2));
}
