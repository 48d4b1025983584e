#pragma once

// The threads that called exit() and wait in it while another thread of the
// process keeps the work and ends the process (the program's exit hand-over).
// Such a thread never returns: a wait for it, or for a job it would run, would
// never end. Whoever waits for a thread at an ending asks here, and does that
// thread's work itself where it is one of them.

#include <chrono>
#include <thread>

namespace sys {

// Called on a thread inside exit(), before it waits there for good.
void NoteExitOnThisThread();
// Whether that thread called NoteExitOnThisThread.
bool IsInExit(std::thread::id thread);

// How often a wait for a thread looks whether it is in exit().
constexpr std::chrono::milliseconds kInExitPoll{5};

} // namespace sys
