#pragma once

// AttributeValuesListModel: the fixture panel's list of the fixture's wheels,
// by name. Wheels are added and removed through the model, so that every
// change happens inside its announcement.

#include "source/FeFixture.h"

#include <QAbstractListModel>

class AttributeValuesListModel : public QAbstractListModel {
    Q_OBJECT

public:
    AttributeValuesListModel(Fe::Fixture& fixture, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    // Removes the wheels of the rows; false, with nothing changed, for rows
    // that do not all exist.
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;

    // Appends a copy of the wheel and returns its row.
    int AddWheel(Fe::AttributeValuesList const& wheel);

private:
    Fe::Fixture& mFixture;
};
