/*
 * Holds one loaded page of tasks and serves it as text per column, as named roles for QML, and
 * through row-based getters. setRows() swaps in a new page under a model reset, while sort()
 * reorders the rows as a layout change that keeps persistent indexes on their tasks. Both change
 * what a row number refers to, so rowForId() finds a task again by its id. Remaining time and
 * overdue state are not stored but worked out from the clock at each read.
 */
#include "TaskTableModel.h"

#include "BidiText.h"
#include "LevelBand.h"
#include "Logging.h"
#include "RowSorting.h"

#include <QLocale>

#include <algorithm>

namespace {

// Has to agree with the column cases in headerData(), data() and sort(); data() also rejects
// columns by it.
constexpr int kColumnCount = 6;

// An invalid date-time sorts before every valid one.
bool earlier(const QDateTime &a, const QDateTime &b)
{
    // Two invalid times give false in both directions and so count as equal, which the stable sort
    // needs for a consistent order.
    if (!a.isValid())
        return b.isValid();
    if (!b.isValid())
        return false;
    return a < b;
}

// Due time and weekday, then the remaining "Nd Nh"; nothing remains once overdue.
QString expireText(const QDateTime &expireAt, const QDateTime &now)
{
    if (!expireAt.isValid())
        return QString();
    // Weekday names stay English whatever the user's locale.
    const QString when = QLocale::c().toString(expireAt, QStringLiteral("yyyy-MM-dd HH:mm ddd"));
    // Negative once the due time has passed. For 93600 s the text is "1d 2h": 93600 / 86400 is 1,
    // and the remaining 7200 s are 2 hours. Minutes are dropped, so the last hour reads "0d 0h".
    const qint64 seconds = now.secsTo(expireAt);
    QString remaining;
    if (seconds >= 0)
        remaining = TaskTableModel::tr("%1d %2h", "days and hours until due")
                        .arg(seconds / 86400)
                        .arg((seconds % 86400) / 3600);
    return QStringLiteral("%1 %2").arg(when, remaining);
}

} // namespace

TaskTableModel::TaskTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int TaskTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TaskTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QHash<int, QByteArray> TaskTableModel::roleNames() const
{
    // Starts from the inherited names, so that "display" and the other standard roles still work
    // in QML.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(TaskIdRole, QByteArrayLiteral("taskId"));
    names.insert(LevelRole, QByteArrayLiteral("level"));
    names.insert(LevelBandRole, QByteArrayLiteral("levelBand"));
    names.insert(DoneRole, QByteArrayLiteral("done"));
    names.insert(OverdueRole, QByteArrayLiteral("overdue"));
    return names;
}

QVariant TaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return tr("ID");
    case 1: return tr("Name");
    case 2: return tr("Level");
    case 3: return tr("Done");
    case 4: return tr("Expire at");
    case 5: return tr("Created at");
    default: return {};
    }
}

QVariant TaskTableModel::data(const QModelIndex &index, int role) const
{
    // The column is checked before the role because the custom roles ignore it: each cell of a row
    // gives the same task id, level or done state.
    if (!index.isValid() || !validRow(index.row()) || index.column() < 0
        || index.column() >= kColumnCount)
        return {};
    const TaskRow &row = m_rows.at(index.row());
    switch (role) {
    // Display text depends on the column and is handled by the second switch.
    case Qt::DisplayRole: break;
    case TaskIdRole: return row.id;
    case LevelRole: return row.level;
    case LevelBandRole: return int(LevelBand::of(row.level));
    case DoneRole: return row.active;
    // Compared with the current time on each call, so a view sees a task turn overdue only when it
    // reads the role again. A task without a valid due time is not overdue.
    case OverdueRole: return row.expireAt.isValid() && row.expireAt < QDateTime::currentDateTime();
    default: return {};
    }
    switch (index.column()) {
    case 0: return row.id;
    case 1:
        if (row.customerName.isEmpty())
            return row.name;
        // The brackets and the dash stay outside the isolated parts, so they keep their places
        // whatever script the two names use. Without a customer the bare name is returned.
        return QString(QStringLiteral("[") + BidiText::isolate(row.customerName)
                       + QStringLiteral("] - ") + BidiText::isolate(row.name));
    case 2: return row.level;
    case 3: return row.active;
    case 4: return expireText(row.expireAt, QDateTime::currentDateTime());
    case 5:
        return row.createAt.isValid() ? row.createAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                      : QString();
    }
    return {};
}

void TaskTableModel::sort(int column, Qt::SortOrder order)
{
    qCDebug(lcModels) << "Sorting by column" << column << "order" << order;
    // Describes ascending order only; unlike in the customer table, the direction is applied by
    // the shared sort helper.
    auto less = [column](const TaskRow &a, const TaskRow &b) {
        switch (column) {
        case 0: return a.id < b.id;
        // Compares character codes, not locale rules: "B" (66) sorts before "a" (97).
        case 1: return a.name < b.name;
        case 2: return a.level < b.level;
        // False sorts before true, so ascending order puts open tasks first.
        case 3: return a.active < b.active;
        case 4: return earlier(a.expireAt, b.expireAt);
        case 5: return earlier(a.createAt, b.createAt);
        default: return false;
        }
    };
    // The helper reverses by swapping the operands of `less`: equal rows keep their earlier order
    // in both directions, and invalid dates move to the end when descending.
    sortRowsInLayoutChange(this, m_rows, less, order == Qt::DescendingOrder, persistentIndexList(),
                           [this](const QModelIndexList &from, const QModelIndexList &to) {
                               changePersistentIndexList(from, to);
                           });
}

void TaskTableModel::setRows(QList<TaskRow> &&rows)
{
    beginResetModel();
    // The swap hands the old rows to the caller's list without copying, and the clear drops them,
    // so that list ends up empty.
    m_rows.swap(rows);
    rows.clear();
    endResetModel();
}

int TaskTableModel::taskIdAt(int row) const
{
    return validRow(row) ? m_rows.at(row).id : -1;
}

QString TaskTableModel::nameAt(int row) const
{
    return validRow(row) ? m_rows.at(row).name : QString();
}

QString TaskTableModel::notesAt(int row) const
{
    return validRow(row) ? m_rows.at(row).notes : QString();
}

int TaskTableModel::levelAt(int row) const
{
    // Outside the level range of 1..100, so it cannot be mistaken for a real level.
    return validRow(row) ? m_rows.at(row).level : -1;
}

bool TaskTableModel::activeAt(int row) const
{
    // A row out of range also gives false, the same as an open task; taskIdAt() tells the two
    // apart.
    return validRow(row) && m_rows.at(row).active;
}

QDateTime TaskTableModel::expireAt(int row) const
{
    return validRow(row) ? m_rows.at(row).expireAt : QDateTime();
}

QDateTime TaskTableModel::createAt(int row) const
{
    return validRow(row) ? m_rows.at(row).createAt : QDateTime();
}

int TaskTableModel::rowForId(int id) const
{
    // Searches the current order, so a result is good only until the next sort() or setRows().
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return i;
    }
    return -1;
}

int TaskTableModel::customerIdAt(int row) const
{
    // -1 means there is no such row, while 0 is a task without a customer.
    return validRow(row) ? m_rows.at(row).customerId : -1;
}

QString TaskTableModel::customerNameAt(int row) const
{
    return validRow(row) ? m_rows.at(row).customerName : QString();
}
