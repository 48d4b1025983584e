/*
 * Reads command elements into immutable records. CreateCommand looks up the tag to pick the
 * subclass, and the base constructor looks it up again to store the type. Each subclass
 * constructor then adds its own attributes on top of the base levels and cell. The same lookup
 * table turns the stored type back into a tag name for GetCommandStr.
 */
#include "KSFixtureLib/CefChannelCommand.h"

#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefXmlValues.h"

#include <limits>

namespace lxe {

// Built at static initialisation and shared by every record, for both directions of the lookup.
FixtureCommandLookup const ChannelCommand::smlookup = FixtureCommandLookup::BuildStandard();

namespace {

QString const kStartLevel = QStringLiteral("StartLevel");
QString const kEndLevel = QStringLiteral("EndLevel");
QString const kCell = QStringLiteral("Cell");

} // namespace

ChannelCommand::ChannelCommand(QDomElement const& element) : mType(smlookup.Lookup(element.tagName()))
{
    mStartLevel = CefLevel(CefRequiredAttribute(element, kStartLevel));
    mEndLevel = CefLevel(CefRequiredAttribute(element, kEndLevel));
    if (element.hasAttribute(kCell)) {
        std::int32_t const cell = CefInteger(element.attribute(kCell));
        CefCheck(cell >= 0);
        // The element counts cells from 1 and uses 0 for none. Cell="3" stores 2, Cell="0" stores
        // kNoCell, and a negative value fails the fixture.
        mCell = cell == 0 ? kNoCell : cell - 1;
    }
}

std::unique_ptr<ChannelCommand> ChannelCommand::CreateCommand(QDomElement const& element)
{
    // Seven wheel commands share the plain wheel record, which reads only the optional WheelIndex
    // and Mode. Other types get the base record.
    switch (smlookup.Lookup(element.tagName())) {
    case kSetShutterStrobe: return std::make_unique<ChannelShutterStrobeCommand>(element);
    case kSetWheelMode: return std::make_unique<ChannelWheelModeCommand>(element);
    case kSetWheelSpinDirection: return std::make_unique<SetWheelSpinDirectionCommand>(element);
    case kSetWheelPosition: return std::make_unique<SetWheelPosititionCommand>(element);
    case kSetWheelSpeed: return std::make_unique<SetWheelSpeedCommand>(element);
    case kSetWheelShutterMode:
    case kSetWheelDepthPosition:
    case kSetWheelDepthOrientation:
    case kSetWheelFrameMode:
    case kSetWheelFrameSpinDirection:
    case kSetWheelFramePosition:
    case kSetWheelFrameSpeed: return std::make_unique<ChannelWheelCommand>(element);
    default: return std::make_unique<ChannelCommand>(element);
    }
}

std::int32_t ChannelCommand::ConvertWheelModeStr(QString const& text)
{
    static char const* const kModes[] = {"Indexed", "Spinning", "Oscillating", "Continuous", "Mixed"};
    // The position plus 1 is the WheelMode value, so the list must keep the enum's order:
    // "Oscillating" returns 3.
    for (std::int32_t i = 0; i < 5; ++i) {
        if (text == QLatin1String(kModes[i]))
            return i + 1;
    }
    // Any other text, including another letter case, fails the fixture.
    ThrowCefFault();
}

QString ChannelCommand::GetCommandStr() const
{
    return smlookup.Lookup(int(mType));
}

bool ChannelCommand::GetCommandClass(ChannelCommandClass& commandClass) const
{
    return GetCommandClassOf(mType, commandClass);
}

bool ChannelCommand::IsCommandOfClass(ChannelCommandClass commandClass) const
{
    // The range check runs before the lookup, so a bad class fails even for a command that has no
    // class.
    CefCheck(commandClass >= 0 && commandClass < kNumberOfCommandClasses);
    ChannelCommandClass own;
    return GetCommandClass(own) && own == commandClass;
}

bool ChannelCommand::Contains(ChannelCommand const& other) const
{
    // Inclusive at both ends: 10 to 20 contains 10 to 20 and 12 to 15, but not 5 to 15.
    return other.mStartLevel >= mStartLevel && other.mEndLevel <= mEndLevel;
}

ChannelShutterStrobeCommand::ChannelShutterStrobeCommand(QDomElement const& element) : ChannelCommand(element)
{
    mStartRate = CefRateTimes100(CefRequiredAttribute(element, QStringLiteral("ToStartLevelRate")));
    mEndRate = CefRateTimes100(CefRequiredAttribute(element, QStringLiteral("ToEndLevelRate")));
}

ChannelWheelCommand::ChannelWheelCommand(QDomElement const& element) : ChannelCommand(element)
{
    QString const wheelIndex = QStringLiteral("WheelIndex");
    if (element.hasAttribute(wheelIndex)) {
        std::int32_t const index = CefInteger(element.attribute(wheelIndex));
        // The wheel's own Index counts from 1; 0 names no wheel there either.
        CefCheck(index != std::numeric_limits<std::int32_t>::min());
        mWheelIndex = index - 1;
    }
    QString const mode = QStringLiteral("Mode");
    if (element.hasAttribute(mode))
        mWheelMode = ConvertWheelModeStr(element.attribute(mode));
}

ChannelWheelModeCommand::ChannelWheelModeCommand(QDomElement const& element) : ChannelWheelCommand(element)
{
    mWheelMode = ConvertWheelModeStr(CefRequiredAttribute(element, QStringLiteral("ToMode")));
}

SetWheelSpinDirectionCommand::SetWheelSpinDirectionCommand(QDomElement const& element)
    : ChannelWheelCommand(element)
{
    QString const direction = CefRequiredAttribute(element, QStringLiteral("ToDirection"));
    // Only these two exact words are accepted; anything else fails the fixture.
    CefCheck(direction == QLatin1String("Forward") || direction == QLatin1String("Reverse"));
    mForward = direction == QLatin1String("Forward");
}

SetWheelPosititionCommand::SetWheelPosititionCommand(QDomElement const& element)
    : ChannelWheelCommand(element)
{
    mStartPosition =
        CefPositionTimes100(CefRequiredAttribute(element, QStringLiteral("ToStartLevelPosition")));
    mEndPosition = CefPositionTimes100(CefRequiredAttribute(element, QStringLiteral("ToEndLevelPosition")));
}

SetWheelSpeedCommand::SetWheelSpeedCommand(QDomElement const& element) : ChannelWheelCommand(element)
{
    mStartSpeed = CefInteger(CefRequiredAttribute(element, QStringLiteral("ToStartLevelSpeed")));
    mEndSpeed = CefInteger(CefRequiredAttribute(element, QStringLiteral("ToEndLevelSpeed")));
}

} // namespace lxe
