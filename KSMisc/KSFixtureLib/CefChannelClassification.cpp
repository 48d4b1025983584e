// Turning CEF channels into attributes: the one-channel primitive, the
// channels a mode does not use yet, and the classification of whatever the
// strategies left: by command class, by name, and as user attributes.

#include "KSFixtureLib/CefFixtureConverter.h"

#include "KSFixtureLib/CefChannelGroups.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefStandardAttributeTypes.h"
#include "KSFixtureLib/CefXmlValues.h"

#include "KSEngineBase/Fixture/Utf8Text.h"

#include <ostream>

namespace lxe {

namespace {

constexpr std::uint32_t kShutterType = 64;
// Tried in order for channels named Reset: each such channel takes the first of these types the
// cell lacks. A fourth reset channel stays undefined for the user attributes.
constexpr AttributeType kResetTypes[] = {20, 21, 22};
// Handed out by position: the k-th channel of a class gets the k-th type gStandardAttrTypes lists
// for that class.
constexpr ChannelCommandClass kStandardClasses[] = {kFocusCommandClass,
                                                    kIrisCommandClass,
                                                    kZoomCommandClass,
                                                    kLampCommandClass,
                                                    kShutterCommandClass,
                                                    kMacroCommandClass,
                                                    kMotionSpeedCommandClass};

// The other channel of a 16-bit pair; it must lie within the mode.
unsigned PartnerOf(FixtureDmxMode const& mode, FixtureChannel const& channel)
{
    std::int32_t const partner = channel.GetPartner();
    // Refuses a negative or out-of-range partner before it indexes the mode.
    CefCheck(partner >= 0 && static_cast<std::size_t>(partner) < mode.GetChannelCount());
    return static_cast<unsigned>(partner);
}

} // namespace

// ---- the primitive

FixtureAttribute* CefFixtureConverter::ProcessAttribute(FixtureDmxMode const& mode, int channel,
                                                        FixtureAttributes& attributes,
                                                        AttributeType type) const
{
    FixtureChannel const& cefChannel = mode.GetChannel(static_cast<unsigned>(channel));
    // The channel number becomes the DMX offset. For example, LSB channel 5 paired with 4 gives
    // offsets 4 then 5 and the name of channel 4, the same attribute its MSB partner gives.
    auto const offset = static_cast<unsigned short>(channel);
    FixtureAttribute* attribute = nullptr;
    switch (cefChannel.GetByteType()) {
    case FixtureChannel::k8Bit:
        attribute = attributes.AddAttribute(type, offset, CefText(cefChannel.GetName()));
        break;
    case FixtureChannel::k16BitMsb: {
        auto const fine = static_cast<unsigned short>(PartnerOf(mode, cefChannel));
        attribute = attributes.AddAttribute(type, offset, fine, CefText(cefChannel.GetName()));
        break;
    }
    case FixtureChannel::k16BitLsb: {
        unsigned const partner = PartnerOf(mode, cefChannel);
        attribute = attributes.AddAttribute(
            type, static_cast<unsigned short>(partner), offset, CefText(mode.GetChannel(partner).GetName()));
        break;
    }
    }
    // A byte type outside the three cases, or a null from AddAttribute, fails the fixture.
    CefCheck(attribute != nullptr);
    return attribute;
}

FixtureAttribute* CefFixtureConverter::ProcessAttribute(ChannelSet& channels, FixtureDmxMode const& mode,
                                                        FixtureAttributes& attributes,
                                                        AttributeType type) const
{
    // Takes the lowest channel, then erases every channel the attribute uses, so a 16-bit pair
    // leaves the set together. The set must not be empty.
    FixtureAttribute* attribute = ProcessAttribute(mode, *channels.begin(), attributes, type);
    for (std::uint16_t used : attribute->GetUsedChannels())
        channels.erase(used);
    return attribute;
}

FixtureAttribute* CefFixtureConverter::ProcessAttribute(FixtureDmxMode const& mode,
                                                        ChannelFunctionCommandType command, unsigned cell,
                                                        FixtureAttributes& attributes,
                                                        AttributeType type) const
{
    unsigned channel = 0;
    // The mode must have a channel with that command for the cell, or the fixture fails.
    CefCheck(mode.FindChannel(command, static_cast<std::int32_t>(cell), channel));
    return ProcessAttribute(mode, static_cast<int>(channel), attributes, type);
}

CefFixtureConverter::ChannelSet CefFixtureConverter::GetUndefinedChannels(
    FixtureDmxMode const& mode, FixtureModeDefn const& modeDefn) const
{
    // Channel numbers double as DMX offsets, so the two counts must match.
    CefCheck(static_cast<std::size_t>(mode.GetDmxChannelCount()) == mode.GetChannelCount());
    std::set<std::int32_t> const defined = modeDefn.GetDefinedChannels();
    ChannelSet undefined;
    // For example, 6 channels with 0, 1 and 4 defined leave {2, 3, 5}.
    for (int channel = 0; channel < mode.GetDmxChannelCount(); ++channel) {
        if (defined.count(channel) == 0)
            undefined.insert(channel);
    }
    return undefined;
}

// ---- what the strategies left

bool CefFixtureConverter::ClassifyRemainingChannels(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                                    FixtureAttributes* attributes)
{
    mReport << "Handling mode: " << ToUtf8(CefText(mode.GetName())) << "\r\n";
    // A mode the strategies fully covered leaves only its name line in the report.
    if (GetUndefinedChannels(mode, modeDefn).empty())
        return true;
    // With no cell given, a new one is appended to the mode, which takes it over. The raw pointer
    // is used for the steps below.
    if (!attributes) {
        auto created = std::make_unique<FixtureAttributes>();
        attributes = created.get();
        modeDefn.AddCell(created.release());
    }
    // Each step recomputes the undefined channels. Command classes claim channels first, then
    // names, and user types take whatever is left.
    ClassifyBasicChannels(mode, modeDefn, *attributes);
    ClassifyRemainingByName(mode, modeDefn, *attributes);
    ClassifyRemainingChannelsAsUser(mode, modeDefn, *attributes);
    GenerateShutterOpenMacro(mode, modeDefn);
    mReport << "\r\n";
    // Failures leave by exception, so both paths return true.
    return true;
}

void CefFixtureConverter::ClassifyBasicChannels(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                                FixtureAttributes& attributes) const
{
    ChannelSet const unused = GetUndefinedChannels(mode, modeDefn);
    if (unused.empty())
        return;
    CefChannelGroups const groups(unused, mode);
    ClassifyWheelChannels(groups, mode, modeDefn, attributes);
    for (ChannelCommandClass commandClass : kStandardClasses) {
        std::vector<unsigned> const& channels = groups.GetChannels(commandClass);
        AttributeTypeList const& types = gStandardAttrTypes.GetAttrTypes(commandClass);
        // More channels of a class than listed types fails the fixture rather than dropping any.
        CefCheck(channels.size() <= types.size());
        for (std::size_t k = 0; k < channels.size(); ++k)
            ProcessAttribute(mode, static_cast<int>(channels[k]), attributes, types[k]);
    }
}

void CefFixtureConverter::ClassifyRemainingByName(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                                  FixtureAttributes& attributes) const
{
    for (int channel : GetUndefinedChannels(mode, modeDefn)) {
        QString const& name = mode.GetChannel(static_cast<unsigned>(channel)).GetName();
        // Only the exact spellings Reset and reset match.
        if (name != QLatin1String("Reset") && name != QLatin1String("reset"))
            continue;
        for (AttributeType type : kResetTypes) {
            if (!attributes.HasAttributeOfType(type)) {
                ProcessAttribute(mode, channel, attributes, type);
                break;
            }
        }
    }
}

void CefFixtureConverter::ClassifyRemainingChannelsAsUser(FixtureDmxMode const& mode,
                                                          FixtureModeDefn& modeDefn,
                                                          FixtureAttributes& attributes) const
{
    ChannelSet remaining = GetUndefinedChannels(mode, modeDefn);
    AttributeTypeList const& userTypes = UserAttributeTypes();
    // Types are taken in order, one per attribute, so a 16-bit pair uses a single type. Running
    // out of types fails the fixture.
    for (std::size_t next = 0; !remaining.empty(); ++next) {
        CefCheck(next < userTypes.size());
        ProcessAttribute(remaining, mode, attributes, userTypes[next]);
    }
}

void CefFixtureConverter::GenerateShutterOpenMacro(FixtureDmxMode const& mode,
                                                   FixtureModeDefn& modeDefn) const
{
    // Only the first cell is searched. A mode without cells or without a shutter attribute gets no
    // macro.
    FixtureCellDefn const* firstCell = modeDefn.GetCell(0);
    FixtureAttribute const* shutter =
        firstCell ? firstCell->GetAttributeSet()->GetAttr(kShutterType) : nullptr;
    if (!shutter)
        return;
    // The macro needs a single-channel shutter. Without a kSetShutterOpen value on that channel,
    // no macro is added.
    CefCheck(shutter->GetNumChannels() == 1);
    std::uint8_t value = 0;
    if (!mode.FindValue(shutter->GetFineChan(), kSetShutterOpen, value))
        return;
    FixtureMacro macro;
    macro.SetName(CAF::String("KSON"));
    // Multiplying by 0x01010101 repeats the byte in all four bytes: 0x20 becomes 0x20202020.
    macro.Add(AttributeState(kShutterType, AttributeValue{value} * 0x01010101u));
    modeDefn.AddMacro(macro);
}

} // namespace lxe
