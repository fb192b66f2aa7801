#include "TaskTableModel.h"

TaskTableModel::TaskTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int TaskTableModel::rowCount(const QModelIndex &) const { return int(m_rows.size()); }
int TaskTableModel::columnCount(const QModelIndex &) const { return 6; }
QVariant TaskTableModel::data(const QModelIndex &, int) const { return {}; }

void TaskTableModel::setRows(QList<TaskRow> &&rows)
{
    beginResetModel();
    m_rows.swap(rows);
    endResetModel();
}
