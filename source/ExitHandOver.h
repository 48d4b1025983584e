#pragma once

// How an exit() called on a thread other than the window's (Qt's X event
// thread, a sync thread, a library's, one of the program's own workers) keeps
// the work, from the program's first line to its last: that thread waits
// inside exit(), before any other handler of the program's runs, while the
// window's thread saves the workspace and ends the process itself. Before
// the window stands nothing has changed, and after the run's end the work is
// kept already: the process ends at once, with what the run's end left.
// Where the window's thread has not ended the process within one bound of
// the exit(), the waiting thread ends it with the code and line of lost
// changes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velmora {

class ExitHandOver {
public:
    // How the run's ending left the work.
    struct Ending {
        // The run's code: 0, or the program's own for work in a recovery file or lost.
        int code = 0;
        // The user chose to quit without saving.
        bool discarded = false;
    };

    // Never destroyed: exit() may still be waiting in it while the process ends.
    static ExitHandOver& Get();

    // The window stands: an exit() on another thread is handed to the
    // window's thread by `wake`, which must be safe on any thread. `lostLine`
    // is written, before the code of lost changes, where it does not take it.
    void Open(std::function<void()> wake, std::string lostLine);
    // The window is gone: an exit() ends the process as the run's end left
    // the work (End), or, where the run ended otherwise, as it stands.
    void Close();

    // On the window's thread: the run's ending begins. False where it has
    // begun already, or no window stands.
    bool Begin();
    // On the window's thread: the ending's save is over. The process ends
    // here where exit() was called on it (its status given), or where an
    // exit() on another thread waits.
    void End(Ending ending, std::optional<int> status = std::nullopt);

    // On a thread other than the window's, inside exit(): never returns. The
    // process ends at once where no window stands yet or the run has ended;
    // else by the window's thread once its ending is over, or here after
    // `bound` with the code of lost changes.
    [[noreturn]] void Wait(int status, std::chrono::milliseconds bound);

    // Ends the process with the ending's code, or, where that is 0, the
    // status exit() was given, saying on the standard error how the work
    // stands when that status is not 0.
    [[noreturn]] static void EndProcess(Ending ending, int status);

private:
    enum class Stage { kStarting, kWindowStands, kEnding, kEnded };

    ExitHandOver() = default;

    std::mutex mMutex;
    std::condition_variable mChanged;
    Stage mStage = Stage::kStarting;
    std::function<void()> mWake;
    std::string mLostLine;
    Ending mEnding;
    std::optional<int> mWaiting;
};

} // namespace velmora
