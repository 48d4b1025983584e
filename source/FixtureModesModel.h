#pragma once

// FixtureModesModel: the fixture panel's list of the fixture's modes, by name.

#include "source/FeFixture.h"

#include <QAbstractListModel>

class FixtureModesModel : public QAbstractListModel {
    Q_OBJECT

public:
    FixtureModesModel(Fe::Fixture& fixture, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;

    // Appends the mode, which the fixture takes over; the row given is not
    // used, a mode always goes last.
    bool insertMode(int row, Fe::Mode* mode, QModelIndex const& parent = QModelIndex());
    // False for a row that does not exist.
    bool removeMode(int row, QModelIndex const& parent = QModelIndex());

private:
    Fe::Fixture& mFixture;
};
