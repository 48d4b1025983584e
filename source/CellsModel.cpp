#include "source/CellsModel.h"

CellsModel::CellsModel(Fe::Mode& mode, QObject* parent) : QAbstractListModel(parent), mMode(mode)
{
}

int CellsModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mMode.GetCellCount());
}

QVariant CellsModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return QVariant();
    return QStringLiteral("Cell %1").arg(index.row() + 1);
}

bool CellsModel::insertCell(int, Fe::Cell* cell, QModelIndex const&)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    mMode.AddCell(cell);
    endInsertRows();
    return true;
}

bool CellsModel::removeCell(int row, QModelIndex const& parent)
{
    if (parent.isValid() || row < 0 || row >= rowCount())
        return false;
    if (row == rowCount() - 1) {
        beginRemoveRows(QModelIndex(), row, row);
        mMode.RemoveCell(unsigned(row));
        endRemoveRows();
        return true;
    }
    // The labels go by position, so every row after the removed one changes
    // its text as it moves up: the list as a whole is new.
    beginResetModel();
    mMode.RemoveCell(unsigned(row));
    endResetModel();
    return true;
}
