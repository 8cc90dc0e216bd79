#include "Platform/Imaging/DrawingNode.h"

#include "Platform/Imaging/PixelConversion.h"
#include "Platform/Core/Log.h"

#include <QPainter>

#include <cstring>

DrawingNode::DrawingNode(int width, int height, std::function<void(QPainter&)> draw)
    : _width(width), _height(height), _draw(std::move(draw))
{
    setExtent(Rect(0, 0, float(width), float(height)));
}

void DrawingNode::drawOnce() const
{
    QImage image(_width, _height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        logFailure(QStringLiteral("not enough memory to draw a %1 x %2 picture").arg(_width).arg(_height));
        return;
    }
    image.fill(Qt::transparent);
    if (_draw) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        _draw(painter);
    }
    _image = image;
}

void DrawingNode::renderInside(const PixelBuffer& out) const
{
    std::call_once(_drawn, [this] { drawOnce(); });
    if (_image.isNull()) {
        out.clear();
        return;
    }
    const int topRow = _height - 1;
    for (int y = out.rect.y; y < out.rect.maxY(); ++y)
        readPixels(QImage::Format_ARGB32_Premultiplied, _image.constScanLine(topRow - y), out.rect.x,
                   out.rect.w, out.row(y));
}
