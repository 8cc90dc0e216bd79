/*
 * Makes a picture on a pool thread, then moves it with its callback to the main thread; an empty
 * `make` yields a null image that is still delivered.
 */
#include "Kit/DWWorkingBrowserObject.h"

#include "Platform/Threads/MainThread.h"

#include <QThreadPool>

void DWWorkingBrowserObject::deliverFromWorker(std::function<QImage()> make, ImageDelivery deliver)
{
    QThreadPool::globalInstance()->start([make = std::move(make), deliver = std::move(deliver)]() mutable {
        QImage picture = make ? make() : QImage();
        MainThread::performAsync([deliver = std::move(deliver), picture = std::move(picture)] {
            if (deliver)
                deliver(picture);
        });
    });
}
