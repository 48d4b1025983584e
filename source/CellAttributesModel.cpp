/*
 * Edits a cell's attributes as a table with one row per attribute, writing each accepted edit
 * straight into the array it was given. setData checks the value through Apply and the per-column
 * setters. These keep the channel count, the coarse and fine channels, the bounds and the own
 * ranges consistent. setData then announces the whole row and emits NumChannelsChanged and
 * AttributeTypeChanged. Rows are added, deleted and pruned only inside Qt's insert and remove
 * announcements, and deleting a row also drops the on-state kept under its type.
 */
#include "source/CellAttributesModel.h"

#include "source/FeQtText.h"
#include "source/ModelHeaders.h"

#include <algorithm>

namespace {

// The shown channel numbers: 1-based, 0 for none; 512 is the last channel.
constexpr int kLastShownChannel = Fe::kChannelLimit;
// These are the highest values of one channel (8-bit) and of two channels combined (16-bit).
constexpr int kEightBitHigh = 255;
constexpr int kSixteenBitHigh = 65535;

// Stored channels are 0-based: stored 0 shows as 1, stored 511 as 512, and an undefined channel
// shows as 0.
int ShownChannel(int channel)
{
    return Fe::IsDefinedChannel(channel) ? channel + 1 : 0;
}

// Any count other than 2, zero included, gets the 8-bit high.
int HighestValue(int numChannels)
{
    return numChannels == 2 ? kSixteenBitHigh : kEightBitHigh;
}

bool ToInt(QVariant const& value, int* out)
{
    bool ok = false;
    *out = value.toInt(&ok);
    return ok;
}

// This is erase-remove on the list's ranges: each range the test accepts is gone, and the others
// keep their order.
template <class Test>
void DropRanges(Fe::AttributeValuesList& list, Test test)
{
    auto& ranges = list.mRanges;
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(), test), ranges.end());
}

} // namespace

CellAttributesModel::CellAttributesModel(Fe::AttributeEntryArray& attributes, OnStateMap& onState,
                                         QObject* parent)
    : QAbstractTableModel(parent), mAttributes(attributes), mOnState(onState)
{
}

int CellAttributesModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mAttributes.size());
}

int CellAttributesModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

bool CellAttributesModel::IsRow(QModelIndex const& index) const
{
    return index.isValid() && index.row() >= 0 && std::size_t(index.row()) < mAttributes.size();
}

QVariant CellAttributesModel::data(QModelIndex const& index, int role) const
{
    if (!IsRow(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    Fe::Attribute const& attribute = mAttributes[std::size_t(index.row())];
    switch (index.column()) {
    // The edit role carries the type as a number, which Apply's toUInt expects back; display shows
    // the type's text.
    case kAttribute:
        return role == Qt::DisplayRole ? QVariant(Fe::ToQString(attribute.mType.ToString()))
                                       : QVariant(std::uint32_t(attribute.mType));
    case kDescription: return Fe::ToQString(attribute.mDescription);
    case kNumChannels: return attribute.mNumChannels;
    case kCoarse: return ShownChannel(attribute.mCoarse);
    case kFine: return ShownChannel(attribute.mFine);
    case kRangeStart: return attribute.mRangeStart;
    case kRangeEnd: return attribute.mRangeEnd;
    case kWheel: return Fe::ToQString(attribute.mWheelRef);
    default: return QVariant();
    }
}

QVariant CellAttributesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static char const* const kHeaders[] = {
        "Attribute", "Description", "Num Channels", "Coarse", "Fine", "R start", "R end", "Wheel"};
    return HorizontalHeader(kHeaders, section, orientation, role);
}

Qt::ItemFlags CellAttributesModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The wheel cell is editable only for wheel types, matching Apply, which clears the wheel
    // reference when the type stops being one.
    if (index.column() == kWheel && !HasWheelForIndex(index))
        return shown;
    return shown | Qt::ItemIsEditable;
}

bool CellAttributesModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    // An unchanged value, compared in the edit role, is refused so that nothing is announced.
    if (role != Qt::EditRole || !IsRow(index) || data(index, role) == value)
        return false;
    if (!Apply(mAttributes[std::size_t(index.row())], index.column(), value))
        return false;
    // Both signals go out after every accepted edit, whichever column changed.
    emit NumChannelsChanged();
    // A count, channel or type edit changes other columns of the row too.
    emit dataChanged(this->index(index.row(), 0),
                     this->index(index.row(), kColumnCount - 1),
                     {Qt::DisplayRole, Qt::EditRole});
    emit AttributeTypeChanged();
    return true;
}

bool CellAttributesModel::Apply(Fe::Attribute& attribute, int column, QVariant const& value)
{
    switch (column) {
    case kAttribute: {
        bool ok = false;
        const std::uint32_t type = value.toUInt(&ok);
        if (!ok)
            return false;
        attribute.mType = type;
        if (!Fe::IsWheelType(attribute.mType))
            attribute.mWheelRef = CAF::String();
        return true;
    }
    case kDescription: attribute.mDescription = Fe::ToCafString(value.toString()); return true;
    case kNumChannels: return SetNumChannels(attribute, value);
    case kCoarse: return SetCoarse(attribute, value);
    case kFine: return SetFine(attribute, value);
    case kRangeStart: return SetRangeBound(attribute, value, false);
    case kRangeEnd: return SetRangeBound(attribute, value, true);
    case kWheel: attribute.mWheelRef = Fe::ToCafString(value.toString()); return true;
    default: return false;
    }
}

