#pragma once

#include <QAbstractItemModel>
#include <QList>

#include <algorithm>

// Reorders the rows a table model holds as one layout change: views keep their cells, and
// persistent indexes (a view's current cell, a selection) follow their row by its id.
// `Row` has an `id`; `remap` is the model's access to its protected persistent-index API.
template<typename Row, typename Less, typename Remap>
void sortRowsInLayoutChange(QAbstractItemModel *model, QList<Row> &rows, Less less, bool descending,
                            const QModelIndexList &persistent, Remap remap)
{
    Q_EMIT model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> ids;
    ids.reserve(persistent.size());
    for (const QModelIndex &index : persistent)
        ids.append(rows.at(index.row()).id);
    if (descending)
        std::stable_sort(rows.begin(), rows.end(),
                         [&less](const Row &a, const Row &b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                     [id = ids.at(i)](const Row &row) { return row.id == id; });
        moved.append(model->index(int(it - rows.cbegin()), persistent.at(i).column()));
    }
    remap(persistent, moved);
    Q_EMIT model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
