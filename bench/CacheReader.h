#pragma once

// A reader of a server's cache on a thread of its own, as the window's thread
// reads it while a sync writes: it looks a class's listing up over and over,
// 5 ms apart, and keeps the longest wait.

#include "KSFixtureLib/LocalDBConnections.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace ks::bench {

class CacheReader {
public:
    explicit CacheReader(lxe::LocalFixtureDB& db) : mThread([this, &db] { Run(db); }) {}
    ~CacheReader()
    {
        mStop = true;
        mThread.join();
    }
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;

    double LongestMs() const { return mLongestUs / 1000.0; }

private:
    void Run(lxe::LocalFixtureDB& db)
    {
        const sys::ClassId id(sys::ClassId::Generate);
        while (!mStop) {
            const auto start = std::chrono::steady_clock::now();
            db.Exists(id);
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            mLongestUs = std::max<long long>(mLongestUs, waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        lxe::LocalDBConnections::ReleaseThisThread();
    }

    std::atomic<bool> mStop{false};
    std::atomic<long long> mLongestUs{0};
    std::thread mThread;
};

} // namespace ks::bench
