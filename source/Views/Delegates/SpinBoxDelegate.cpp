/*
 * Edits an integer cell through a QSpinBox whose bounds are worked out for each row when the
 * editor is made. setEditorData stores the value shown after loading and a cleared typed flag as
 * dynamic properties on the editor. The textEdited hookup sets that flag, and setModelData checks
 * both so that opening and closing the editor alone writes nothing.
 */
#include "SpinBoxDelegate.h"

#include <QLineEdit>
#include <QSpinBox>

namespace {

// The value the spin box showed when it was filled from the model, which its
// bounds may have clamped, and whether the user typed since.
char const kShownValue[] = "shownValue";
char const kTyped[] = "typed";

int ColumnValue(QModelIndex const& index, int column)
{
    return index.sibling(index.row(), column).data(Qt::DisplayRole).toInt();
}

} // namespace

SpinBoxDelegate::SpinBoxDelegate(int minimum, int maximum, QObject* parent, int channelsColumn,
                                 int minimumColumn, int maximumColumn)
    : QStyledItemDelegate(parent), mMinimum(minimum), mMaximum(maximum), mChannelsColumn(channelsColumn),
      mMinimumColumn(minimumColumn), mMaximumColumn(maximumColumn)
{
}

QWidget* SpinBoxDelegate::createEditor(QWidget* parent, QStyleOptionViewItem const&,
                                       QModelIndex const& index) const
{
    auto* spin = new QSpinBox(parent);
    spin->setFrame(false);
    int minimum = mMinimum;
    int maximum = mMaximum;
    // Only counts of 1 and 2 change the maximum; any other count keeps mMaximum. Column bounds
    // apply afterwards and win: one channel with a maximum column of 1000 gives 1000.
    if (mChannelsColumn >= 0) {
        int const channels = ColumnValue(index, mChannelsColumn);
        if (channels == 1)
            maximum = 255;
        else if (channels == 2)
            maximum = 65535;
    }
    if (mMinimumColumn >= 0)
        minimum = ColumnValue(index, mMinimumColumn);
    if (mMaximumColumn >= 0)
        maximum = ColumnValue(index, mMaximumColumn);
    spin->setMinimum(minimum);
    spin->setMaximum(maximum);
    // textEdited comes only from user typing and not from setValue, so loading the model's value
    // leaves the flag clear.
    if (auto* line = spin->findChild<QLineEdit*>())
        connect(line, &QLineEdit::textEdited, spin, [spin] { spin->setProperty(kTyped, true); });
    return spin;
}

void SpinBoxDelegate::setEditorData(QWidget* editor, QModelIndex const& index) const
{
    auto* spin = static_cast<QSpinBox*>(editor);
    spin->setValue(index.data(Qt::EditRole).toInt());
    spin->setProperty(kShownValue, spin->value());
    spin->setProperty(kTyped, false);
}

void SpinBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, QModelIndex const& index) const
{
    auto* spin = static_cast<QSpinBox*>(editor);
    // Commits text still being typed, which value() may not reflect yet.
    spin->interpretText();
    // A value the model holds is no edit; nor is the clamped one it was
    // shown as, unless the user typed it.
    int const value = spin->value();
    if (value == index.data(Qt::EditRole).toInt())
        return;
    // Example: a stored 300 with a maximum of 255 shows 255. Closing without typing matches the
    // shown value and writes nothing, while typing 255 sets the flag and writes it.
    if (value == spin->property(kShownValue).toInt() && !spin->property(kTyped).toBool())
        return;
    model->setData(index, value, Qt::EditRole);
}

void SpinBoxDelegate::updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                                           QModelIndex const&) const
{
    editor->setGeometry(option.rect);
}
