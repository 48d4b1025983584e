#pragma once

// The filters of the library panel's two lists. Outside a similar-mode
// search both pass rows whose text matches the search edit's wildcard; during
// one they pass the manufacturers and modes of the search result. The fixture
// list may hold every mode of the library, so its filter keeps no more than
// the numbers of the rows it shows and hands the view one layout change per
// filter, with the selection kept on the rows that still show. Rows the list
// inserts, removes or changes are filtered alone and passed on as such.

#include "KSFixtureLib/FixtureStore.h"
#include "source/FixtureListModel.h"
#include "source/WildcardFilter.h"

#include <QAbstractProxyModel>
#include <QSortFilterProxyModel>

#include <vector>

class ManufacturerProxyModel : public QSortFilterProxyModel {
public:
    explicit ManufacturerProxyModel(QObject* parent);

    // Shows only the manufacturers of the result; the result stays until the next one.
    void SetSearchResult(lxe::MatchingModeIndex result);
    // Back to the wildcard; the caller sets it next, which filters anew.
    void EndSearch() { mSearching = false; }
    bool IsSearching() const { return mSearching; }
    lxe::MatchingModeIndex const& GetSearchResult() const { return mSearchResult; }
    // The same result under the ids of a manufacturer list built anew, still
    // shown if it was; the fixture list may show it still.
    void MoveSearchResult(lxe::MatchingModeIndex result);

protected:
    bool filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const override;

private:
    lxe::MatchingModeIndex mSearchResult;
    bool mSearching = false;
};

class FixtureProxyModel : public QAbstractProxyModel {
public:
    explicit FixtureProxyModel(QObject* parent);

    // A FixtureListModel or none, filtered anew with the current rule.
    void setSourceModel(QAbstractItemModel* model) override;
    // A pattern that extends the previous one tests only the rows shown.
    void setFilterWildcard(QString const& pattern);
    // Shows only the modes of the result, which must outlive its use here.
    void SetSearchResult(lxe::MatchingModeIndex const* result);
    // Back to the wildcard; the caller sets it next, which filters anew.
    void EndSearch() { mSearchResult = nullptr; }
    bool IsSearching() const { return mSearchResult != nullptr; }

    bool filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const;

    QModelIndex index(int row, int column, QModelIndex const& parent = {}) const override;
    QModelIndex parent(QModelIndex const& child) const override;
    int rowCount(QModelIndex const& parent = {}) const override;
    int columnCount(QModelIndex const& parent = {}) const override;
    bool hasChildren(QModelIndex const& parent = {}) const override;
    QModelIndex mapToSource(QModelIndex const& proxyIndex) const override;
    QModelIndex mapFromSource(QModelIndex const& sourceIndex) const override;

private:
    // The source rows that pass, out of the given ones.
    std::vector<int> Passing(std::vector<int> const* candidates) const;
    void Show(std::vector<int> rows);
    int ProxyRow(int sourceRow) const;
    // The first shown row at or after the source row.
    int ProxyRowFrom(int sourceRow) const;
    void OnRowsAboutToBeRemoved(QModelIndex const& parent, int first, int last);
    void OnRowsRemoved(QModelIndex const& parent, int first, int last);
    void OnRowsInserted(QModelIndex const& parent, int first, int last);
    void OnDataChanged(QModelIndex const& topLeft, QModelIndex const& bottomRight);

    FixtureListModel const* mList = nullptr;
    lxe::MatchingModeIndex const* mSearchResult = nullptr;
    WildcardFilter mFilter;
    // The rows shown were chosen by mFilter alone.
    bool mShowsFilter = false;
    // The source rows shown, ascending.
    std::vector<int> mRows;
    std::vector<QMetaObject::Connection> mSourceConnections;
};
