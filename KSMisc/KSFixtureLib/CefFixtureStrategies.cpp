// The four ways a CEF fixture becomes a class: single cell, single cell with
// one channel, smoke or haze machine, and multi-cell.

#include "KSFixtureLib/CefFixtureConverter.h"

#include "KSFixtureLib/CefCellGroups.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefXmlValues.h"

#include <bitset>

namespace lxe {

namespace {

// Names the mode definition after the DMX mode and sizes it by the mode's DMX channel count.
std::unique_ptr<FixtureModeDefn> NewModeDefn(FixtureDmxMode const& mode)
{
    return std::make_unique<FixtureModeDefn>(CefText(mode.GetName()),
                                             static_cast<unsigned int>(mode.GetDmxChannelCount()));
}

// Positions of pan and tilt among the common channels.
constexpr std::size_t kCommonPan = 5;
// These index the vector built by FindCommonChannels, whose entries 5 and 6 are pan and tilt.
constexpr std::size_t kCommonTilt = 6;

// Pairs a channel command with the attribute type that its channel becomes in the cell.
struct SingleCellRule {
    ChannelFunctionCommandType command;
    std::uint32_t attributeType;
};

} // namespace

// ---- single cell

FixtureClass* CefFixtureConverter::HandleSingleCell()
{
    // Each DMX mode becomes one mode definition with a single cell.
    for (auto const& dmxMode : mDmxModes) {
        FixtureDmxMode const& mode = *dmxMode;
        auto attributes = std::make_unique<FixtureAttributes>();
        unsigned channel = 0;
        // White stands in for intensity only when the mode has a white channel, no intensity
        // channel, and not both red and green. A white-plus-red mode maps white to type 1; an RGBW
        // mode with no intensity channel keeps white as type 87 and has no intensity attribute.
        bool const whiteIsIntensity = mode.FindSimpleChannel(kSetWhiteLightLevel, channel)
            && !(mode.FindSimpleChannel(kSetRedLightLevel, channel)
                 && mode.FindSimpleChannel(kSetGreenLightLevel, channel))
            && !mode.FindSimpleChannel(kSetLightIntensityLevel, channel);
        // Attributes are added in the order of these rules.
        std::vector<SingleCellRule> rules = {
            {whiteIsIntensity ? kSetWhiteLightLevel : kSetLightIntensityLevel, 1},
            {kSetRedLightLevel, 14},
            {kSetGreenLightLevel, 15},
            {kSetBlueLightLevel, 16},
        };
        // White gets its own type only when it is not already used as intensity, so it is never
        // added twice.
        if (!whiteIsIntensity)
            rules.push_back({kSetWhiteLightLevel, 87});
        rules.insert(rules.end(),
                     {{kSetCyanFlagLevel, 11},
                      {kSetMagentaFlagLevel, 12},
                      {kSetYellowFlagLevel, 13},
                      {kPan, 3},
                      {kTilt, 4}});
        for (SingleCellRule const& rule : rules) {
            // Commands the mode lacks are skipped; FindSimpleChannel sets channel only for this
            // use.
            if (mode.FindSimpleChannel(rule.command, channel))
                ProcessAttribute(mode, static_cast<int>(channel), *attributes, rule.attributeType);
        }
        auto modeDefn = NewModeDefn(mode);
        // Strobe, shutter and auxiliary colour channels are classified into the cell before it is
        // handed to the mode; the remaining channels are classified after.
        ClassifyStrobeShutter(mode, *modeDefn, *attributes);
        ClassifyAuxColourChannels(mode, *modeDefn, *attributes);
        // A raw pointer is kept because the mode definition takes ownership, yet
        // ClassifyRemainingChannels still writes into the cell.
        FixtureAttributes* cell = attributes.get();
        modeDefn->AddCell(attributes.release());
        ClassifyRemainingChannels(mode, *modeDefn, cell);
        mFixtureDefn.Add(modeDefn.release());
    }
    return AssembleClass();
}

FixtureClass* CefFixtureConverter::HandleSingleCellSingleChannel()
{
    // Only the first DMX mode is converted here.
    FixtureDmxMode const& mode = *mDmxModes.front();
    unsigned channel = 0;
    // There must be exactly one cell and one channel, and that channel must be white at channel 0;
    // otherwise CefCheck fails.
    CefCheck(mCellCount == 1 && mode.FindSimpleChannel(kSetWhiteLightLevel, channel) && channel == 0
             && mode.GetChannelCount() == 1);
    auto modeDefn = NewModeDefn(mode);
    auto attributes = std::make_unique<FixtureAttributes>();
    // Attribute type 1, named Intensity, sits on channel 0.
    attributes->AddAttribute(1, 0, CAF::String("Intensity"));
    FixtureAttributes* cell = attributes.get();
    modeDefn->AddCell(attributes.release());
    ClassifyRemainingChannels(mode, *modeDefn, cell);
    mFixtureDefn.Add(modeDefn.release());
    return AssembleClass();
}

// ---- smoke and haze

FixtureClass* CefFixtureConverter::HandleSmokeHazeFixture()
{
    FixtureDmxMode const& mode = *mDmxModes.front();
    // Either the only mode has one channel, or the first mode has two.
    CefCheck((mDmxModes.size() == 1 && mode.GetChannelCount() == 1) || mode.GetChannelCount() == 2);
    unsigned output = 0;
    bool found = false;
    // The names are tried in this order and the first match wins.
    for (char const* name : {"Output Volume", "Fog", "Fog Output Level", "Smoke Output", "Haze Density"}) {
        found = mode.FindChannelByName(QString::fromLatin1(name), output);
        if (found)
            break;
    }
    // The output channel must be found, and it must be channel 0.
    CefCheck(found && output == 0);
    auto modeDefn = NewModeDefn(mode);
    auto attributes = std::make_unique<FixtureAttributes>();
    // The output becomes attribute type 60, named Smoke, on channel 0.
    attributes->AddAttribute(60, 0, CAF::String("Smoke"));
    FixtureAttributes* cell = attributes.get();
    modeDefn->AddCell(attributes.release());
    // Unlike the single-cell path, the mode is added to the definition before its remaining
    // channels are classified, so a pointer is kept to it.
    FixtureModeDefn* added = modeDefn.get();
    mFixtureDefn.Add(modeDefn.release());
    ClassifyRemainingChannelsAsUser(mode, *added, *cell);
    return AssembleClass();
}

// ---- multi-cell

FixtureClass* CefFixtureConverter::HandleMultiCell()
{
    // Converts each DMX mode by its position in mDmxModes.
    for (std::size_t position = 0; position < mDmxModes.size(); ++position)
        HandleMultiCellMode(position);
    return AssembleClass();
}

// Counts channels of the type that carry exactly one command; each of those must name a cell, and
// no cell may appear twice. Two red channels both for cell 3 fail the check, while channels with
// several commands are ignored.
unsigned CefFixtureConverter::CountCellsWith(std::size_t position, ChannelFunctionCommandType type) const
{
    FixtureDmxMode const& mode = *mDmxModes[position];
    std::set<std::int32_t> cells;
    unsigned kept = 0;
    for (FixtureChannel const* channel : mode.FindChannels(type)) {
        if (channel->GetCommandCount() != 1)
            continue;
        ChannelCommand const& command = channel->GetCommand(0);
        CefCheck(command.HasCell() && cells.insert(command.GetCell()).second);
        ++kept;
    }
    return kept;
}

void CefFixtureConverter::HandleMultiCellMode(std::size_t position)
{
    FixtureDmxMode const& mode = *mDmxModes[position];
    auto modeDefn = NewModeDefn(mode);
    std::vector<CommonChannel> const common = FindCommonChannels(mode);
    // When pan or tilt is common to all cells, per-cell pan and tilt are not counted.
    bool const commonPanTilt = common[kCommonPan].present || common[kCommonTilt].present;
    PerCellAttributes const per = CountPerCell(position, commonPanTilt);
    // The master is built before the group cells but added after them, so it is the mode's last
    // cell.
    std::unique_ptr<FixtureAttributes> master = MasterAttributes(mode, common);
    AddGroupCells(mode, *modeDefn, per);
    AddMasterCell(mode, *modeDefn, std::move(master));
    mFixtureDefn.Add(modeDefn.release());
}

std::vector<CefFixtureConverter::CommonChannel> CefFixtureConverter::FindCommonChannels(
    FixtureDmxMode const& mode) const
{
    auto const cellCount = static_cast<unsigned>(mCellCount);
    // In the order the master cell takes them.
    std::vector<CommonChannel> common = {{false, 0, 1},
                                         {false, 0, 87},
                                         {false, 0, 14},
                                         {false, 0, 15},
                                         {false, 0, 16},
                                         {false, 0, 3},
                                         {false, 0, 4}};
    // Each entry holds present, channel and attribute type; each check fills in the channel it
    // finds.
    common[0].present = mode.HasCommonIntensity(cellCount, common[0].channel);
    common[1].present = mode.HasCommonWhite(cellCount, common[1].channel);
    common[2].present = mode.HasCommonRed(cellCount, common[2].channel);
    common[3].present = mode.HasCommonGreen(cellCount, common[3].channel);
    common[4].present = mode.HasCommonBlue(cellCount, common[4].channel);
    // Unlike the colour checks, the pan and tilt checks take no cell count.
    common[kCommonPan].present = mode.HasCommonPan(common[kCommonPan].channel);
    common[kCommonTilt].present = mode.HasCommonTilt(common[kCommonTilt].channel);
    return common;
}

CefFixtureConverter::PerCellAttributes CefFixtureConverter::CountPerCell(std::size_t position,
                                                                         bool commonPanTilt) const
{
    // Each count is the number of cells that have one channel of that type.
    unsigned const nI = CountCellsWith(position, kSetLightIntensityLevel);
    unsigned const nR = CountCellsWith(position, kSetRedLightLevel);
    unsigned const nB = CountCellsWith(position, kSetBlueLightLevel);
    unsigned const nG = CountCellsWith(position, kSetGreenLightLevel);
    unsigned const nW = CountCellsWith(position, kSetWhiteLightLevel);
    // Counted only for its checks: one strobe channel per cell.
    CountCellsWith(position, kSetShutterStrobe);
    unsigned nT = 0;
    unsigned nP = 0;
    if (!commonPanTilt) {
        nT = CountCellsWith(position, kTilt);
        nP = CountCellsWith(position, kPan);
    }
    // rgb needs all three colours on some cell: nR=4, nG=4 and nB=0 gives false; pan and tilt
    // likewise need both.
    return {nI > 0, nW > 0, nR > 0 && nG > 0 && nB > 0, nP > 0 && nT > 0};
}

std::unique_ptr<FixtureAttributes> CefFixtureConverter::MasterAttributes(
    FixtureDmxMode const& mode, std::vector<CommonChannel> const& common) const
{
    // Stays null when no common channel is present; AddMasterCell then decides whether a master is
    // needed.
    std::unique_ptr<FixtureAttributes> master;
    for (CommonChannel const& c : common) {
        if (!c.present)
            continue;
        if (!master)
            master = std::make_unique<FixtureAttributes>();
        ProcessAttribute(mode, static_cast<int>(c.channel), *master, c.attributeType);
    }
    return master;
}

// One cell per group of cells that share channels, or one per cell when the
// groups are the cells themselves; a group of every cell stays for the master.
void CefFixtureConverter::AddGroupCells(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                        PerCellAttributes const& per) const
{
    auto const cellCount = static_cast<unsigned>(mCellCount);
    CellGroups const groups(mode);
    CellGroups::Map const& masks = groups.GetGroups();
    // With fewer than two groups no group cells are made, and everything is left to the master.
    if (masks.size() < 2)
        return;
    // When there are as many groups as cells, one cell per cell is built, but only if some
    // per-cell attribute exists.
    if (masks.size() == cellCount) {
        if (per.Any())
            AddPerCellCells(mode, modeDefn, per);
        return;
    }
    for (auto const& [mask, members] : masks) {
        // A group whose mask covers every cell, such as 0b1111 with four cells, is left for the
        // master.
        if (std::bitset<64>(mask).count() == cellCount)
            continue;
        auto attributes = std::make_unique<FixtureAttributes>();
        // Each member channel becomes an attribute typed by its command.
        for (auto const& [command, channel] : members)
            ProcessAttribute(
                mode, static_cast<int>(channel), *attributes, CellGroups::AttributeTypeOf(command));
        modeDefn.AddCell(attributes.release());
    }
}

void CefFixtureConverter::AddMasterCell(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                        std::unique_ptr<FixtureAttributes> master)
{
    // With no common channel and no undefined channel left, no master cell is added.
    if (!master && GetUndefinedChannels(mode, modeDefn).empty())
        return;
    if (!master)
        master = std::make_unique<FixtureAttributes>();
    FixtureAttributes* masterSet = master.get();
    FixtureCellDefn* masterCell = modeDefn.AddCell(master.release());
    // The cell is named MASTER and hidden only when other cells exist beside it.
    if (modeDefn.GetCellCount() >= 2) {
        masterCell->SetName(CAF::String("MASTER"));
        masterCell->SetHidden(true);
    }
    ClassifyStrobeShutter(mode, modeDefn, *masterSet);
    // The master takes the strobe and whatever channels the other cells left undefined.
    ClassifyRemainingChannels(mode, modeDefn, masterSet);
}

void CefFixtureConverter::AddPerCellCells(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                          PerCellAttributes const& per) const
{
    for (unsigned cell = 0; cell < static_cast<unsigned>(mCellCount); ++cell) {
        auto attributes = std::make_unique<FixtureAttributes>();
        // Intensity is preferred, and white is used only when the cells have no intensity.
        if (per.intensity)
            ProcessAttribute(mode, kSetLightIntensityLevel, cell, *attributes, 1);
        else if (per.white)
            ProcessAttribute(mode, kSetWhiteLightLevel, cell, *attributes, 87);
        if (per.rgb) {
            ProcessAttribute(mode, kSetRedLightLevel, cell, *attributes, 14);
            ProcessAttribute(mode, kSetGreenLightLevel, cell, *attributes, 15);
            ProcessAttribute(mode, kSetBlueLightLevel, cell, *attributes, 16);
        }
        if (per.panTilt) {
            ProcessAttribute(mode, kPan, cell, *attributes, 3);
            ProcessAttribute(mode, kTilt, cell, *attributes, 4);
        }
        modeDefn.AddCell(attributes.release());
    }
}

} // namespace lxe
