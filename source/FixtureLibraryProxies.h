#pragma once

// The filters of the library panel's two lists. Outside a similar-mode
// search both pass rows whose text matches the search edit's wildcard; during
// one they pass the manufacturers and modes of the search result.

#include "KSFixtureLib/FixtureStore.h"

#include <QSortFilterProxyModel>

// Roles of the fixture list's rows.
enum FixtureRole : int {
    kModeIdRole = Qt::UserRole,
    kFixtureIdRole = Qt::UserRole + 1,
    kFixtureFlagsRole = Qt::UserRole + 2,
    kManufacturerValueRole = Qt::UserRole + 3,
};

class ManufacturerProxyModel : public QSortFilterProxyModel {
public:
    explicit ManufacturerProxyModel(QObject* parent);

    // Shows only the manufacturers of the result; the result stays until the next one.
    void SetSearchResult(lxe::MatchingModeIndex result);
    // Back to the wildcard; the caller sets it next, which filters anew.
    void EndSearch() { mSearching = false; }
    bool IsSearching() const { return mSearching; }
    lxe::MatchingModeIndex const& GetSearchResult() const { return mSearchResult; }

protected:
    bool filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const override;

private:
    lxe::MatchingModeIndex mSearchResult;
    bool mSearching = false;
};

class FixtureProxyModel : public QSortFilterProxyModel {
public:
    explicit FixtureProxyModel(QObject* parent);

    // Shows only the modes of the result, which must outlive its use here.
    void SetSearchResult(lxe::MatchingModeIndex const* result);
    // Back to the wildcard; the caller sets it next, which filters anew.
    void EndSearch() { mSearchResult = nullptr; }
    bool IsSearching() const { return mSearchResult != nullptr; }

protected:
    bool filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const override;

private:
    lxe::MatchingModeIndex const* mSearchResult = nullptr;
};
