// Internal: a source node whose bitmap is drawn by a callback the first time it is needed.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <QImage>

#include <functional>
#include <mutex>

class QPainter;

class DrawingNode : public ImageNode
{
public:
    DrawingNode(int width, int height, std::function<void(QPainter&)> draw);
    void renderInside(const PixelBuffer& out) const override;

private:
    void drawOnce() const;

    const int _width;
    const int _height;
    const std::function<void(QPainter&)> _draw;
    mutable std::once_flag _drawn;
    mutable QImage _image;
};
