#pragma once

// CellAttributesModel: the cell panel's attribute table, one row per attribute
// of one cell. Accepted edits go straight into the attribute, with the fields
// that follow a channel count, channel or range change. The model owns neither
// the attributes nor the mode's ON-state map, from which it only removes.

#include "KSEngineBase/Client/AttributeType.h"
#include "source/FeAttributeEntryArray.h"

#include <QAbstractTableModel>

#include <map>

class CellAttributesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        kAttribute,
        kDescription,
        kNumChannels,
        kCoarse,
        kFine,
        kRangeStart,
        kRangeEnd,
        kWheel,
        kColumnCount,
    };
    using OnStateMap = std::map<lxe::AttributeType, int>;

    CellAttributesModel(Fe::AttributeEntryArray& attributes, OnStateMap& onState, QObject* parent);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    // Edit role only; a value that does not convert or breaks a rule is
    // refused and changes nothing.
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

    void AddAttrEntry(Fe::Attribute const& attribute);
    // False, with nothing changed, for a row that does not exist.
    bool DelAttrEntry(int row);
    // Removes the attributes without channels or without a coarse channel.
    void RemoveUnused();

    bool HasWheelForIndex(QModelIndex const& index) const;
    static bool AskUserForConfirmation(Fe::Attribute const& attribute);
    // The value within low .. 65535 for two channels, low .. 255 otherwise.
    static int LimitDataRange(int numChannels, int low, int value);

signals:
    void AttributeTypeChanged();
    void NumChannelsChanged();

private:
    bool IsRow(QModelIndex const& index) const;
    bool Apply(Fe::Attribute& attribute, int column, QVariant const& value);
    bool SetNumChannels(Fe::Attribute& attribute, QVariant const& value);
    bool SetCoarse(Fe::Attribute& attribute, QVariant const& value);
    bool SetFine(Fe::Attribute& attribute, QVariant const& value);
    bool SetRangeBound(Fe::Attribute& attribute, QVariant const& value, bool end);
    void RemoveRows(int first, int last);

    Fe::AttributeEntryArray& mAttributes;
    OnStateMap& mOnState;
};
