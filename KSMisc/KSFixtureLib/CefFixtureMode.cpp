/*
 * Builds one DMX mode from its XML element and answers channel queries by position. The
 * constructor reads the Name and DmxChannels attributes and creates one FixtureChannel per Channel
 * element of ChannelLayout, numbered by its place in the layout. Most searches go through
 * NumbersOf, which scans the channels in order with a test, and ChannelsAt, which turns the
 * numbers it finds into pointers. The HasCommon family builds on FindSimpleChannel, which needs
 * exactly one channel of the type. Pointers handed out stay owned by the mode.
 */
#include "KSFixtureLib/CefFixtureMode.h"

#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefXmlValues.h"

#include "Base/Assert.h"

#include <algorithm>
#include <array>

namespace lxe {

FixtureDmxMode::FixtureDmxMode(QDomElement const& mode)
{
    mName = CefRequiredAttribute(mode, QStringLiteral("Name"));
    // The declared count is not compared with the layout here.
    mDmxChannelCount = CefInteger(CefRequiredAttribute(mode, QStringLiteral("DmxChannels")));
    // A missing ChannelLayout gives a null element with no children, so the mode ends up with no
    // channels.
    QDomElement const layout = mode.firstChildElement(QStringLiteral("ChannelLayout"));
    unsigned index = 0;
    // Any child that is not a Channel element throws, so index always equals the new channel's
    // position in mChannels.
    for (QDomNode node = layout.firstChild(); !node.isNull(); node = node.nextSibling(), ++index) {
        CefCheck(node.isElement() && node.toElement().tagName() == QLatin1String("Channel"));
        CreateChannel(index, node.toElement());
    }
}

FixtureChannel const& FixtureDmxMode::Channel(unsigned channel) const
{
    // Callers must pass a position below the channel count.
    KS_ASSERT(channel < mChannels.size());
    return *mChannels[channel];
}

void FixtureDmxMode::CreateChannel(unsigned index, QDomElement const& channel)
{
    mChannels.push_back(std::make_unique<FixtureChannel>(index, channel));
}

template <class Test>
std::vector<unsigned> FixtureDmxMode::NumbersOf(Test test) const
{
    std::vector<unsigned> found;
    for (unsigned i = 0; i < mChannels.size(); ++i) {
        // The numbers come out in ascending order.
        if (test(*mChannels[i]))
            found.push_back(i);
    }
    return found;
}

std::vector<FixtureChannel const*> FixtureDmxMode::ChannelsAt(std::vector<unsigned> const& numbers) const
{
    std::vector<FixtureChannel const*> channels;
    // Numbers must be positions in this mode; they are not bounds-checked here.
    for (unsigned number : numbers)
        channels.push_back(mChannels[number].get());
    return channels;
}

std::vector<FixtureChannel const*> FixtureDmxMode::FindChannels(ChannelFunctionCommandType type) const
{
    return ChannelsAt(FindChannelsWithCommand(type));
}

std::vector<unsigned> FixtureDmxMode::FindChannelsWithCommand(ChannelFunctionCommandType type) const
{
    return NumbersOf([type](FixtureChannel const& channel) { return channel.HasCommand(type); });
}

std::vector<FixtureChannel const*> FixtureDmxMode::FindSimpleChannelsWithCommand(
    ChannelFunctionCommandType type) const
{
    return ChannelsAt(NumbersOf(
        [type](FixtureChannel const& channel) { return channel.CheckSimpleAndControlsSingleCell(type); }));
}

std::vector<unsigned> FixtureDmxMode::GetChannelsWhichOnlyHaveCommandOfType(
    ChannelFunctionCommandType type) const
{
    return NumbersOf([type](FixtureChannel const& channel) {
        // The channel must both carry the type and pass IsExclusive for it.
        return channel.HasCommand(type) && channel.IsExclusive(type);
    });
}

bool FixtureDmxMode::FindChannel(ChannelFunctionCommandType type, unsigned& channel) const
{
    std::vector<unsigned> const found = FindChannelsWithCommand(type);
    // Zero matches or more than one both fail, and channel is left unchanged; two intensity
    // channels mean no single channel is found.
    if (found.size() != 1)
        return false;
    channel = found.front();
    return true;
}

bool FixtureDmxMode::FindChannel(ChannelFunctionCommandType type, std::int32_t cell, unsigned& channel) const
{
    for (unsigned i = 0; i < mChannels.size(); ++i) {
        FixtureChannel const& candidate = *mChannels[i];
        // The && order means GetCell, which can fail the fixture, is only asked of channels with
        // exactly one command.
        if (candidate.HasCommand(type) && candidate.GetCommandCount() == 1 && candidate.GetCell() == cell) {
            channel = i;
            return true;
        }
    }
    // On a miss, channel is set to all bits.
    channel = static_cast<unsigned>(-1);
    return false;
}

bool FixtureDmxMode::FindSimpleChannel(ChannelFunctionCommandType type, unsigned& channel) const
{
    // When one channel is found but is not simple, channel is still written and the result is
    // false.
    if (!FindChannel(type, channel))
        return false;
    return mChannels[channel]->IsSimpleChannel();
}

bool FixtureDmxMode::FindChannelByName(QString const& name, unsigned& channel) const
{
    // The first exact name match wins.
    for (unsigned i = 0; i < mChannels.size(); ++i) {
        if (mChannels[i]->GetName() == name) {
            channel = i;
            return true;
        }
    }
    return false;
}

bool FixtureDmxMode::IsSimpleChannel(unsigned channel) const
{
    return Channel(channel).IsSimpleChannel();
}

bool FixtureDmxMode::IsChannelExclusive(unsigned channel, ChannelFunctionCommandType type) const
{
    return Channel(channel).IsExclusive(type);
}

bool FixtureDmxMode::FindValue(unsigned channel, ChannelFunctionCommandType type, std::uint8_t& value) const
{
    return Channel(channel).FindValue(type, value);
}

bool FixtureDmxMode::ChannelControlsAllCells(unsigned channel, unsigned cellCount) const
{
    return Channel(channel).ChannelControlsAllCells(cellCount);
}

bool FixtureDmxMode::HasCommon(ChannelFunctionCommandType type, unsigned cellCount, unsigned& channel) const
{
    // One simple intensity channel covering all 4 cells, with cellCount 4, gives true.
    if (!FindSimpleChannel(type, channel))
        return false;
    return mChannels[channel]->ChannelControlsAllCells(cellCount);
}

bool FixtureDmxMode::HasCommonIntensity(unsigned cellCount, unsigned& channel) const
{
    return HasCommon(kSetLightIntensityLevel, cellCount, channel);
}

bool FixtureDmxMode::HasCommonRed(unsigned cellCount, unsigned& channel) const
{
    return HasCommon(kSetRedLightLevel, cellCount, channel);
}

bool FixtureDmxMode::HasCommonGreen(unsigned cellCount, unsigned& channel) const
{
    return HasCommon(kSetGreenLightLevel, cellCount, channel);
}

bool FixtureDmxMode::HasCommonBlue(unsigned cellCount, unsigned& channel) const
{
    return HasCommon(kSetBlueLightLevel, cellCount, channel);
}

bool FixtureDmxMode::HasCommonWhite(unsigned cellCount, unsigned& channel) const
{
    return HasCommon(kSetWhiteLightLevel, cellCount, channel);
}

// Pan and tilt ignore cells: any single simple channel counts.
bool FixtureDmxMode::HasCommonPan(unsigned& channel) const
{
    return FindSimpleChannel(kPan, channel);
}

bool FixtureDmxMode::HasCommonTilt(unsigned& channel) const
{
    return FindSimpleChannel(kTilt, channel);
}

bool FixtureDmxMode::IndividualCellIntensity(unsigned count) const
{
    // Counts every channel with the type, including one that covers all cells.
    return FindChannels(kSetLightIntensityLevel).size() == count;
}

bool FixtureDmxMode::AreAnyCellGroupChannels(std::int32_t cellCount) const
{
    for (ChannelFunctionCommandType type :
         {kSetLightIntensityLevel, kSetRedLightLevel, kSetGreenLightLevel, kSetBlueLightLevel}) {
        if (DoAnyChannelsControlCellGroup(FindChannels(type), cellCount))
            return true;
    }
    return false;
}

bool FixtureDmxMode::DoAnyChannelsControlCellGroup(std::vector<FixtureChannel const*> const& channels,
                                                   std::int32_t cellCount)
{
    return std::any_of(channels.begin(), channels.end(), [cellCount](FixtureChannel const* channel) {
        // Widening keeps the comparison with the signed cell count in signed arithmetic; with 4
        // cells, a channel on 2 counts as a group, while one on 1 or 4 does not.
        auto const cells = static_cast<std::int64_t>(channel->GetNumberOfControlledCells());
        return cells > 1 && cells < cellCount;
    });
}

bool FixtureDmxMode::HasAuxColours() const
{
    return std::any_of(mChannels.begin(), mChannels.end(), [](auto const& channel) {
        // Relies on the five aux colour command values being consecutive.
        for (int type = kSetAuxColor1LightLevel; type <= kSetAuxColor5LightLevel; ++type) {
            if (channel->HasCommand(ChannelFunctionCommandType(type)))
                return true;
        }
        return false;
    });
}

bool FixtureDmxMode::HasMultipleShutterOpenChannels() const
{
    // Counts channels that carry the command, not commands.
    return FindChannels(kSetShutterOpen).size() > 1;
}

bool FixtureDmxMode::HasMultipleShutterStrobeChannels() const
{
    return FindChannels(kSetShutterStrobe).size() > 1;
}

bool FixtureDmxMode::StrictlyClassifyChannel(unsigned channel, ChannelCommandClass& commandClass) const
{
    CommandStats stats;
    Channel(channel).GetChannelCommandStatistics(stats);
    auto const classes = stats.mCounts.begin();
    auto const end = classes + kNumberOfCommandClasses;
    auto const largest = std::max_element(classes, end);
    if (*largest == 0)
        return false;
    // The position of the largest count becomes the class; on a tie, the earliest class wins.
    commandClass = ChannelCommandClass(largest - classes);
    // True only when exactly one class has any commands: counts 3, 0, 0 are strict, while 3, 1
    // still set class 0 but return false.
    return std::count(classes, end, 0u) == kNumberOfCommandClasses - 1;
}

} // namespace lxe
