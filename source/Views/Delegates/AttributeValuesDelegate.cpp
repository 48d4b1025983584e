/*
 * Edits a value range's command through a combo that cannot be typed in, where each item carries
 * its command as user data. createEditor fills the combo from kCommands, setEditorData selects the
 * item whose data equals the stored integer, and setModelData writes the chosen data back only
 * when it is valid and new.
 */
#include "AttributeValuesDelegate.h"

#include <QComboBox>

#include <array>
#include <utility>

namespace {

// Each entry pairs display text with the integer kept in the model; findData and currentData match
// on the second member.
constexpr std::array<std::pair<char const*, int>, 5> kCommands = {{
    {"Unknown", 89},
    {"SetShutterOpen", 43},
    {"SetShutterClosed", 44},
    {"DoShutterFlash", 45},
    {"SetShutterStrobe", 46},
}};

} // namespace

AttributeValuesDelegate::AttributeValuesDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

QWidget* AttributeValuesDelegate::createEditor(QWidget* parent, QStyleOptionViewItem const&,
                                               QModelIndex const&) const
{
    auto* combo = new QComboBox(parent);
    combo->setFrame(false);
    combo->setEditable(false);
    for (auto const& [text, command] : kCommands)
        combo->addItem(QString::fromLatin1(text), command);
    return combo;
}

void AttributeValuesDelegate::setEditorData(QWidget* editor, QModelIndex const& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    // A command outside the five shows as no choice.
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
}

void AttributeValuesDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                           QModelIndex const& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    QVariant const command = combo->currentData();
    // Invalid data means no item is chosen, for instance when a stored command missing from the
    // table left the index at -1.
    if (!command.isValid() || command.toInt() == index.data(Qt::EditRole).toInt())
        return;
    model->setData(index, command.toInt(), Qt::EditRole);
}

void AttributeValuesDelegate::updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                                                   QModelIndex const&) const
{
    editor->setGeometry(option.rect);
}
