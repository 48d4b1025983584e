#pragma once

// CellsModel: the mode panel's list of the mode's cells, "Cell 1", "Cell 2", ...
// by position whatever their names.

#include "source/FeMode.h"

#include <QAbstractListModel>

class CellsModel : public QAbstractListModel {
    Q_OBJECT

public:
    CellsModel(Fe::Mode& mode, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;

    // Appends the cell, which the mode takes over and renumbers; the row
    // given is not used, a cell always goes last.
    bool insertCell(int row, Fe::Cell* cell, QModelIndex const& parent = QModelIndex());
    // False for a row that does not exist.
    bool removeCell(int row, QModelIndex const& parent = QModelIndex());

private:
    Fe::Mode& mMode;
};
