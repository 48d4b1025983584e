#pragma once

// AttributesValueListRefDelegate: edits the wheel an attribute refers to, in
// a combo of the fixture's wheel names as they were when the panel opened.

#include <QStringList>
#include <QStyledItemDelegate>

struct VelmoraParams;

class AttributesValueListRefDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    AttributesValueListRefDelegate(VelmoraParams& params, QObject* parent);

    QWidget* createEditor(QWidget* parent, QStyleOptionViewItem const& option,
                          QModelIndex const& index) const override;
    void setEditorData(QWidget* editor, QModelIndex const& index) const override;
    // Writes only a chosen name that differs from the stored reference; a
    // reference to a missing wheel stays until the user picks one.
    void setModelData(QWidget* editor, QAbstractItemModel* model, QModelIndex const& index) const override;
    void updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                              QModelIndex const& index) const override;

private:
    QStringList mNames;
};
