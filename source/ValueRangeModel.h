#pragma once

// ValueRangeModel: what the value-range table of an attribute and the colour
// wheel table share: one row per range of a list they do not own, the start
// and end columns under the shared range rules, and adding and removing
// ranges. A derived table makes new ranges and says which gaps close.

#include "source/FeAttributeValuesList.h"

#include <QAbstractTableModel>
#include <QVector>

class ValueRangeModel : public QAbstractTableModel {
    Q_OBJECT

public:
    int rowCount(QModelIndex const& parent = QModelIndex()) const override;

    // Appends a new range where the list has room; the row given is not used,
    // a range always goes last.
    bool insertRow(int row, QModelIndex const& parent = QModelIndex());
    // False for a row that does not exist.
    bool removeRow(int row, QModelIndex const& parent = QModelIndex());

    // Set by the panel from its check box and the stored choice.
    bool mAutoOffset = true;
    Fe::AttributeValuesList& mAttrValuesList;

protected:
    struct Layout {
        int startColumn;
        int endColumn;
        // Whether removing a one-value range closes its gap.
        bool closeSingleValueGap;
        // The roles whose values an edit changes.
        QVector<int> roles;
    };

    ValueRangeModel(Fe::AttributeValuesList& list, Layout layout, QObject* parent);

    bool IsRow(QModelIndex const& index) const;
    lxe::AttrValueRange& RangeAt(QModelIndex const& index)
    {
        return mAttrValuesList.mRanges[std::size_t(index.row())];
    }
    lxe::AttrValueRange const& RangeAt(QModelIndex const& index) const
    {
        return mAttrValuesList.mRanges[std::size_t(index.row())];
    }
    // An edit of the start or end column by the range rules.
    bool SetBound(QModelIndex const& index, QVariant const& value);
    void AnnounceChanged(int firstRow, int firstColumn, int lastRow, int lastColumn);

    virtual lxe::AttrValueRange NewRange(std::uint16_t low, std::uint16_t high) const = 0;

private:
    Layout mLayout;
};
