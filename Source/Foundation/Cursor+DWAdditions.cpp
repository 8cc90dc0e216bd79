#include "Foundation/Cursor+DWAdditions.h"

#include "Platform/Core/Bundle.h"

#include <QPixmap>

QCursor dwCursorWithImageNamed(const QString& name)
{
    const QImage image = applicationImageNamed(name);  // logs when missing
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(image), 8, 8);
}

QCursor resizeHorizontalCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize0")); }
QCursor resizeDiagonalUpCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize1")); }
QCursor resizeVerticalCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize2")); }
QCursor resizeDiagonalDownCursor() { return dwCursorWithImageNamed(QStringLiteral("Resize3")); }
