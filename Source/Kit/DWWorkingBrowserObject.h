// What every item of the kit's picture grids answers: the start window's comics and templates,
// the theme browser's sheets, the spray cans and the style browser's items. The grids ask an
// item for its picture once per size they show it at and draw it when it comes; an item makes
// it whenever it can, usually on a worker thread, and hands it back on the main thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Called on the main thread with the item's picture; a null image when none can be made (the
// grid then shows its placeholder and does not ask again).
using ImageDelivery = std::function<void(const QImage&)>;

class DWWorkingBrowserObject
{
public:
    virtual ~DWWorkingBrowserObject() = default;

    // The picture the item already has, or a null image while it has none.
    virtual QImage imageRepresentation() const { return QImage(); }
    // The caption, or an empty string.
    virtual QString imageTitle() const { return QString(); }
    // Asked once per size a view shows the item at (in device pixels): the item makes its
    // picture, for about that size, and calls `deliver` with it on the main thread, now or
    // later. `deliver` may be called after the view has gone; it then does nothing.
    virtual void generateImageRepresentationForView(QSize size, const ImageDelivery& deliver) = 0;

    // Runs `make` on a worker thread of the shared pool and delivers its picture on the main
    // thread. `make` must touch nothing of the main thread's: a QImage is made, never a QPixmap.
    static void deliverFromWorker(std::function<QImage()> make, ImageDelivery deliver);
};
