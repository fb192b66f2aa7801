#pragma once

#include "TaskRow.h"

#include <QAbstractTableModel>
#include <QList>

// PLACEHOLDER: replaced by the task backend work.
class TaskTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TaskTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<TaskRow> &&rows);
    Q_INVOKABLE int rowCountQml() const { return int(m_rows.size()); }

private:
    QList<TaskRow> m_rows;
};
