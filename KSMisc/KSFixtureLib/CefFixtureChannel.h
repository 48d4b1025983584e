#pragma once

// lxe::FixtureChannel: one channel of a CEF DMX mode with its commands, and
// every question the converter asks of it. The channel owns its commands.

#include "KSFixtureLib/CefChannelCommand.h"
#include "KSFixtureLib/CefCommandClass.h"

#include "KSEngineBase/Fixture/AttributeValuesList.h"

#include <QDomElement>
#include <QString>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace lxe {

class FixtureWheel;

class FixtureChannel {
public:
    enum ByteType : std::int32_t { k8Bit = 0, k16BitLsb = 1, k16BitMsb = 2 };
    static constexpr std::int32_t kNoPartner = -1;

    // Reads a Channel element at the given position of its mode.
    FixtureChannel(unsigned index, QDomElement const& channel);

    void AddChannelCommand(QDomElement const& element);

    bool HasCommand(ChannelFunctionCommandType type) const;
    // At least one command, all of one type.
    bool IsSimpleChannel() const;
    bool IsExclusive(ChannelFunctionCommandType type) const;
    bool CheckSimpleAndControlsSingleCell(ChannelFunctionCommandType type) const;
    bool CheckSimpleAndControlsAllCells(ChannelFunctionCommandType type, unsigned cellCount) const;

    // The following fail the fixture as the channel's content calls for.
    std::int32_t GetCell() const;
    unsigned GetNumberOfControlledCells() const;
    bool ChannelControlsAllCells(unsigned cellCount) const;
    std::vector<std::int32_t> GetCellsOnChannel() const;

    unsigned CountCommandsOfClass(ChannelCommandClass commandClass) const;
    bool IsWheelChannel(std::int32_t& wheelIndex) const;
    bool IsFrameRotateChannel(std::int32_t& wheelIndex) const;
    void GetChannelCommandStatistics(CommandStats& stats) const;
    bool FindValue(ChannelFunctionCommandType type, std::uint8_t& value) const;

    AttributeValuesList CreateColourAttributeValueList(FixtureWheel const& wheel, std::ostream& report) const;
    AttributeValuesList GenerateShutterValuesList() const;
    // Diagnostic: dumps the channel's command tree; the list is empty.
    AttributeValuesList CreateAttributeValueList(std::ostream& report) const;

    QString const& GetName() const { return mName; }
    unsigned GetIndex() const { return mIndex; }
    std::int32_t GetPartner() const { return mPartner; }
    ByteType GetByteType() const { return mByteType; }
    std::size_t GetCommandCount() const { return mCommands.size(); }
    ChannelCommand const& GetCommand(std::size_t position) const { return *mCommands[position]; }

private:
    template <class Test>
    bool AllCommands(Test test) const;

    QString mName;
    std::vector<std::unique_ptr<ChannelCommand>> mCommands;
    unsigned mIndex;
    std::int32_t mPartner = kNoPartner;
    ByteType mByteType = k8Bit;
};

} // namespace lxe
