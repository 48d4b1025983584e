/*
 * Each StopWhen pushes itself onto a per-thread chain when built and pops itself when destroyed,
 * so only the innermost test is asked.
 */
#include "sys/StopWhen.h"

#include <utility>

namespace sys {
namespace {

thread_local StopWhen* tInnermost = nullptr;

} // namespace

StopWhen::StopWhen(std::function<bool()> asked) : mAsked(std::move(asked)), mOuter(tInnermost)
{
    tInnermost = this;
}

StopWhen::~StopWhen()
{
    tInnermost = mOuter;
}

bool StopAsked()
{
    // Outer StopWhens are not consulted while an inner one lives.
    return tInnermost != nullptr && tInnermost->mAsked();
}

void ThrowIfStopAsked()
{
    if (StopAsked())
        throw ReadStopped();
}

} // namespace sys
