/*
 * Widens the single size hint the view asks for to the widest of the rows with the longest texts.
 * It measures once and caches the result in mWidth until Forget sets it back to -1.
 */
#include "source/WidestRowDelegate.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Measuring every row of a long list costs more than filtering it: the rows
// with the most characters stand for the widest.
constexpr std::size_t kMeasuredRows = 8;

} // namespace

QSize WidestRowDelegate::sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // -1 means not measured yet. Once measured, every later hint reuses the cached width.
    if (mWidth < 0)
        mWidth = WidestWidth(option, index);
    size.setWidth(std::max(size.width(), mWidth));
    return size;
}

int WidestRowDelegate::WidestWidth(QStyleOptionViewItem const& option, QModelIndex const& index) const
{
    QAbstractItemModel const* model = index.model();
    // An index with no model adds no width, so the hint stays the row's own.
    if (model == nullptr)
        return 0;
    std::vector<std::pair<int, int>> lengths; // text length, row
    const int rows = model->rowCount(index.parent());
    lengths.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row)
        lengths.emplace_back(model->index(row, index.column(), index.parent()).data().toString().size(), row);
    // For example, 100 rows measure only 8, while 3 rows measure all 3.
    const std::size_t measured = std::min(kMeasuredRows, lengths.size());
    // Sorting pairs in descending order puts the longest texts first. Equal lengths are ordered
    // with the higher row first.
    std::partial_sort(lengths.begin(), lengths.begin() + long(measured), lengths.end(), std::greater<>());
    int width = 0;
    for (std::size_t i = 0; i < measured; ++i) {
        const QModelIndex row = model->index(lengths[i].second, index.column(), index.parent());
        width = std::max(width, QStyledItemDelegate::sizeHint(option, row).width());
    }
    return width;
}
