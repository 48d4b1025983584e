#pragma once

// FixtureListModel: the rows of the library panel's fixture list, one per
// fixture mode in the order the store's index gave them, kept as a plain
// vector: a list of every mode of the library is built whole, and after a
// change of the stores only the rows of the fixtures changed are replaced.

#include <QAbstractListModel>
#include <QIcon>

#include <cstdint>
#include <vector>

// Roles of the fixture list's rows.
enum FixtureRole : int {
    kModeIdRole = Qt::UserRole,
    kFixtureIdRole = Qt::UserRole + 1,
    kFixtureFlagsRole = Qt::UserRole + 2,
    kManufacturerValueRole = Qt::UserRole + 3,
};

struct FixtureListRow {
    QString text;
    QIcon icon;
    std::uint64_t modeId = 0;
    std::uint64_t fixtureId = 0;
    std::uint64_t flags = 0;
};

class FixtureListModel : public QAbstractListModel {
public:
    // The manufacturer value the rows were listed for.
    FixtureListModel(std::vector<FixtureListRow> rows, int manufacturer);

    int rowCount(QModelIndex const& parent = {}) const override;
    QVariant data(QModelIndex const& index, int role) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;

    // A row without a model index or variants, for filtering every row at once.
    FixtureListRow const& Row(int row) const { return mRows[std::size_t(row)]; }
    int Count() const { return int(mRows.size()); }
    int Manufacturer() const { return mManufacturer; }

    // Rows replaced, removed or inserted, signalled to the views. Replaced
    // in place, each run as many rows as it replaces, from the last run to
    // the first; the views are told once per block of adjacent runs.
    using Run = std::pair<int, std::vector<FixtureListRow>>;
    void ReplaceRuns(std::vector<Run> runs);
    void RemoveRows(int first, int count);
    void InsertRows(int first, std::vector<FixtureListRow> rows);

private:
    std::vector<FixtureListRow> mRows;
    int mManufacturer;
};