bool CellAttributesModel::SetNumChannels(Fe::Attribute& attribute, QVariant const& value)
{
    int count = 0;
    // Only 0, 1 or 2 channels are accepted.
    if (!ToInt(value, &count) || count < 0 || count > 2)
        return false;
    if (count == 2) {
        // Going from 1 to 2 channels with a defined coarse channel picks the fine one. Coarse 10
        // gives fine 11; if 11 is used, fine becomes one past the highest used channel, 41 when 40
        // is the highest.
        if (attribute.mNumChannels == 1 && Fe::IsDefinedChannel(attribute.mCoarse)) {
            int fine = attribute.mCoarse + 1;
            if (mAttributes.IsChannelUsed(fine))
                fine = mAttributes.GetMaxChannel() + 1;
            // Past the last channel there is none to give.
            attribute.mFine = fine < Fe::kChannelLimit ? fine : Fe::kNoChannel;
        }
        attribute.mValues.mHighValue = kSixteenBitHigh;
        attribute.mRangeEnd = kSixteenBitHigh;
    } else if (count == 1) {
        // Falling to one channel frees the fine channel and drops every own range reaching above
        // 255.
        if (attribute.mNumChannels == 2)
            attribute.mFine = Fe::kNoChannel;
        attribute.mValues.mHighValue = kEightBitHigh;
        DropRanges(attribute.mValues,
                   [](lxe::AttrValueRange const& r) { return r.GetDmxHi() > kEightBitHigh; });
        attribute.mRangeEnd = kEightBitHigh;
    }
    // A count of 0 only sets the count; the channels and ranges stay as they were.
    attribute.mNumChannels = count;
    return true;
}

bool CellAttributesModel::SetCoarse(Fe::Attribute& attribute, QVariant const& value)
{
    int shown = 0;
    if (!ToInt(value, &shown) || shown > kLastShownChannel)
        return false;
    attribute.mNumChannels = std::max(attribute.mNumChannels, 1);
    // A shown value of 0 or below stores -1, and the count is still raised to at least one.
    attribute.mCoarse = std::max(shown, 0) - 1;
    return true;
}

bool CellAttributesModel::SetFine(Fe::Attribute& attribute, QVariant const& value)
{
    int shown = 0;
    if (!ToInt(value, &shown) || shown > kLastShownChannel)
        return false;
    // A value of 0 or below clears the fine channel and leaves the count alone; a real channel
    // raises the count to two.
    if (shown < 1) {
        attribute.mFine = Fe::kNoChannel;
        return true;
    }
    attribute.mNumChannels = std::max(attribute.mNumChannels, 2);
    attribute.mFine = shown - 1;
    return true;
}

// A new start drops the own ranges that begin below it, a new end those that
// reach above it.
bool CellAttributesModel::SetRangeBound(Fe::Attribute& attribute, QVariant const& value, bool end)
{
    int bound = 0;
    // An attribute with no channels is refused. With two channels, an end of 70000 clamps to
    // 65535. With one channel, an end of 200 drops a range ending at 210 and sets both the high
    // value and the range end to 200.
    if (!ToInt(value, &bound) || attribute.mNumChannels == 0)
        return false;
    bound = std::clamp(bound, 0, HighestValue(attribute.mNumChannels));
    DropRanges(attribute.mValues, [bound, end](lxe::AttrValueRange const& range) {
        return end ? range.GetDmxHi() > bound : range.GetDmxLo() < bound;
    });
    (end ? attribute.mValues.mHighValue : attribute.mValues.mLowValue) = std::uint16_t(bound);
    (end ? attribute.mRangeEnd : attribute.mRangeStart) = bound;
    return true;
}

void CellAttributesModel::AddAttrEntry(Fe::Attribute const& attribute)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    mAttributes.push_back(attribute);
    endInsertRows();
    emit NumChannelsChanged();
}

bool CellAttributesModel::DelAttrEntry(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    // The type is read before the row is erased, because the on-state is keyed by type.
    mOnState.erase(mAttributes[std::size_t(row)].mType);
    mAttributes.erase(std::size_t(row));
    endRemoveRows();
    emit NumChannelsChanged();
    return true;
}

void CellAttributesModel::RemoveUnused()
{
    // Runs of unused rows go one removal each, from the last run up, so the
    // kept rows stay where the views have them.
    int row = rowCount() - 1;
    // For example, take rows A used, B and C unused, D used, E unused. E goes alone as 4 to 4,
    // then B and C go together as 1 to 2, and A and D stay.
    while (row >= 0) {
        // A row is unused when it has no channels or a negative coarse channel.
        auto unused = [this](int r) {
            Fe::Attribute const& attribute = mAttributes[std::size_t(r)];
            return attribute.mNumChannels <= 0 || attribute.mCoarse < 0;
        };
        if (!unused(row)) {
            --row;
            continue;
        }
        const int last = row;
        while (row - 1 >= 0 && unused(row - 1))
            --row;
        RemoveRows(row, last);
        --row;
    }
    emit NumChannelsChanged();
}

void CellAttributesModel::RemoveRows(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
    // Erasing from the last index down keeps the lower indices valid.
    for (int r = last; r >= first; --r)
        mAttributes.erase(std::size_t(r));
    endRemoveRows();
}

bool CellAttributesModel::HasWheelForIndex(QModelIndex const& index) const
{
    return IsRow(index) && Fe::IsWheelType(mAttributes[std::size_t(index.row())].mType);
}

// No question is asked; every attribute is confirmed.
bool CellAttributesModel::AskUserForConfirmation(Fe::Attribute const&)
{
    return true;
}

// The value is held between low and the highest value for the channel count: with one channel, 300
// becomes 255. A value below low becomes low, even when low is above that highest value.
int CellAttributesModel::LimitDataRange(int numChannels, int low, int value)
{
    if (value < low)
        return low;
    return std::min(value, HighestValue(numChannels));
}
