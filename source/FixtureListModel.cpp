/*
 * Holds the fixture list's rows in a vector and serves them to views by role: text, icon, the
 * mode, fixture and flag numbers, and one manufacturer value shared by all rows. Rows change only
 * through ReplaceRuns, RemoveRows and InsertRows, each of which signals the views so proxies can
 * follow.
 */
#include "source/FixtureListModel.h"

#include <algorithm>
#include <iterator>

FixtureListModel::FixtureListModel(std::vector<FixtureListRow> rows, int manufacturer)
    : mRows(std::move(rows)), mManufacturer(manufacturer)
{
}

int FixtureListModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

QVariant FixtureListModel::data(QModelIndex const& index, int role) const
{
    // Invalid and child indexes are refused before a row is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    FixtureListRow const& row = mRows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return row.text;
    case Qt::DecorationRole: return row.icon;
    case kModeIdRole: return qulonglong(row.modeId);
    case kFixtureIdRole: return qulonglong(row.fixtureId);
    case kFixtureFlagsRole: return qulonglong(row.flags);
    // The same for every row: the value the list was built for.
    case kManufacturerValueRole: return mManufacturer;
    default: return {};
    }
}

Qt::ItemFlags FixtureListModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void FixtureListModel::ReplaceRuns(std::vector<Run> runs)
{
    int blockFirst = -1;
    int blockLast = -1;
    for (Run& run : runs) {
        const int first = run.first;
        // A run of n rows covers first..first+n-1; an empty one has last below first and is
        // skipped.
        const int last = first + int(run.second.size()) - 1;
        if (last < first)
            continue;
        std::move(run.second.begin(), run.second.end(), mRows.begin() + first);
        // Runs come from last to first, so a run ending just above the open block extends it
        // downward: runs at 10 and at 8, two rows each, give one dataChanged for 8..11.
        if (blockFirst >= 0 && last + 1 == blockFirst) {
            blockFirst = first;
            continue;
        }
        // A gap closes the block: it is signalled and a new block starts.
        if (blockFirst >= 0)
            emit dataChanged(index(blockFirst), index(blockLast));
        blockFirst = first;
        blockLast = last;
    }
    if (blockFirst >= 0)
        emit dataChanged(index(blockFirst), index(blockLast));
}

void FixtureListModel::RemoveRows(int first, int count)
{
    // A count of zero or less changes and signals nothing.
    if (count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    mRows.erase(mRows.begin() + first, mRows.begin() + first + count);
    endRemoveRows();
}

void FixtureListModel::InsertRows(int first, std::vector<FixtureListRow> rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    mRows.insert(mRows.begin() + first, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}
