#pragma once

// ColourWheelModel: the wheel panel's table of a wheel's slots: name, colour
// code, colour swatch, start and end. A colour given by code or swatch names
// the slot after the nearest named colour. Ranges follow the shared rules.

#include "source/ValueRangeModel.h"

class QColor;

class ColourWheelModel : public ValueRangeModel {
    Q_OBJECT

public:
    enum Column { kName, kColourCode, kSwatch, kRangeStart, kRangeEnd, kColumnCount };

    ColourWheelModel(Fe::AttributeValuesList& wheel, QObject* parent);

    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    // Edit role only; a value that does not convert or breaks a rule is refused.
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

protected:
    // An opaque white slot "White".
    lxe::AttrValueRange NewRange(std::uint16_t low, std::uint16_t high) const override;

private:
    bool SetColour(QModelIndex const& index, QVariant const& value);
};
