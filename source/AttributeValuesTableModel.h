#pragma once

// AttributeValuesTableModel: the attribute panel's table of the attribute's
// own DMX value ranges: command, start and end. Edits follow the shared range
// rules; with auto offset on, the ranges after an edited one follow it.

#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"
#include "source/ValueRangeModel.h"

#include <map>

class AttributeValuesTableModel : public ValueRangeModel {
    Q_OBJECT

public:
    enum Column { kDescription, kRangeStart, kRangeEnd, kColumnCount };

    AttributeValuesTableModel(Fe::AttributeValuesList& list, QObject* parent);

    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    // Edit role only; a value that does not convert or breaks a rule is refused.
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

protected:
    // "Unknown", without a command.
    lxe::AttrValueRange NewRange(std::uint16_t low, std::uint16_t high) const override;

private:
    bool SetCommand(lxe::AttrValueRange& range, QVariant const& value);

    std::map<lxe::ChannelFunctionCommandType, QString> mCommandNames;
};
