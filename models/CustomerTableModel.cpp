#include "CustomerTableModel.h"

#include "RowSorting.h"

#include <algorithm>

namespace {

constexpr int kColumnCount = 5;

} // namespace

CustomerTableModel::CustomerTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int CustomerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CustomerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CustomerTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !validRow(index.row()))
        return {};
    const CustomerRow &row = m_rows.at(index.row());
    switch (index.column()) {
    case 0: return row.id;
    case 1: return row.name;
    case 2: return row.phone;
    case 3: return row.email;
    case 4:
        return row.createAt.isValid() ? row.createAt.toString(QStringLiteral("yyyy-MM-dd"))
                                      : QString();
    default: return {};
    }
}

QVariant CustomerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("ID");
    case 1: return QStringLiteral("Name");
    case 2: return QStringLiteral("Phone");
    case 3: return QStringLiteral("Email");
    case 4: return QStringLiteral("Created at");
    default: return {};
    }
}

void CustomerTableModel::sort(int column, Qt::SortOrder order)
{
    const auto less = [column](const CustomerRow &a, const CustomerRow &b) {
        switch (column) {
        case 0: return a.id < b.id;
        case 1: return a.name < b.name;
        case 4: return a.createAt < b.createAt;
        default:
            // Phone and email have no order of their own.
            return false;
        }
    };
    // Any order but ascending sorts descending.
    sortRowsInLayoutChange(this, m_rows, less, order != Qt::AscendingOrder, persistentIndexList(),
                           [this](const QModelIndexList &from, const QModelIndexList &to) {
                               changePersistentIndexList(from, to);
                           });
}

void CustomerTableModel::setRows(QList<CustomerRow> &&rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    rows.clear(); // a moved-from list is only guaranteed valid; callers rely on it being empty
    endResetModel();
}

int CustomerTableModel::customerIdAt(int row) const
{
    return validRow(row) ? m_rows.at(row).id : -1;
}

QString CustomerTableModel::nameAt(int row) const
{
    return validRow(row) ? m_rows.at(row).name : QString();
}

QString CustomerTableModel::notesAt(int row) const
{
    return validRow(row) ? m_rows.at(row).notes : QString();
}

QList<QVariantMap> CustomerTableModel::contactsAt(int row) const
{
    return validRow(row) ? m_rows.at(row).contacts : QList<QVariantMap>();
}

QString CustomerTableModel::phoneAt(int row) const
{
    return validRow(row) ? m_rows.at(row).phone : QString();
}

QString CustomerTableModel::emailAt(int row) const
{
    return validRow(row) ? m_rows.at(row).email : QString();
}

QDateTime CustomerTableModel::createAt(int row) const
{
    return validRow(row) ? m_rows.at(row).createAt : QDateTime();
}

int CustomerTableModel::rowForId(int id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return i;
    }
    return -1;
}
