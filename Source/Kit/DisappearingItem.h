// What dragging something off to delete it looks like: a cursor with a puff of smoke while the
// item would go, and the puff itself blowing away where it went. Main thread only.
#pragma once

#include <QCursor>
#include <QPoint>

namespace Kit {

QCursor disappearingItemCursor();
// A short puff at the global position; it closes itself.
void showDisappearingItemAnimation(const QPoint& globalPosition);

}
