#pragma once

#include "TaskRow.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

// The tasks of the page the task service loaded last, as a read-only six-column table.
class TaskTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Row facts that the views style cells by, the same for every column of a row.
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        LevelRole,
        LevelBandRole, // LevelBand::Band
        DoneRole,
        OverdueRole, // due time passed (done or not)
    };
    Q_ENUM(Role)

    explicit TaskTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Reorders the rows held (one page) in memory; the next setRows brings the query order back.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Takes the list over (the caller's list ends up empty) inside one model reset.
    void setRows(QList<TaskRow> &&rows);

    Q_INVOKABLE int taskIdAt(int row) const;
    Q_INVOKABLE QString nameAt(int row) const;
    Q_INVOKABLE QString notesAt(int row) const;
    Q_INVOKABLE int levelAt(int row) const;
    Q_INVOKABLE bool activeAt(int row) const;
    Q_INVOKABLE QDateTime expireAt(int row) const;
    Q_INVOKABLE QDateTime createAt(int row) const;
    Q_INVOKABLE int rowForId(int id) const;
    Q_INVOKABLE int rowCountQml() const { return int(m_rows.size()); }
    Q_INVOKABLE int customerIdAt(int row) const;
    Q_INVOKABLE QString customerNameAt(int row) const;

private:
    bool validRow(int row) const { return row >= 0 && row < m_rows.size(); }

    QList<TaskRow> m_rows;
};
