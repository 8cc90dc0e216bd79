// Helpers of the document tests that put a comic on a canvas (and page strip) of their own.
#pragma once

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"

#include <QCoreApplication>
#include <QImage>

#include <memory>

class Overview;

// The document shows the comic on the canvas (and the page strip, if any), connected, with the
// canvas bounds adjusted and the resulting events handled.
inline void showComicOnCanvas(ComicDocument& document, const std::shared_ptr<Comic>& comic, ComicView& view,
                              Overview* strip = nullptr)
{
    document.setComic(comic);
    document.setComicView(&view);
    if (strip)
        document.setPageStrip(strip);
    document._connectComicWithDocumentAndView();
    view.adjustBoundsIfNeeded();
    QCoreApplication::processEvents();
}

// Undoes showComicOnCanvas, ending any editing first; the comic is cleaned and left without a
// document.
inline void takeComicOffCanvas(ComicDocument& document, Comic& comic, bool hadStrip = false)
{
    document._endEditing();
    document._disconnectComicWithDocumentAndView();
    if (hadStrip)
        document.setPageStrip(nullptr);
    document.setComicView(nullptr);
    comic.setDocument(nullptr);
    comic.clean();
}

// The canvas's viewport as drawn once the pending events are handled, on black.
inline QImage grabCanvas(ComicView& view)
{
    QCoreApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.viewport()->render(&image);
    return image;
}
