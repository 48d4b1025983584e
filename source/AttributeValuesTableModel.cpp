#include "source/AttributeValuesTableModel.h"

#include "source/FeQtText.h"
#include "source/ValueRangeRules.h"

namespace {

constexpr int kHighestCommand = lxe::kNoCommand;

} // namespace

AttributeValuesTableModel::AttributeValuesTableModel(Fe::AttributeValuesList& list, QObject* parent)
    : QAbstractTableModel(parent),
      mAttrValuesList(list), mCommandNames{
                                 {lxe::ChannelFunctionCommandType(43), QStringLiteral("SetShutterOpen")},
                                 {lxe::ChannelFunctionCommandType(44), QStringLiteral("SetShutterClosed")},
                                 {lxe::ChannelFunctionCommandType(45), QStringLiteral("DoShutterFlash")},
                                 {lxe::ChannelFunctionCommandType(46), QStringLiteral("SetShutterStrobe")},
                                 {lxe::kNoCommand, QStringLiteral("Unknown")}}
{
}

int AttributeValuesTableModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mAttrValuesList.mRanges.size());
}

int AttributeValuesTableModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

bool AttributeValuesTableModel::IsRow(QModelIndex const& index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowCount();
}

QVariant AttributeValuesTableModel::data(QModelIndex const& index, int role) const
{
    if (!IsRow(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    lxe::AttrValueRange const& range = mAttrValuesList.mRanges[std::size_t(index.row())];
    switch (index.column()) {
    case kDescription: {
        if (role == Qt::EditRole)
            return int(range.GetCefCommand());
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
    static const char* const kHeaders[kColumnCount] = {"Description", "Range Start", "Range End"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QVariant();
    return QString::fromLatin1(kHeaders[section]);
}

Qt::ItemFlags AttributeValuesTableModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool AttributeValuesTableModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (role != Qt::EditRole || !IsRow(index) || data(index, role) == value)
        return false;
    const int row = index.row();
    if (index.column() == kDescription) {
        if (!SetCommand(mAttrValuesList.mRanges[std::size_t(row)], value))
            return false;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    bool ok = false;
    const int bound = value.toInt(&ok);
    if (!ok)
        return false;
    const ValueRangeRules::Change change = index.column() == kRangeStart
        ? ValueRangeRules::SetRangeStart(mAttrValuesList, row, bound, mAutoOffset)
        : ValueRangeRules::SetRangeEnd(mAttrValuesList, row, bound, mAutoOffset);
    if (!change.accepted)
        return false;
    const int lastRow = change.laterRowsMoved ? rowCount() - 1 : row;
    const int firstColumn = change.laterRowsMoved ? int(kRangeStart) : index.column();
    const int lastColumn = change.laterRowsMoved ? int(kRangeEnd) : index.column();
    emit dataChanged(
        this->index(row, firstColumn), this->index(lastRow, lastColumn), {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool AttributeValuesTableModel::SetCommand(lxe::AttrValueRange& range, QVariant const& value)
{
    bool ok = false;
    const int command = value.toInt(&ok);
    if (!ok || command < 0 || command > kHighestCommand)
        return false;
    const auto type = lxe::ChannelFunctionCommandType(command);
    // A command without a name gets an empty one, and so does the range.
    range.SetDescription(Fe::ToCafString(mCommandNames[type]));
    range.SetCefCommand(type);
    return true;
}

bool AttributeValuesTableModel::insertRow(int, QModelIndex const& parent)
{
    int low = 0;
    int high = 0;
    if (parent.isValid() || !ValueRangeRules::NextRange(mAttrValuesList, &low, &high))
        return false;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    mAttrValuesList.mRanges.push_back(
        lxe::AttrValueRange(std::uint16_t(low), std::uint16_t(high), lxe::kNoCommand));
    mAttrValuesList.mRanges.back().SetDescription(CAF::String("Unknown"));
    endInsertRows();
    return true;
}

bool AttributeValuesTableModel::removeRow(int row, QModelIndex const& parent)
{
    if (parent.isValid() || row < 0 || row >= rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    const bool moved = ValueRangeRules::RemoveRange(mAttrValuesList, row, mAutoOffset, false);
    endRemoveRows();
    if (moved)
        emit dataChanged(
            index(0, kRangeStart), index(rowCount() - 1, kRangeEnd), {Qt::DisplayRole, Qt::EditRole});
    return true;
}
