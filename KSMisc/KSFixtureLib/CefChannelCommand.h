#pragma once

// The command records of a CEF channel: what one range of DMX values of the
// channel does, read from one command element. Records are immutable once
// read; callers tell the kinds apart by dynamic_cast.

#include "KSFixtureLib/CefCommandClass.h"
#include "KSFixtureLib/CefCommandLookup.h"

#include <QDomElement>

#include <cstdint>
#include <memory>

namespace lxe {

class ChannelCommand {
public:
    explicit ChannelCommand(QDomElement const& element);
    virtual ~ChannelCommand() = default;

    // A record of the kind that the element's command type calls for.
    static std::unique_ptr<ChannelCommand> CreateCommand(QDomElement const& element);
    // "Indexed" 1 to "Mixed" 5; other text fails the fixture.
    static std::int32_t ConvertWheelModeStr(QString const& text);

    // Empty for kNoCommand.
    QString GetCommandStr() const;
    bool GetCommandClass(ChannelCommandClass& commandClass) const;
    // A class outside 0 to 8 fails the fixture.
    bool IsCommandOfClass(ChannelCommandClass commandClass) const;
    // Whether the other range lies inside this one.
    bool Contains(ChannelCommand const& other) const;

    ChannelFunctionCommandType GetType() const { return mType; }
    std::uint16_t GetStartLevel() const { return mStartLevel; }
    std::uint16_t GetEndLevel() const { return mEndLevel; }
    // Counted from 0; kNoCell for none.
    std::int32_t GetCell() const { return mCell; }
    bool HasCell() const { return mCell != kNoCell; }

    static constexpr std::int32_t kNoCell = -1;
    static FixtureCommandLookup const smlookup;

private:
    ChannelFunctionCommandType mType = kNoCommand;
    std::uint16_t mStartLevel = 0;
    std::uint16_t mEndLevel = 0;
    std::int32_t mCell = kNoCell;
};

class ChannelShutterStrobeCommand : public ChannelCommand {
public:
    explicit ChannelShutterStrobeCommand(QDomElement const& element);
    // Strobe rates times 100.
    std::uint16_t GetStartRate() const { return mStartRate; }
    std::uint16_t GetEndRate() const { return mEndRate; }

private:
    std::uint16_t mStartRate = 0;
    std::uint16_t mEndRate = 0;
};

class ChannelWheelCommand : public ChannelCommand {
public:
    enum WheelMode : std::int32_t { kNoMode, kIndexed, kSpinning, kOscillating, kContinuous, kMixed };
    static constexpr std::int32_t kNoWheel = -1;

    explicit ChannelWheelCommand(QDomElement const& element);
    // Counted from 0; kNoWheel for none.
    std::int32_t GetWheelIndex() const { return mWheelIndex; }
    std::int32_t GetWheelMode() const { return mWheelMode; }

protected:
    std::int32_t mWheelIndex = kNoWheel;
    std::int32_t mWheelMode = kNoMode;
};

class ChannelWheelModeCommand : public ChannelWheelCommand {
public:
    explicit ChannelWheelModeCommand(QDomElement const& element);
};

class SetWheelSpinDirectionCommand : public ChannelWheelCommand {
public:
    explicit SetWheelSpinDirectionCommand(QDomElement const& element);
    bool IsForward() const { return mForward; }

private:
    bool mForward = false;
};

class SetWheelPosititionCommand : public ChannelWheelCommand {
public:
    explicit SetWheelPosititionCommand(QDomElement const& element);
    // Slot positions times 100.
    std::int32_t GetStartPosition() const { return mStartPosition; }
    std::int32_t GetEndPosition() const { return mEndPosition; }

private:
    std::int32_t mStartPosition = 0;
    std::int32_t mEndPosition = 0;
};

class SetWheelSpeedCommand : public ChannelWheelCommand {
public:
    explicit SetWheelSpeedCommand(QDomElement const& element);
    std::int32_t GetStartSpeed() const { return mStartSpeed; }
    std::int32_t GetEndSpeed() const { return mEndSpeed; }

private:
    std::int32_t mStartSpeed = 0;
    std::int32_t mEndSpeed = 0;
};

} // namespace lxe
