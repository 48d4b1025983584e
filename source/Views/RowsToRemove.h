#pragma once

// Which rows a "-" button of a range table removes: the rows of the selected
// cells, each once, highest first so that earlier removals move none of the
// later ones; without a selection the current row; otherwise none.

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <functional>
#include <set>
#include <vector>

inline std::vector<int> RowsToRemove(QAbstractItemView const& view)
{
    std::set<int, std::greater<int>> rows;
    for (QModelIndex const& index : view.selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && view.currentIndex().isValid())
        rows.insert(view.currentIndex().row());
    return std::vector<int>(rows.begin(), rows.end());
}
