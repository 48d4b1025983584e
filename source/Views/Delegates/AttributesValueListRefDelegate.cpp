/*
 * Edits a wheel reference by name. The constructor copies the fixture's wheel names once, each
 * editor is a fixed combo of that copy, and the reference is matched and written as plain text.
 */
#include "AttributesValueListRefDelegate.h"

#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "source/WorkSpaceItems.h"

#include <QComboBox>

AttributesValueListRefDelegate::AttributesValueListRefDelegate(VelmoraParams& params, QObject* parent)
    : QStyledItemDelegate(parent)
{
    // Without a fixture the name list stays empty, so the combo offers nothing to pick.
    if (params.mFixture == nullptr)
        return;
    for (CAF::String const& name : params.mFixture->GetAttributeValueListNames())
        mNames.append(Fe::ToQString(name));
}

QWidget* AttributesValueListRefDelegate::createEditor(QWidget* parent, QStyleOptionViewItem const&,
                                                      QModelIndex const&) const
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(mNames);
    return combo;
}

void AttributesValueListRefDelegate::setEditorData(QWidget* editor, QModelIndex const& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    // The match is exact and case-sensitive; a name missing from the copy gives -1, so no item is
    // selected.
    combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString(),
                                           Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void AttributesValueListRefDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                  QModelIndex const& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    // An index of -1 covers both an empty list and an unmatched reference, so neither case writes
    // an empty name.
    if (combo->currentIndex() < 0 || combo->currentText() == index.data(Qt::DisplayRole).toString())
        return;
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void AttributesValueListRefDelegate::updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                                                          QModelIndex const&) const
{
    editor->setGeometry(option.rect);
}
