#pragma once

// Work the window does in slices between its events: the next slice comes by
// a precise timer, not an event posted, so the timers due by then, the
// window's own among them, come before it, never one slice right after another.

#include <QTimer>

template <class Object, class Slice>
void ScheduleNextSlice(Object* receiver, Slice slice)
{
    QTimer::singleShot(1, Qt::PreciseTimer, receiver, slice);
}
