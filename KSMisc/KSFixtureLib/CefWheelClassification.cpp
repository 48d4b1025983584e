// Wheel channels typed by their wheel's kind, the strobe channel with its
// shutter ranges, and auxiliary-colour channels named Amber or UV.

#include "KSFixtureLib/CefFixtureConverter.h"

#include "KSFixtureLib/CefChannelGroups.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefStandardAttributeTypes.h"

#include "Base/Assert.h"

#include <array>
#include <sstream>

namespace lxe {

namespace {

constexpr std::uint32_t kStrobeType = 41;
constexpr std::uint32_t kAmberType = 105;
constexpr std::uint32_t kUVType = 106;
// This count matches the commands kSetAuxColor1LightLevel to kSetAuxColor5LightLevel, so an aux
// colour index runs from 0 to 4.
constexpr int kAuxColourCount = 5;

} // namespace

// Collects, per wheel index, the wheel-class channels and the frame channels that are not
// frame-rotate channels. A frame-rotate channel only marks its wheel as rotating. Each collected
// channel then takes the next type from its wheel type's list.
void CefFixtureConverter::ClassifyWheelChannels(CefChannelGroups const& groups, FixtureDmxMode const& mode,
                                                FixtureModeDefn& /*modeDefn*/,
                                                FixtureAttributes& attributes) const
{
    std::map<std::int32_t, std::vector<unsigned>> channelsOfWheel;
    std::set<std::int32_t> rotating;
    // This is filled by IsWheelChannel or IsFrameRotateChannel and is read only when one of them
    // returns true.
    std::int32_t wheel = 0;
    for (unsigned channel : groups.GetChannels(kWheelCommandClass)) {
        if (mode.GetChannel(channel).IsWheelChannel(wheel))
            channelsOfWheel[wheel].push_back(channel);
    }
    for (unsigned channel : groups.GetChannels(kWheelFrameCommandClass)) {
        FixtureChannel const& frame = mode.GetChannel(channel);
        if (frame.IsFrameRotateChannel(wheel))
            rotating.insert(wheel);
        else if (frame.IsWheelChannel(wheel))
            channelsOfWheel[wheel].push_back(channel);
    }
    // The counters run across wheels in index order: the second colour wheel
    // gets Color Wheel 2. Only wheels that channels use are visited; a fixture
    // may declare far more wheels than any mode uses.
    std::array<std::size_t, kNumberOfWheelTypes> given{};
    // std::map visits the wheel indices in ascending order, and that order numbers the wheels of
    // each type.
    for (auto const& [index, channels] : channelsOfWheel) {
        auto const fixtureWheel = mWheels.find(index);
        // Channels that name a wheel the fixture does not declare get no attribute here.
        if (fixtureWheel == mWheels.end())
            continue;
        WheelType type = mWheelTypes.at(index);
        // For example, a gobo wheel that one of the mode's frame-rotate channels turns takes the
        // rotating gobo list instead.
        if (type == kGoboWheel && rotating.count(index) != 0)
            type = kRotatingGoboWheel;
        AttributeTypeList const& types = gStandardWheelAttrTypes.GetAttrTypes(type);
        for (unsigned channel : channels) {
            // The counter is per type and shared across wheels. Two colour wheels with two
            // channels each use all 4 colour entries, so a fifth colour-wheel channel fails the
            // fixture here.
            CefCheck(given[type] < types.size());
            FixtureAttribute* attribute =
                ProcessAttribute(mode, static_cast<int>(channel), attributes, types[given[type]++]);
            if (type == kColourWheel) {
                // The scratch stream is passed to CreateColourAttributeValueList and then
                // discarded.
                std::ostringstream scratch;
                attribute->SetValues(
                    mode.GetChannel(channel).CreateColourAttributeValueList(*fixtureWheel->second, scratch));
            }
        }
    }
}

void CefFixtureConverter::ClassifyStrobeShutter(FixtureDmxMode const& mode, FixtureModeDefn& /*modeDefn*/,
                                                FixtureAttributes& attributes) const
{
    // A mode with more than one shutter-open or shutter-strobe channel fails the fixture.
    CefCheck(!mode.HasMultipleShutterOpenChannels() && !mode.HasMultipleShutterStrobeChannels());
    std::vector<unsigned> const strobe = mode.FindChannelsWithCommand(kSetShutterStrobe);
    // With no strobe channel, or with several, the mode is left unchanged.
    if (strobe.size() != 1)
        return;
    FixtureAttribute* attribute =
        ProcessAttribute(mode, static_cast<int>(strobe.front()), attributes, kStrobeType);
    attribute->SetValues(mode.GetChannel(strobe.front()).GenerateShutterValuesList());
}

bool CefFixtureConverter::ClassifyAuxColourChannels(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                                    FixtureAttributes& attributes) const
{
    // If the mode has no undefined channels, there is nothing to try.
    if (GetUndefinedChannels(mode, modeDefn).empty())
        return true;
    // This tries the five aux commands in turn, from Aux1 to Aux5.
    for (int command = kSetAuxColor1LightLevel; command <= kSetAuxColor5LightLevel; ++command)
        TryClassifyAuxColour(ChannelFunctionCommandType(command), mode, modeDefn, attributes);
    return true;
}

void CefFixtureConverter::TryClassifyAuxColour(ChannelFunctionCommandType command, FixtureDmxMode const& mode,
                                               FixtureModeDefn& modeDefn, FixtureAttributes& attributes) const
{
    // The undefined channels are fetched again for each command.
    for (int channel : GetUndefinedChannels(mode, modeDefn)) {
        auto const number = static_cast<unsigned>(channel);
        if (mode.GetChannel(number).CheckSimpleAndControlsSingleCell(command))
            PatchAuxColourChannel(command, number, mode, modeDefn, attributes);
    }
}

void CefFixtureConverter::PatchAuxColourChannel(ChannelFunctionCommandType command, unsigned channel,
                                                FixtureDmxMode const& mode, FixtureModeDefn& /*modeDefn*/,
                                                FixtureAttributes& attributes) const
{
    // For example, kSetAuxColor3LightLevel gives index 2.
    int const index = command - kSetAuxColor1LightLevel;
    KS_ASSERT(index >= 0 && index < kAuxColourCount);
    // The first aux colour with this index decides the outcome. Any name other than Amber or UV
    // leaves the channel without an attribute.
    for (AuxColour const& colour : mAuxColours) {
        if (colour.mIndex != index)
            continue;
        if (colour.mName == QLatin1String("Amber"))
            ProcessAttribute(mode, static_cast<int>(channel), attributes, kAmberType);
        else if (colour.mName == QLatin1String("UV"))
            ProcessAttribute(mode, static_cast<int>(channel), attributes, kUVType);
        return;
    }
}

} // namespace lxe
