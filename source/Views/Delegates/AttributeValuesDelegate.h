#pragma once

// AttributeValuesDelegate: edits a value range's command in a combo of the
// shutter commands an attribute's ranges may carry.

#include <QStyledItemDelegate>

class AttributeValuesDelegate : public QStyledItemDelegate {
public:
    explicit AttributeValuesDelegate(QObject* parent);

    QWidget* createEditor(QWidget* parent, QStyleOptionViewItem const& option,
                          QModelIndex const& index) const override;
    void setEditorData(QWidget* editor, QModelIndex const& index) const override;
    // Writes only a chosen command that differs from the stored one, so an
    // imported command and its description stay until the user picks another.
    void setModelData(QWidget* editor, QAbstractItemModel* model, QModelIndex const& index) const override;
    void updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                              QModelIndex const& index) const override;
};
