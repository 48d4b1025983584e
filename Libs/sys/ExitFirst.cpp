/*
 * Stores one work function and registers RunWork with atexit each time it is armed; RunWork calls
 * whatever function is stored when it runs.
 */
#include "sys/ExitFirst.h"

#include <atomic>
#include <cstdlib>

namespace sys {

namespace {

std::atomic<void (*)()> sWork{nullptr};

void RunWork()
{
    if (void (*const work)() = sWork.load())
        work();
}

} // namespace

void RunFirstAtExit(void (*work)())
{
    sWork = work;
    ArmExitFirst();
}

void ArmExitFirst()
{
    std::atexit(RunWork);
}

} // namespace sys
