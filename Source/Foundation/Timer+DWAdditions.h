// Pausing and resuming a timer. A paused timer does not fire; resuming makes it fire at once
// (on the next pass of the event loop) and then keep its interval, as if its next firing date
// had been set to now.
#pragma once

class QTimer;

void pause(QTimer& timer);
void resume(QTimer& timer);
