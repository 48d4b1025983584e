#pragma once

// ColourWheelModel: the wheel panel's table of a wheel's slots: name, colour
// code, colour swatch, start and end. A colour given by code or swatch names
// the slot after the nearest named colour. Ranges follow the shared rules.

#include "source/FeAttributeValuesList.h"

#include <QAbstractTableModel>

class ColourWheelModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kName, kColourCode, kSwatch, kRangeStart, kRangeEnd, kColumnCount };

    ColourWheelModel(Fe::AttributeValuesList& wheel, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    // Edit role only; a value that does not convert or breaks a rule is refused.
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

    // Appends a white slot "White" where the wheel has room; the row is the end.
    bool insertRow(int row, QModelIndex const& parent = QModelIndex());
    // False for a row that does not exist.
    bool removeRow(int row, QModelIndex const& parent = QModelIndex());

    // Set by the panel from its check box and the stored choice.
    bool mAutoOffset = true;
    Fe::AttributeValuesList& mAttrValuesList;

private:
    bool IsRow(QModelIndex const& index) const;
    bool SetColour(int row, QVariant const& value, int column);
    void SetColourAndName(lxe::AttrValueRange& range, QColor const& colour);
    bool SetBound(QModelIndex const& index, QVariant const& value);
};
