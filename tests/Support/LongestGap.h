#pragma once

// LongestGap: the longest time the window's event loop did not turn while it
// lived, the longest gap between two firings of a precise 5 ms timer, the
// stretch still running included: how long the window went without
// answering, and how many gaps went over the 100 ms a user notices.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace ks::test {

class LongestGap {
public:
    LongestGap()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Tick(); });
        mTimer.start(5);
        mClock.start();
    }
    double Ms()
    {
        Tick();
        return double(mLongest) / 1e6;
    }
    int Over100Ms()
    {
        Tick();
        return mOver100Ms;
    }

private:
    void Tick()
    {
        const qint64 now = mClock.nsecsElapsed();
        mLongest = std::max(mLongest, now - mLast);
        mOver100Ms += now - mLast > kNoticedNs ? 1 : 0;
        mLast = now;
    }

    static constexpr qint64 kNoticedNs = 100'000'000;

    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLast = 0;
    qint64 mLongest = 0;
    int mOver100Ms = 0;
};

} // namespace ks::test
