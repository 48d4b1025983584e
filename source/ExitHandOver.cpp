#include "source/ExitHandOver.h"

#include "source/AppRun.h"
#include "sys/ThreadsInExit.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velmora {

ExitHandOver& ExitHandOver::Get()
{
    static ExitHandOver* const handOver = new ExitHandOver;
    return *handOver;
}

void ExitHandOver::Open(std::function<void()> wake, std::string lostLine)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mStage = Stage::kWindowStands;
    mWake = std::move(wake);
    mLostLine = std::move(lostLine);
    mWaiting.reset();
}

void ExitHandOver::Close()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mWake = nullptr;
    // Left without an ending (the run unwound): the file holds what it held.
    if (mStage == Stage::kWindowStands)
        mStage = Stage::kEnded;
}

bool ExitHandOver::Begin()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mStage != Stage::kWindowStands)
        return false;
    mStage = Stage::kEnding;
    return true;
}

void ExitHandOver::End(Ending ending, std::optional<int> status)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mStage = Stage::kEnded;
    mEnding = ending;
    if (status || mWaiting)
        EndProcess(ending, status ? *status : *mWaiting);
}

void ExitHandOver::Wait(int status, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Whoever waits for this thread at the ending does its work instead.
    sys::NoteExitOnThisThread();
    std::unique_lock<std::mutex> lock(mMutex);
    if (mStage == Stage::kStarting)
        EndProcess(Ending(), status);
    if (mStage == Stage::kEnded)
        EndProcess(mEnding, status);
    // A second exit() waits with the first.
    if (!mWaiting) {
        mWaiting = status;
        if (mStage == Stage::kWindowStands && mWake)
            mWake();
    }
    // The window's thread ends the process once its ending is over.
    mChanged.wait_until(lock, deadline, [] { return false; });
    std::fprintf(stderr, "Velmora: %s\n", mLostLine.c_str());
    std::fflush(nullptr);
    std::_Exit(kWorkspaceLostExitCode);
}

void ExitHandOver::EndProcess(Ending ending, int status)
{
    // A library's code may be one of the program's own (2, 3): the line
    // tells that the work is kept all the same, or where it went.
    if (ending.code == 0 && status != 0)
        std::fprintf(
            stderr,
            ending.discarded
                ? "Velmora: the changes of this session were not saved, as chosen; exit(%d) ended the "
                  "program.\n"
                : "Velmora: the workspace holds the work; exit(%d) ended the program.\n",
            status);
    std::fflush(nullptr);
    std::_Exit(ending.code != 0 ? ending.code : status);
}

} // namespace velmora
