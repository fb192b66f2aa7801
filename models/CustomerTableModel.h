#pragma once

#include "CustomerRow.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QVariantMap>

// The customers of the page the customer service loaded last, as a five-column table.
class CustomerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CustomerTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Takes the list over (the caller's list ends up empty) inside one model reset.
    void setRows(QList<CustomerRow> &&rows);

    Q_INVOKABLE int customerIdAt(int row) const;
    Q_INVOKABLE QString nameAt(int row) const;
    Q_INVOKABLE QString notesAt(int row) const;
    Q_INVOKABLE QList<QVariantMap> contactsAt(int row) const;
    Q_INVOKABLE QString phoneAt(int row) const;
    Q_INVOKABLE QString emailAt(int row) const;
    Q_INVOKABLE QDateTime createAt(int row) const;
    Q_INVOKABLE int rowForId(int id) const;
    Q_INVOKABLE int rowCountQml() const { return int(m_rows.size()); }

private:
    bool validRow(int row) const { return row >= 0 && row < m_rows.size(); }

    QList<CustomerRow> m_rows;
};
