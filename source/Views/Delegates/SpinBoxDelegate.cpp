#include "SpinBoxDelegate.h"

#include <QSpinBox>

namespace {

// The value the spin box showed when it was filled from the model.
char const kShownValue[] = "shownValue";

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
    return spin;
}

void SpinBoxDelegate::setEditorData(QWidget* editor, QModelIndex const& index) const
{
    auto* spin = static_cast<QSpinBox*>(editor);
    spin->setValue(index.data(Qt::EditRole).toInt());
    spin->setProperty(kShownValue, spin->value());
}

void SpinBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, QModelIndex const& index) const
{
    auto* spin = static_cast<QSpinBox*>(editor);
    spin->interpretText();
    if (spin->value() == spin->property(kShownValue).toInt())
        return;
    model->setData(index, spin->value(), Qt::EditRole);
}

void SpinBoxDelegate::updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option,
                                           QModelIndex const&) const
{
    editor->setGeometry(option.rect);
}
