/*
 * Edits an attribute-type cell with an editable combo box that lists every type by name, each item
 * carrying the type's number. The names are gathered once in the constructor and reused by every
 * editor.
 */
#include "AttributeTypeDelegate.h"

#include "source/FeQtText.h"

#include <QComboBox>
#include <QCompleter>

AttributeTypeDelegate::AttributeTypeDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    for (lxe::AttributeType type : lxe::AttributeType::GetAll()) {
        QString const name = Fe::ToQString(type.ToString());
        mTypes.emplace_back(name, type);
        mNames.append(name);
    }
}

QWidget* AttributeTypeDelegate::createEditor(QWidget* parent, QStyleOptionViewItem const&,
                                             QModelIndex const&) const
{
    auto* combo = new QComboBox(parent);
    combo->setFrame(false);
    combo->setEditable(true);
    // Typed text picks from the list; it never becomes an item of its own.
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (auto const& [name, type] : mTypes)
        combo->addItem(name, QVariant(std::uint32_t(type)));
    auto* completer = new QCompleter(mNames, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Typing any part of a name, in any case, offers that name.
    completer->setFilterMode(Qt::MatchContains);
    combo->setCompleter(completer);
    return combo;
}

void AttributeTypeDelegate::setEditorData(QWidget* editor, QModelIndex const& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    // The item is found by the stored type number, not by its name.
    int const row = combo->findData(index.data(Qt::EditRole));
    combo->setCurrentIndex(row);
    // A value that matches no item still shows its display text.
    if (row < 0)
        combo->setEditText(index.data(Qt::DisplayRole).toString());
}

void AttributeTypeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         QModelIndex const& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    // Only text equal to an item, case included, is stored; anything else leaves the cell
    // unchanged.
    int const row = combo->findText(combo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (row < 0)
        return;
    QVariant const type = combo->itemData(row);
    // Choosing the type the cell already holds writes nothing, so the model sees no change.
    if (type.toUInt() == index.data(Qt::EditRole).toUInt())
        return;
    model->setData(index, QVariant(type.toUInt()), Qt::EditRole);
}

void AttributeTypeDelegate::updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                                                 QModelIndex const&) const
{
    // The editor covers exactly the cell.
    editor->setGeometry(option.rect);
}
