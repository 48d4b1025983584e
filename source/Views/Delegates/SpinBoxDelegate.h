#pragma once

// SpinBoxDelegate: edits a number in a bounded spin box. The maximum may
// follow the row's channel count (255 for 8-bit, 65535 for 16-bit), and the
// bounds may come from other columns of the row.

#include <QStyledItemDelegate>

class SpinBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // A column of -1 is not used.
    SpinBoxDelegate(int minimum, int maximum, QObject* parent, int channelsColumn = -1,
                    int minimumColumn = -1, int maximumColumn = -1);

    QWidget* createEditor(QWidget* parent, QStyleOptionViewItem const& option,
                          QModelIndex const& index) const override;
    void setEditorData(QWidget* editor, QModelIndex const& index) const override;
    // Writes only when the user changed the value: a stored value outside the
    // bounds is not clamped by merely opening the editor.
    void setModelData(QWidget* editor, QAbstractItemModel* model, QModelIndex const& index) const override;
    void updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                              QModelIndex const& index) const override;

private:
    int mMinimum;
    int mMaximum;
    int mChannelsColumn;
    int mMinimumColumn;
    int mMaximumColumn;
};
