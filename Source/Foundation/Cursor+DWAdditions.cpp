#include "Foundation/Cursor+DWAdditions.h"

#include "Platform/Core/Bundle.h"

#include <QCoreApplication>
#include <QHash>
#include <QPixmap>
#include <QThread>

QCursor dwCursorWithImageNamed(const QString& name)
{
    // The canvas rebuilds its cursor rectangles at every step of a drag; decoding the picture
    // each time cost more than the rest of the step. Loaded cursors are kept per resource
    // folder and name. Cursors belong to the main thread, and so does the store.
    static QHash<QString, QCursor> loaded;
    const bool onMainThread = QCoreApplication::instance()
                              && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QString key = applicationResourcesPath() + QChar(0) + name;
    if (onMainThread)
        if (const auto it = loaded.constFind(key); it != loaded.constEnd())
            return *it;
    const QImage image = applicationImageNamed(name);  // logs when missing
    // A missing picture is not kept: it logs again, and a picture put in place later is found.
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    const QCursor cursor(QPixmap::fromImage(image), 8, 8);
    if (onMainThread)
        loaded.insert(key, cursor);
    return cursor;
}

QCursor resizeHorizontalCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize0")); }
QCursor resizeDiagonalUpCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize1")); }
QCursor resizeVerticalCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize2")); }
QCursor resizeDiagonalDownCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize3")); }
