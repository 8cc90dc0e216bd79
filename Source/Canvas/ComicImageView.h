// An off-screen canvas that draws only some elements of the comic, as output (no editors, no
// grid, no selection): what copied elements look like to other programs, as PDF or as a
// picture. It knows the comic only through its delegate, the document, like any canvas.
//
// Coordinates are the canvas's: sheets side by side from x = 0, tops at y = 0. The view's frame
// is the part of that space it covers (usually the window canvas's bounds, or contentBounds).
//
// Main thread only.
#pragma once

#include "Canvas/ComicView.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

class Element;

class ComicImageView : public ComicView
{
    Q_OBJECT

public:
    explicit ComicImageView(const Rect& frame, QWidget* parent = nullptr);
    ~ComicImageView() override;

    Rect frame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    // The space every sheet and the room around them take, from the delegate.
    Rect contentBounds() const;

    const std::vector<std::shared_ptr<Element>>& elements() const { return _elements; }
    void setElements(std::vector<std::shared_ptr<Element>> elements);

    // The union of the elements' redraw rectangles in canvas coordinates; ZeroRect for none.
    Rect boundsForElements() const;
    // Draws, back to front, the elements that lie directly on a sheet meeting the dirty
    // rectangle, with the shared printing flag set for the duration.
    void drawRect(QPainter& painter, const Rect& dirtyRect) override;
    // The elements on a transparent picture of their integral bounds (one pixel a point);
    // null when none of them was drawn (none left on a sheet).
    QImage imageOfElements();
    // One PDF page of the elements' integral bounds; empty when none of them was drawn.
    QByteArray dataWithPDFOfElements();

private:
    Rect _frame;
    std::vector<std::shared_ptr<Element>> _elements;
    int _drawnElements = 0;  // by the last drawRect calls of an output
};
