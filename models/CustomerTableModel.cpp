/*
 * Serves one loaded page of customers to views and, through row-based getters, to QML. setRows()
 * replaces the page inside a model reset, and sort() reorders the same list in place, so a row
 * number holds only until the next of either. Code that must keep hold of a customer keeps the id
 * and asks rowForId() again.
 */
#include "CustomerTableModel.h"

#include "RowSorting.h"
#include "SearchKey.h"

#include <QCollator>

#include <algorithm>

namespace {

// Has to agree with the column cases in data(), headerData() and sort().
constexpr int kColumnCount = 5;

} // namespace

CustomerTableModel::CustomerTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int CustomerTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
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
    case 0: return tr("ID");
    case 1: return tr("Name");
    case 2: return tr("Phone");
    case 3: return tr("Email");
    case 4: return tr("Created at");
    default: return {};
    }
}

void CustomerTableModel::sort(int column, Qt::SortOrder order)
{
    // Any order but ascending sorts descending.
    const bool descending = order != Qt::AscendingOrder;
    // Built once per sort, not per comparison; it orders names by the rules of the default locale.
    const QCollator collator;
    // Phone and e-mail as the customer service orders them: by the folded value, empty
    // values last whichever the direction.
    const auto byValue = [descending](const QString &a, const QString &b) {
        const QString ka = SearchKey::fold(a);
        const QString kb = SearchKey::fold(b);
        // For "" and "5" this gives false, and for "5" and "" true, so the empty one goes last
        // before the direction is even looked at. Two empty values give false both ways and count
        // as equal.
        if (ka.isEmpty() || kb.isEmpty())
            return !ka.isEmpty() && kb.isEmpty();
        return descending ? kb < ka : ka < kb;
    };
    // Descending swaps the operands instead of negating the result: equal rows must give false
    // both ways, or the sort's ordering rule breaks.
    const auto less = [column, descending, &collator, &byValue](const CustomerRow &a,
                                                                const CustomerRow &b) {
        switch (column) {
        case 0: return descending ? b.id < a.id : a.id < b.id;
        case 1:
            return (descending ? collator.compare(b.name, a.name)
                               : collator.compare(a.name, b.name))
                < 0;
        case 2: return byValue(a.phone, b.phone);
        case 3: return byValue(a.email, b.email);
        case 4: return descending ? b.createAt < a.createAt : a.createAt < b.createAt;
        // An unknown column makes all rows equal, and the stable sort leaves them as they are.
        default: return false;
        }
    };
    // The direction is already inside `less`, hence the false. Passing `descending` here would
    // turn the order round a second time and bring the empty values to the front.
    sortRowsInLayoutChange(this, m_rows, less, false, persistentIndexList(),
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
    // No customer is found for a row such as -1, the usual "no selection"; the other getters
    // return empty values then.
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
    // A linear search of the current order. The -1 for a missing id can go straight into the
    // getters, which reject it.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return i;
    }
    return -1;
}
