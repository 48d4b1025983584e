#pragma once

// Turns the window's event loop, as the program does while it waits, until
// `done` holds: a save's end, a write's, an update's.

#include <QEventLoop>
#include <QTimer>

#include <functional>

inline void TurnEventsUntil(std::function<bool()> const& done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}
