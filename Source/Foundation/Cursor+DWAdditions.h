// The resize cursors the editors show over their resize handles. A cursor is loaded once per
// resource folder and name on the main thread; later calls return copies of it.
#pragma once

#include <QCursor>
#include <QString>

// A cursor from the application image of that name with its hot spot at (8, 8); the arrow
// cursor, with a logged line, when there is no such image.
QCursor dwCursorWithImageNamed(const QString& name);

QCursor resizeHorizontalCursor();    // "Resize0"
QCursor resizeDiagonalUpCursor();    // "Resize1": rising to the right
QCursor resizeVerticalCursor();      // "Resize2"
QCursor resizeDiagonalDownCursor();  // "Resize3": falling to the right
