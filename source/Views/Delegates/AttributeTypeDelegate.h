#pragma once

// AttributeTypeDelegate: edits an attribute's type in an editable combo of
// the selectable type names, with a completer that matches anywhere in a name.

#include "KSEngineBase/Client/AttributeType.h"

#include <QStringList>
#include <QStyledItemDelegate>

#include <utility>
#include <vector>

class AttributeTypeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit AttributeTypeDelegate(QObject* parent);

    QWidget* createEditor(QWidget* parent, QStyleOptionViewItem const& option,
                          QModelIndex const& index) const override;
    void setEditorData(QWidget* editor, QModelIndex const& index) const override;
    // Writes only a type whose name the text matches exactly and that differs
    // from the stored one.
    void setModelData(QWidget* editor, QAbstractItemModel* model, QModelIndex const& index) const override;
    void updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                              QModelIndex const& index) const override;

private:
    std::vector<std::pair<QString, lxe::AttributeType>> mTypes;
    QStringList mNames;
};
