/*
 * Maps command types to classes through a table of inclusive number ranges and counts a channel's
 * commands per class. Classify, ClassifyAs and IsDefinitvly all read those counts. The extra last
 * counter holds commands without a class, so they still weigh in the total.
 */
#include "KSFixtureLib/CefCommandClass.h"

#include <numeric>

namespace lxe {

namespace {

struct ClassSpan {
    int first;
    int last;
    ChannelCommandClass commandClass;
};

// A type joins a span when its number lies between first and last inclusive, so every enumerator
// numbered between the two ends takes that class. The first matching span wins.
constexpr ClassSpan kClassSpans[] = {
    {kSetWheelMode, kSetWheelShutterMode, kWheelCommandClass},
    {kSetFocusLevel, kCustomFocusCommand, kFocusCommandClass},
    {kSetIrisLevel, kCustomIrisCommand, kIrisCommandClass},
    {kSetZoomLevel, kCustomZoomCommand, kZoomCommandClass},
    {kSetLampOn, kCustomLampCommand, kLampCommandClass},
    {kSetShutterOpen, kSetShutterStrobe, kShutterCommandClass},
    {kMacro, kMacro, kMacroCommandClass},
    {kSetWheelFrameMode, kSetWheelFrameSpeed, kWheelFrameCommandClass},
    {kSetMotionSpeed, kSetMotionSpeed, kMotionSpeedCommandClass},
};

unsigned Percent(std::uint64_t count, std::uint64_t total)
{
    // Integer division truncates, and the callers guarantee total is not zero. For example, 5 of
    // 10 gives 50, which does not pass the "> 50" tests.
    return static_cast<unsigned>(count * 100 / total);
}

} // namespace

bool GetCommandClassOf(ChannelFunctionCommandType type, ChannelCommandClass& commandClass)
{
    for (ClassSpan const& span : kClassSpans) {
        if (type >= span.first && type <= span.last) {
            commandClass = span.commandClass;
            return true;
        }
    }
    return false;
}

void CommandStats::Count(ChannelFunctionCommandType type)
{
    ChannelCommandClass commandClass;
    // A classless type is counted in the slot at index kNumberOfCommandClasses.
    ++mCounts[GetCommandClassOf(type, commandClass) ? commandClass : kNumberOfCommandClasses];
}

std::uint64_t CommandStats::Total() const
{
    return std::accumulate(mCounts.begin(), mCounts.end(), std::uint64_t{0});
}

bool CommandStats::Classify(ChannelCommandClass& commandClass) const
{
    std::uint64_t const total = Total();
    if (total == 0)
        return false;
    // At most one class can hold more than half of the total, so the loop order cannot change the
    // result.
    for (int c = 0; c < kNumberOfCommandClasses; ++c) {
        if (Percent(mCounts[c], total) > 50) {
            commandClass = ChannelCommandClass(c);
            return true;
        }
    }
    // Fallback: wheel and frame commands together must exceed 70%. For example, 4 wheel, 4 frame
    // and 2 other commands give 40% each, which fails the loop, but 80% combined returns wheel.
    // commandClass is set to wheel even when this returns false.
    commandClass = kWheelCommandClass;
    return Percent(std::uint64_t{mCounts[kWheelCommandClass]} + mCounts[kWheelFrameCommandClass], total) > 70;
}

bool CommandStats::ClassifyAs(ChannelCommandClass commandClass) const
{
    std::uint64_t const total = Total();
    return total != 0 && Percent(mCounts[commandClass], total) > 50;
}

bool CommandStats::IsDefinitvly(ChannelCommandClass commandClass) const
{
    // Any classless command adds to Total, so it makes this false.
    return mCounts[commandClass] > 0 && Total() == mCounts[commandClass];
}

} // namespace lxe
