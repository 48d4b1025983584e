#pragma once

// FileReadHold: the state "a fixture file being read off the window's
// thread", made on purpose for as long as a test needs it rather than by the
// size of a file.

#include "source/FixtureFileLoader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace ws_test {

// Holds every read of the file at the path while it lives after its first
// piece, until the read is cancelled or stopped: nothing else lets it go on,
// so a cancel or an ending that does not reach the read waits for ever. It
// must outlive the reads it holds (declare it before the window or tree).
class FileReadHold : public FixtureFileLoader::PieceHold {
public:
    explicit FileReadHold(QString path) : mPath(std::move(path)) { FixtureFileLoader::SetPieceHold(this); }
    ~FileReadHold() override { FixtureFileLoader::SetPieceHold(nullptr); }
    FileReadHold(FileReadHold const&) = delete;
    FileReadHold& operator=(FileReadHold const&) = delete;

    void AfterPiece(QString const& path, std::atomic<bool> const& stop) override
    {
        if (path != mPath)
            return;
        std::unique_lock<std::mutex> lock(mMutex);
        ++mPieces;
        mHolding = true;
        mChanged.notify_all();
        // A cancel does not tell: it is looked at between short waits.
        while (!stop)
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
        mHolding = false;
    }
    // True once a read stands at the hold.
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mHolding; });
    }
    // The pieces of the file read while it lived.
    int Pieces()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mPieces;
    }

private:
    const QString mPath;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHolding = false;
    int mPieces = 0;
};

} // namespace ws_test
