#pragma once

// Stopping a long read from another thread without handing a flag through
// every reader it calls: whoever runs the read on a thread says what stops it
// for as long as a StopWhen lives there, and the readers ask between their
// steps (StopAsked, or ThrowIfStopAsked where an exception unwinds the partly
// built result). Without a StopWhen on the thread nothing stops.

#include <functional>

namespace sys {

// Thrown by ThrowIfStopAsked.
struct ReadStopped {};

class StopWhen {
public:
    // asked: called on this thread between steps; true stops the read.
    explicit StopWhen(std::function<bool()> asked);
    ~StopWhen();
    StopWhen(StopWhen const&) = delete;
    StopWhen& operator=(StopWhen const&) = delete;

private:
    friend bool StopAsked();
    std::function<bool()> mAsked;
    StopWhen* mOuter;
};

// What the innermost StopWhen of this thread says; false without one.
bool StopAsked();
void ThrowIfStopAsked();

} // namespace sys
