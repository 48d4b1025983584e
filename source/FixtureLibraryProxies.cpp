#include "source/FixtureLibraryProxies.h"

namespace {

void SetUp(QSortFilterProxyModel& proxy)
{
    proxy.setDynamicSortFilter(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
}

// A row's manufacturer value as an id of the result; the panel's markers
// (-1, -2) are no ids.
bool AsManufacturerId(QVariant const& value, lxe::ManufacturerId& id)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < 0)
        return false;
    id = lxe::ManufacturerId(static_cast<std::uint64_t>(number));
    return true;
}

} // namespace

ManufacturerProxyModel::ManufacturerProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    SetUp(*this);
}

void ManufacturerProxyModel::SetSearchResult(lxe::MatchingModeIndex result)
{
    mSearchResult = std::move(result);
    mSearching = true;
    invalidateFilter();
}

bool ManufacturerProxyModel::filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const
{
    if (!mSearching)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    lxe::ManufacturerId id;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return AsManufacturerId(index.data(Qt::UserRole), id) && mSearchResult.count(id) != 0;
}

FixtureProxyModel::FixtureProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    SetUp(*this);
}

void FixtureProxyModel::SetSearchResult(lxe::MatchingModeIndex const* result)
{
    mSearchResult = result;
    invalidateFilter();
}

bool FixtureProxyModel::filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const
{
    if (mSearchResult == nullptr)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    lxe::ManufacturerId manufacturer;
    if (!AsManufacturerId(index.data(kManufacturerValueRole), manufacturer))
        return false;
    const auto found = mSearchResult->find(manufacturer);
    if (found == mSearchResult->end())
        return false;
    const lxe::ModeId mode(index.data(kModeIdRole).toULongLong());
    return found->second.count(mode) != 0;
}
