#pragma once

// lxe::ChannelCommandClass groups CEF command types by what they drive;
// most types have no class. lxe::CommandStats counts a channel's commands
// per class and guesses from the counts what the channel is.

#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"

#include <array>
#include <cstdint>

namespace lxe {

enum ChannelCommandClass : std::int32_t {
    kWheelCommandClass = 0,
    kFocusCommandClass = 1,
    kIrisCommandClass = 2,
    kZoomCommandClass = 3,
    kLampCommandClass = 4,
    kShutterCommandClass = 5,
    kMacroCommandClass = 6,
    kWheelFrameCommandClass = 7,
    kMotionSpeedCommandClass = 8,
    kNumberOfCommandClasses = 9,
};

// True and the class when the type has one.
bool GetCommandClassOf(ChannelFunctionCommandType type, ChannelCommandClass& commandClass);

struct CommandStats {
    // One counter per class, then the commands without class.
    std::array<std::uint32_t, kNumberOfCommandClasses + 1> mCounts{};

    void Clear() { mCounts.fill(0); }
    void Count(ChannelFunctionCommandType type);

    // Above half of all commands in one class; else mostly wheel and frame (as wheel).
    bool Classify(ChannelCommandClass& commandClass) const;
    // The class holds more than half of all commands.
    bool ClassifyAs(ChannelCommandClass commandClass) const;
    // Only that class was counted.
    bool IsDefinitvly(ChannelCommandClass commandClass) const;

private:
    std::uint64_t Total() const;
};

} // namespace lxe
