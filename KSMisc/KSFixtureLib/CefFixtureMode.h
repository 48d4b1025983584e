#pragma once

// lxe::FixtureDmxMode: one DMX mode of a CEF fixture with its channels in
// layout order, and the questions the converter asks across them. A channel
// number is a position in that order. The mode owns its channels.

#include "KSFixtureLib/CefFixtureChannel.h"

#include <QDomElement>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace lxe {

class FixtureDmxMode {
public:
    explicit FixtureDmxMode(QDomElement const& mode);

    void CreateChannel(unsigned index, QDomElement const& channel);

    std::vector<FixtureChannel const*> FindChannels(ChannelFunctionCommandType type) const;
    std::vector<unsigned> FindChannelsWithCommand(ChannelFunctionCommandType type) const;
    std::vector<FixtureChannel const*> FindSimpleChannelsWithCommand(ChannelFunctionCommandType type) const;
    std::vector<unsigned> GetChannelsWhichOnlyHaveCommandOfType(ChannelFunctionCommandType type) const;

    // True when exactly one channel has the type.
    bool FindChannel(ChannelFunctionCommandType type, unsigned& channel) const;
    // The first single-command channel of the type on the cell; else false and all bits set.
    bool FindChannel(ChannelFunctionCommandType type, std::int32_t cell, unsigned& channel) const;
    bool FindSimpleChannel(ChannelFunctionCommandType type, unsigned& channel) const;
    bool FindChannelByName(QString const& name, unsigned& channel) const;

    bool IsSimpleChannel(unsigned channel) const;
    bool IsChannelExclusive(unsigned channel, ChannelFunctionCommandType type) const;
    bool FindValue(unsigned channel, ChannelFunctionCommandType type, std::uint8_t& value) const;
    bool ChannelControlsAllCells(unsigned channel, unsigned cellCount) const;

    bool HasCommonIntensity(unsigned cellCount, unsigned& channel) const;
    bool HasCommonRed(unsigned cellCount, unsigned& channel) const;
    bool HasCommonGreen(unsigned cellCount, unsigned& channel) const;
    bool HasCommonBlue(unsigned cellCount, unsigned& channel) const;
    bool HasCommonWhite(unsigned cellCount, unsigned& channel) const;
    bool HasCommonPan(unsigned& channel) const;
    bool HasCommonTilt(unsigned& channel) const;

    bool IndividualCellIntensity(unsigned count) const;
    bool AreAnyCellGroupChannels(std::int32_t cellCount) const;
    static bool DoAnyChannelsControlCellGroup(std::vector<FixtureChannel const*> const& channels,
                                              std::int32_t cellCount);
    bool HasAuxColours() const;
    bool HasMultipleShutterOpenChannels() const;
    bool HasMultipleShutterStrobeChannels() const;
    bool StrictlyClassifyChannel(unsigned channel, ChannelCommandClass& commandClass) const;

    QString const& GetName() const { return mName; }
    std::int32_t GetDmxChannelCount() const { return mDmxChannelCount; }
    std::size_t GetChannelCount() const { return mChannels.size(); }
    // The number must be below the channel count.
    FixtureChannel const& GetChannel(unsigned channel) const { return Channel(channel); }

private:
    FixtureChannel const& Channel(unsigned channel) const;
    template <class Test>
    std::vector<unsigned> NumbersOf(Test test) const;
    std::vector<FixtureChannel const*> ChannelsAt(std::vector<unsigned> const& numbers) const;
    bool HasCommon(ChannelFunctionCommandType type, unsigned cellCount, unsigned& channel) const;

    QString mName;
    std::int32_t mDmxChannelCount = 0;
    std::vector<std::unique_ptr<FixtureChannel>> mChannels;
};

} // namespace lxe
