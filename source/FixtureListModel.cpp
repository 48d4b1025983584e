#include "source/FixtureListModel.h"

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
