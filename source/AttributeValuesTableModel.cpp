/*
 * Shows each value range of a wheel as a row of command, start and end, and keeps the list in the
 * ValueRangeModel base. The command column shows the command's name for display and its number for
 * editing. Setting it writes both the command and a matching description. Start and end edits go
 * to the base's SetBound.
 */
#include "source/AttributeValuesTableModel.h"

#include "source/FeQtText.h"
#include "source/ModelHeaders.h"

namespace {

// Commands above lxe::kNoCommand are refused, so the highest number accepted is the one that means
// no command.
constexpr int kHighestCommand = lxe::kNoCommand;

} // namespace

// The base is told which columns hold the start and end. Four command types and kNoCommand get
// names; any other command shows as empty text.
AttributeValuesTableModel::AttributeValuesTableModel(Fe::AttributeValuesList& list, QObject* parent)
    : ValueRangeModel(list, {kRangeStart, kRangeEnd, false, {Qt::DisplayRole, Qt::EditRole}}, parent),
      mCommandNames{{lxe::ChannelFunctionCommandType(43), QStringLiteral("SetShutterOpen")},
                    {lxe::ChannelFunctionCommandType(44), QStringLiteral("SetShutterClosed")},
                    {lxe::ChannelFunctionCommandType(45), QStringLiteral("DoShutterFlash")},
                    {lxe::ChannelFunctionCommandType(46), QStringLiteral("SetShutterStrobe")},
                    {lxe::kNoCommand, QStringLiteral("Unknown")}}
{
}

int AttributeValuesTableModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant AttributeValuesTableModel::data(QModelIndex const& index, int role) const
{
    if (!IsRow(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    lxe::AttrValueRange const& range = RangeAt(index);
    switch (index.column()) {
    case kDescription: {
        if (role == Qt::EditRole)
            return int(range.GetCefCommand());
        // This uses find, not operator[], because the method is const and must not add entries.
        const auto name = mCommandNames.find(range.GetCefCommand());
        return name == mCommandNames.end() ? QString() : name->second;
    }
    case kRangeStart: return int(range.GetDmxLo());
    case kRangeEnd: return int(range.GetDmxHi());
    default: return QVariant();
    }
}

QVariant AttributeValuesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static char const* const kHeaders[] = {"Description", "Range Start", "Range End"};
    return HorizontalHeader(kHeaders, section, orientation, role);
}

Qt::ItemFlags AttributeValuesTableModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool AttributeValuesTableModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    // The value is compared with the edit-role value, so an unchanged value is refused and no
    // change is announced.
    if (role != Qt::EditRole || !IsRow(index) || data(index, role) == value)
        return false;
    if (index.column() != kDescription)
        return SetBound(index, value);
    if (!SetCommand(RangeAt(index), value))
        return false;
    // Only the command cell is announced, though the range's description changed as well.
    AnnounceChanged(index.row(), kDescription, index.row(), kDescription);
    return true;
}

bool AttributeValuesTableModel::SetCommand(lxe::AttrValueRange& range, QVariant const& value)
{
    bool ok = false;
    const int command = value.toInt(&ok);
    // Accepted numbers run from 0 to kHighestCommand inclusive; a value that is not a number fails
    // toInt.
    if (!ok || command < 0 || command > kHighestCommand)
        return false;
    const auto type = lxe::ChannelFunctionCommandType(command);
    // A command without a name gets an empty one, and so does the range.
    range.SetDescription(Fe::ToCafString(mCommandNames[type]));
    range.SetCefCommand(type);
    return true;
}

lxe::AttrValueRange AttributeValuesTableModel::NewRange(std::uint16_t low, std::uint16_t high) const
{
    // The description matches the name the map gives kNoCommand.
    lxe::AttrValueRange range(low, high, lxe::kNoCommand);
    range.SetDescription(CAF::String("Unknown"));
    return range;
}
