/*
 * Filters the library panel's manufacturer and fixture lists. The manufacturer proxy relies on
 * QSortFilterProxyModel and, while searching, passes rows whose Qt::UserRole id is a key of its
 * own copy of the result. The fixture proxy keeps mRows, the ascending source rows that pass,
 * recomputes it on each wildcard or search change and publishes it through Show as one layout
 * change. Source inserts, removals and data changes are applied to mRows row by row, with matching
 * begin/end signals. Index mapping is a binary search over mRows.
 */
#include "source/FixtureLibraryProxies.h"

#include "Base/Assert.h"

#include <algorithm>

namespace {

// Re-filters as source rows change, and matches the wildcard whatever the letter case.
void SetUp(QSortFilterProxyModel& proxy)
{
    proxy.setDynamicSortFilter(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
}

// A row's manufacturer value as an id of the result; the panel's markers
// (-1, -2) are no ids.
bool AsManufacturerId(int value, lxe::ManufacturerId& id)
{
    if (value < 0)
        return false;
    id = lxe::ManufacturerId(static_cast<std::uint64_t>(value));
    return true;
}

bool AsManufacturerId(QVariant const& value, lxe::ManufacturerId& id)
{
    // A value that is no int, such as an invalid QVariant, gives no id.
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && AsManufacturerId(number, id);
}

} // namespace

ManufacturerProxyModel::ManufacturerProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    SetUp(*this);
}

void ManufacturerProxyModel::SetSearchResult(lxe::MatchingModeIndex result)
{
    // The result replaces the wildcard at once, so every row is filtered again.
    mSearchResult = std::move(result);
    mSearching = true;
    invalidateFilter();
}

// Unlike SetSearchResult this starts no search: outside one the result only waits while the
// wildcard keeps filtering.
void ManufacturerProxyModel::MoveSearchResult(lxe::MatchingModeIndex result)
{
    mSearchResult = std::move(result);
    if (mSearching)
        invalidateFilter();
}

bool ManufacturerProxyModel::filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const
{
    if (!mSearching)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    lxe::ManufacturerId id;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // A manufacturer shows when its id is a key of the result.
    return AsManufacturerId(index.data(Qt::UserRole), id) && mSearchResult.count(id) != 0;
}

FixtureProxyModel::FixtureProxyModel(QObject* parent) : QAbstractProxyModel(parent)
{
}

void FixtureProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // The reset spans the change of source, connections and rows, so views never see mRows of the
    // old source.
    beginResetModel();
    // The old source's connections go first; otherwise its signals would edit mRows for rows this
    // proxy no longer maps.
    for (QMetaObject::Connection const& connection : mSourceConnections)
        disconnect(connection);
    mSourceConnections.clear();
    // For a model that is no FixtureListModel mList is null, and Passing then shows no rows.
    mList = dynamic_cast<FixtureListModel const*>(model);
    KS_ASSERT(model == nullptr || mList != nullptr);
    QAbstractProxyModel::setSourceModel(model);
    // Removal is handled in two steps: shown rows are dropped while the source rows still stand,
    // and the later numbers are shifted after the source removes them.
    if (model != nullptr)
        mSourceConnections = {
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FixtureProxyModel::OnRowsAboutToBeRemoved),
            connect(model, &QAbstractItemModel::rowsRemoved, this, &FixtureProxyModel::OnRowsRemoved),
            connect(model, &QAbstractItemModel::rowsInserted, this, &FixtureProxyModel::OnRowsInserted),
            connect(model, &QAbstractItemModel::dataChanged, this, &FixtureProxyModel::OnDataChanged)};
    mRows = Passing(nullptr);
    // False during a search, so the next wildcard is tested against every row.
    mShowsFilter = !IsSearching();
    endResetModel();
}

void FixtureProxyModel::setFilterWildcard(QString const& pattern)
{
    WildcardFilter filter(pattern);
    // The shown rows are retested only when they came from the previous wildcard alone and the new
    // filter Narrows it: after rows 2, 5 and 9 show, only those three are tested.
    const bool narrowing = mShowsFilter && !IsSearching() && filter.Narrows(mFilter);
    mFilter = std::move(filter);
    Show(Passing(narrowing ? &mRows : nullptr));
}

void FixtureProxyModel::SetSearchResult(lxe::MatchingModeIndex const* result)
{
    mSearchResult = result;
    // A new or cleared result tests every row, since its modes need not be among those shown.
    Show(Passing(nullptr));
}

bool FixtureProxyModel::filterAcceptsRow(int sourceRow, QModelIndex const&) const
{
    FixtureListRow const& row = mList->Row(sourceRow);
    if (mSearchResult == nullptr)
        return mFilter.Passes(row.text);
    // A list of a negative manufacturer marker shows nothing during a search; otherwise the row's
    // mode must be under the list's manufacturer in the result.
    lxe::ManufacturerId manufacturer;
    if (!AsManufacturerId(mList->Manufacturer(), manufacturer))
        return false;
    const auto found = mSearchResult->find(manufacturer);
    return found != mSearchResult->end() && found->second.count(lxe::ModeId(row.modeId)) != 0;
}

// With candidates their order is kept, ascending since only mRows is passed; otherwise every
// source row is scanned. Either way the result is ascending, as ProxyRow's binary search needs.
std::vector<int> FixtureProxyModel::Passing(std::vector<int> const* candidates) const
{
    std::vector<int> rows;
    if (mList == nullptr)
        return rows;
    if (candidates != nullptr) {
        for (int row : *candidates)
            if (filterAcceptsRow(row, {}))
                rows.push_back(row);
        return rows;
    }
    for (int row = 0; row < mList->Count(); ++row)
        if (filterAcceptsRow(row, {}))
            rows.push_back(row);
    return rows;
}

