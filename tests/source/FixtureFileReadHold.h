#pragma once

// FileReadHold: the state "a fixture file being read off the window's
// thread", or "being decoded", made on purpose for as long as a test needs
// it rather than by the size of a file.

#include "source/FixtureFileLoader.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace ws_test {

// The modes of a valid fixture (Support/ManyModesFixture.h) whose decoding a
// hold meets: decoded whole, it takes seconds under a sanitizer.
constexpr int kModesDecodedForSeconds = 10000;

// Holds the first read of the file at the path at its first step of the kind
// (after a piece read, or in its decoding), until the read is cancelled or
// stopped: nothing else lets it go on, so a cancel or an
// ending that does not reach the read waits for ever. It must outlive the
// reads it holds (declare it before the window or tree).
class FileReadHold : public FixtureFileLoader::StepHold {
public:
    explicit FileReadHold(QString path, Step step = kPieceRead) : mPath(std::move(path)), mStep(step)
    {
        FixtureFileLoader::SetStepHold(this);
    }
    ~FileReadHold() override { FixtureFileLoader::SetStepHold(nullptr); }
    FileReadHold(FileReadHold const&) = delete;
    FileReadHold& operator=(FileReadHold const&) = delete;

    void AtStep(QString const& path, Step step, std::function<bool()> const& stopped) override
    {
        if (path != mPath)
            return;
        std::unique_lock<std::mutex> lock(mMutex);
        ++mSteps[step];
        if (step != mStep || mHeld)
            return;
        mHeld = mHolding = true;
        mChanged.notify_all();
        // A cancel does not tell: it is looked at between short waits.
        while (!stopped())
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
        mHolding = false;
        mReleased = std::chrono::steady_clock::now();
    }
    // True once a read stands at the hold.
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mHolding; });
    }
    // The steps of each kind the file's reads went through while it lived.
    int Steps(Step step)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mSteps[step];
    }
    // When the read it held saw its stop.
    std::chrono::steady_clock::time_point Released()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mReleased;
    }

private:
    const QString mPath;
    const Step mStep;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mHolding = false;
    int mSteps[2] = {0, 0};
    std::chrono::steady_clock::time_point mReleased;
};

} // namespace ws_test
