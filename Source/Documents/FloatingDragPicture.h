// The floating picture that follows a drag out of the browsers (the kit's drag image), as the
// document sees it: while a balloon is dragged over the canvas, the document swaps that picture
// for the icon of the balloon's shape over a balloon and back elsewhere. The kit registers the
// one picture of the process; without one, the document draws the icon into the canvas itself.
// Main thread only.
#pragma once

#include <QImage>
#include <QVariant>

class FloatingDragPicture
{
public:
    virtual ~FloatingDragPicture() = default;

    // Whether the picture is on screen now (a drag carries it).
    virtual bool isShown() const = 0;
    virtual QImage image() const = 0;
    virtual void setImage(const QImage& image) = 0;
    // Whatever a client keeps with the current drag; cleared when a drag starts.
    virtual QVariant info() const = 0;
    virtual void setInfo(const QVariant& info) = 0;

    // The process's picture (not owned), or nil when none is registered.
    static FloatingDragPicture* shared();
    static void setShared(FloatingDragPicture* picture);
};