// One layout change for the whole filter: removing the rows that no longer
// pass one run at a time costs the view and the selection a pass per run.
void FixtureProxyModel::Show(std::vector<int> rows)
{
    // Set even when the rows stay the same, so the next wildcard knows where the shown rows came
    // from.
    mShowsFilter = !IsSearching();
    if (rows == mRows)
        return;
    emit layoutAboutToBeChanged();
    // Persistent indexes (selection, current row) are remembered by source row before mRows
    // changes, then mapped back; one whose row no longer passes becomes invalid.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sourceRows;
    sourceRows.reserve(std::size_t(before.size()));
    for (QModelIndex const& index : before)
        sourceRows.push_back(mRows[std::size_t(index.row())]);
    mRows = std::move(rows);
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int row = ProxyRow(sourceRows[std::size_t(i)]);
        after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int FixtureProxyModel::ProxyRow(int sourceRow) const
{
    // With mRows {2, 5, 9}, source row 5 gives 1 and row 6 gives -1.
    const auto found = std::lower_bound(mRows.begin(), mRows.end(), sourceRow);
    return found != mRows.end() && *found == sourceRow ? int(found - mRows.begin()) : -1;
}

int FixtureProxyModel::ProxyRowFrom(int sourceRow) const
{
    // With mRows {2, 5, 9}, source row 6 gives 2 and row 10 gives 3, one past the end.
    return int(std::lower_bound(mRows.begin(), mRows.end(), sourceRow) - mRows.begin());
}

// The rows shown go first, while their source rows still stand.
void FixtureProxyModel::OnRowsAboutToBeRemoved(QModelIndex const&, int first, int last)
{
    // The shown rows among first..last are adjacent in mRows: with {2, 5, 9} and source rows 4..6
    // going, from is 1 and to is 2, so proxy row 1 goes.
    const int from = ProxyRowFrom(first);
    const int to = ProxyRowFrom(last + 1);
    if (from == to)
        return;
    beginRemoveRows({}, from, to - 1);
    mRows.erase(mRows.begin() + from, mRows.begin() + to);
    endRemoveRows();
}

void FixtureProxyModel::OnRowsRemoved(QModelIndex const&, int first, int last)
{
    const int count = last - first + 1;
    // No entry of mRows lies in first..last any more; later ones move down: removing 4..6 turns
    // {2, 9} into {2, 6}.
    for (auto row = mRows.begin() + ProxyRowFrom(first); row != mRows.end(); ++row)
        *row -= count;
}

void FixtureProxyModel::OnRowsInserted(QModelIndex const&, int first, int last)
{
    // Rows at or after first move down by the count, then the new rows that pass go in as one
    // block there, keeping mRows ascending: with {2, 5, 9} and rows 5..6 inserted, 5 and 9 become
    // 7 and 11.
    const int at = ProxyRowFrom(first);
    for (auto row = mRows.begin() + at; row != mRows.end(); ++row)
        *row += last - first + 1;
    std::vector<int> passing;
    for (int row = first; row <= last; ++row)
        if (filterAcceptsRow(row, {}))
            passing.push_back(row);
    if (passing.empty())
        return;
    beginInsertRows({}, at, at + int(passing.size()) - 1);
    mRows.insert(mRows.begin() + at, passing.begin(), passing.end());
    endInsertRows();
}

// A changed row may pass the filter no longer, or now.
void FixtureProxyModel::OnDataChanged(QModelIndex const& topLeft, QModelIndex const& bottomRight)
{
    // Each changed row is judged alone, so one range may cause a mix of dataChanged, removals and
    // insertions.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const int shown = ProxyRow(row);
        const bool passes = filterAcceptsRow(row, {});
        if (shown >= 0 && passes) {
            emit dataChanged(index(shown, 0), index(shown, columnCount() - 1));
        } else if (shown >= 0) {
            beginRemoveRows({}, shown, shown);
            mRows.erase(mRows.begin() + shown);
            endRemoveRows();
        } else if (passes) {
            const int at = ProxyRowFrom(row);
            beginInsertRows({}, at, at);
            mRows.insert(mRows.begin() + at, row);
            endInsertRows();
        }
    }
}

QModelIndex FixtureProxyModel::index(int row, int column, QModelIndex const& parent) const
{
    // A flat list: only top-level indexes within rowCount and columnCount are valid.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FixtureProxyModel::parent(QModelIndex const&) const
{
    return {};
}

int FixtureProxyModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int FixtureProxyModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

bool FixtureProxyModel::hasChildren(QModelIndex const& parent) const
{
    return rowCount(parent) > 0;
}

QModelIndex FixtureProxyModel::mapToSource(QModelIndex const& proxyIndex) const
{
    if (!proxyIndex.isValid() || sourceModel() == nullptr || proxyIndex.row() >= rowCount())
        return {};
    return sourceModel()->index(mRows[std::size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex FixtureProxyModel::mapFromSource(QModelIndex const& sourceIndex) const
{
    // Only top-level source indexes map; a row filtered out maps to an invalid index.
    if (!sourceIndex.isValid() || sourceIndex.parent().isValid())
        return {};
    const int row = ProxyRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}
