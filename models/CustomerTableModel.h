#pragma once

#include "CustomerRow.h"

#include <QAbstractTableModel>
#include <QList>

// PLACEHOLDER: replaced by the customer backend work.
class CustomerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CustomerTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<CustomerRow> &&rows);
    Q_INVOKABLE int rowCountQml() const { return int(m_rows.size()); }

private:
    QList<CustomerRow> m_rows;
};
