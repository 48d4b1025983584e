#pragma once

// AttributeValuesTableModel: the attribute panel's table of the attribute's
// own DMX value ranges: command, start and end. Edits follow the shared range
// rules; with auto offset on, the ranges after an edited one follow it.

#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"
#include "source/FeAttributeValuesList.h"

#include <QAbstractTableModel>

#include <map>

class AttributeValuesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kDescription, kRangeStart, kRangeEnd, kColumnCount };

    AttributeValuesTableModel(Fe::AttributeValuesList& list, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    // Edit role only; a value that does not convert or breaks a rule is refused.
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

    // Appends a range "Unknown" where the list has room; the row is the end.
    bool insertRow(int row, QModelIndex const& parent = QModelIndex());
    // False for a row that does not exist.
    bool removeRow(int row, QModelIndex const& parent = QModelIndex());

    // Set by the panel from its check box and the stored choice.
    bool mAutoOffset = true;
    Fe::AttributeValuesList& mAttrValuesList;

private:
    bool IsRow(QModelIndex const& index) const;
    bool SetCommand(lxe::AttrValueRange& range, QVariant const& value);

    std::map<lxe::ChannelFunctionCommandType, QString> mCommandNames;
};
