/*
 * Presents a fixture's modes by name as a flat list and adds or removes modes through the fixture
 * itself, wrapping each change in the begin/end row signals so attached views stay in step.
 */
#include "source/FixtureModesModel.h"

#include "source/FeQtText.h"

FixtureModesModel::FixtureModesModel(Fe::Fixture& fixture, QObject* parent)
    : QAbstractListModel(parent), mFixture(fixture)
{
}

int FixtureModesModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mFixture.GetModeCount());
}

QVariant FixtureModesModel::data(QModelIndex const& index, int role) const
{
    // Only the display role has data, and only for rows within the fixture's mode count.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return QVariant();
    return Fe::ToQString(mFixture.GetMode(unsigned(index.row()))->mName);
}

bool FixtureModesModel::insertMode(int, Fe::Mode* mode, QModelIndex const&)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    mFixture.mModes.Add(mode);
    endInsertRows();
    return true;
}

bool FixtureModesModel::removeMode(int row, QModelIndex const& parent)
{
    // Checked before beginRemoveRows, since the signals must name an existing row.
    if (parent.isValid() || row < 0 || row >= rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    mFixture.RemoveMode(unsigned(row));
    endRemoveRows();
    return true;
}
