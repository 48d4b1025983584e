#pragma once

// WidestRowDelegate: the delegate of a list whose rows all have one height
// (QListView::uniformItemSizes), where the view asks for one row's size only.
// It answers with that row's height and the width of the widest row shown, so
// that a long name still widens the list for scrolling as it would with every
// row measured. The list calls Forget() whenever its rows change.

#include <QStyledItemDelegate>

class WidestRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override;
    void Forget() { mWidth = -1; }

private:
    int WidestWidth(QStyleOptionViewItem const& option, QModelIndex const& index) const;

    mutable int mWidth = -1;
};
