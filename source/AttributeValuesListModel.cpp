/*
 * Shows each wheel of the fixture as one row holding its name. Every call reads the fixture
 * itself, so the model keeps no copy of its own.
 */
#include "source/AttributeValuesListModel.h"

#include "source/FeQtText.h"

AttributeValuesListModel::AttributeValuesListModel(Fe::Fixture& fixture, QObject* parent)
    : QAbstractListModel(parent), mFixture(fixture)
{
}

int AttributeValuesListModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : mFixture.GetAttributeValueListCount();
}

QVariant AttributeValuesListModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return QVariant();
    return Fe::ToQString(mFixture.GetAttributeValueListAt(index.row())->mName);
}

bool AttributeValuesListModel::removeRows(int row, int count, QModelIndex const& parent)
{
    // Comparing count with the rows left avoids overflowing row + count: with 3 rows, row 2 and
    // count 2 is refused.
    if (parent.isValid() || row < 0 || count < 1 || count > rowCount() - row)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // Removal runs from the last row down, so each index still names the same wheel when its turn
    // comes.
    for (int i = row + count - 1; i >= row; --i)
        mFixture.RemoveAttributeValues(i);
    endRemoveRows();
    return true;
}

int AttributeValuesListModel::AddWheel(Fe::AttributeValuesList const& wheel)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    mFixture.Add(wheel);
    endInsertRows();
    return row;
}
