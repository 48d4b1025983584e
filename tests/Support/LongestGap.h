#pragma once

// LongestGap: how long the window's event loop went without turning while it
// lived, from the gaps between two firings of a precise 5 ms timer, the
// stretch still running included. Each gap is weighed two ways: by the wall
// clock (what a user waits, for the benchmarks: a busy machine stretches it)
// and by the window thread's own CPU time inside it (what the window's work
// cost, for the tests: the same on a busy machine). It also counts its
// firings: the turns the loop served while the work ran.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace ks::test {

class LongestGap {
public:
    // What a user notices.
    static constexpr double kNoticedMs = 100;
    // The window's own work inside one gap that a user would notice of the
    // program as shipped: a sanitizer's build spends a few times the CPU
    // time on the same work (more where a busy core's twin shares it).
#if defined(__SANITIZE_THREAD__)
    static constexpr double kNoticedCpuMs = 10 * kNoticedMs;
#elif defined(__SANITIZE_ADDRESS__)
    static constexpr double kNoticedCpuMs = 3 * kNoticedMs;
#else
    static constexpr double kNoticedCpuMs = kNoticedMs;
#endif

    // On the window's thread, whose CPU time it weighs.
    LongestGap()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            ++mFirings;
            Tick();
        });
        mTimer.start(5);
        mClock.start();
        mLastCpu = ThreadCpuNs();
    }
    // The longest gap by the wall clock.
    double Ms()
    {
        Tick();
        return double(mLongest) / 1e6;
    }
    // The most CPU time the window's thread spent inside one gap.
    double CpuMs()
    {
        Tick();
        return double(mLongestCpu) / 1e6;
    }
    // Gaps over kNoticedMs by the wall clock.
    int Over100Ms()
    {
        Tick();
        return mOver100Ms;
    }
    // How often the timer fired.
    int Firings() const { return mFirings; }

private:
    static qint64 ThreadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    // Called on the window's thread only: its CPU clock is the one read.
    void Tick()
    {
        const qint64 now = mClock.nsecsElapsed();
        const qint64 cpu = ThreadCpuNs();
        mLongest = std::max(mLongest, now - mLast);
        mLongestCpu = std::max(mLongestCpu, cpu - mLastCpu);
        mOver100Ms += double(now - mLast) / 1e6 > kNoticedMs ? 1 : 0;
        mLast = now;
        mLastCpu = cpu;
    }

    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLast = 0;
    qint64 mLastCpu = 0;
    qint64 mLongest = 0;
    qint64 mLongestCpu = 0;
    int mOver100Ms = 0;
    int mFirings = 0;
};

} // namespace ks::test
