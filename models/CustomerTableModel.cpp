#include "CustomerTableModel.h"

CustomerTableModel::CustomerTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int CustomerTableModel::rowCount(const QModelIndex &) const { return int(m_rows.size()); }
int CustomerTableModel::columnCount(const QModelIndex &) const { return 6; }
QVariant CustomerTableModel::data(const QModelIndex &, int) const { return {}; }

void CustomerTableModel::setRows(QList<CustomerRow> &&rows)
{
    beginResetModel();
    m_rows.swap(rows);
    endResetModel();
}
