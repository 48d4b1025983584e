#include "sys/ExitFirst.h"

#include <atomic>
#include <cstdlib>
#include <stdlib.h>

namespace sys {

namespace {

std::atomic<void (*)(int)> sWork{nullptr};

void RunWork(int status, void*)
{
    if (void (*const work)(int) = sWork.load())
        work(status);
}

} // namespace

void RunFirstAtExit(void (*work)(int status))
{
    sWork = work;
    ArmExitFirst();
}

void ArmExitFirst()
{
    // glibc's on_exit: the handlers of atexit, in the same order, given the status.
    ::on_exit(RunWork, nullptr);
}

} // namespace sys
