/*
 * Presents a borrowed list of ranges as table rows. Bound edits, appends and removals all go
 * through ValueRangeRules, and the model then tells attached views which cells changed.
 */
#include "source/ValueRangeModel.h"

#include "source/ValueRangeRules.h"

ValueRangeModel::ValueRangeModel(Fe::AttributeValuesList& list, Layout layout, QObject* parent)
    : QAbstractTableModel(parent), mAttrValuesList(list), mLayout(std::move(layout))
{
}

int ValueRangeModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mAttrValuesList.mRanges.size());
}

bool ValueRangeModel::IsRow(QModelIndex const& index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowCount();
}

void ValueRangeModel::AnnounceChanged(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn), mLayout.roles);
}

bool ValueRangeModel::SetBound(QModelIndex const& index, QVariant const& value)
{
    // A value that is not an integer is refused before any rule runs; any column other than the
    // start column is treated as the end.
    bool ok = false;
    const int bound = value.toInt(&ok);
    if (!ok)
        return false;
    const int row = index.row();
    const ValueRangeRules::Change change = index.column() == mLayout.startColumn
        ? ValueRangeRules::SetRangeStart(mAttrValuesList, row, bound, mAutoOffset)
        : ValueRangeRules::SetRangeEnd(mAttrValuesList, row, bound, mAutoOffset);
    if (!change.accepted)
        return false;
    // When later rows moved, both bound columns from the edited row to the last are announced; for
    // example, an edit in row 2 of 5 announces rows 2 to 4.
    if (change.laterRowsMoved)
        AnnounceChanged(row, mLayout.startColumn, rowCount() - 1, mLayout.endColumn);
    else
        AnnounceChanged(row, index.column(), row, index.column());
    return true;
}

bool ValueRangeModel::insertRow(int, QModelIndex const& parent)
{
    int low = 0;
    int high = 0;
    // The row argument is ignored; a nested parent or a list with no room adds nothing.
    if (parent.isValid() || !ValueRangeRules::NextRange(mAttrValuesList, &low, &high))
        return false;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    mAttrValuesList.mRanges.push_back(NewRange(std::uint16_t(low), std::uint16_t(high)));
    endInsertRows();
    return true;
}

bool ValueRangeModel::removeRow(int row, QModelIndex const& parent)
{
    if (parent.isValid() || row < 0 || row >= rowCount())
        return false;
    // The rules erase the row inside the begin/end bracket, as the model protocol requires.
    beginRemoveRows(QModelIndex(), row, row);
    const bool moved =
        ValueRangeRules::RemoveRange(mAttrValuesList, row, mAutoOffset, mLayout.closeSingleValueGap);
    endRemoveRows();
    // Any range above the removed one may have moved down.
    if (moved)
        AnnounceChanged(0, mLayout.startColumn, rowCount() - 1, mLayout.endColumn);
    return true;
}
