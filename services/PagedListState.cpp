/*
 * Keeps page size, page number, sort and filters of one list and writes the user's choices to the
 * settings under a key prefix. setUser() restores the stored values, and the setters store a
 * change before they announce it. Rows are loaded elsewhere: sort() and setFilter() ask for them
 * through the callback given to setReload(), and the loader reports its row count to paginate().
 */
#include "PagedListState.h"

#include <algorithm>

namespace {

const QString kPageSize = QStringLiteral("PageSize");
const QString kSortColumn = QStringLiteral("SortColumn");
const QString kSortOrder = QStringLiteral("SortOrder");

} // namespace

PagedListState::PagedListState(const QString &keyPrefix, const Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_prefix(keyPrefix)
    , m_defaults(defaults)
    , m_sortColumnCount(defaults.sortColumnCount)
    , m_pageSize(defaults.pageSize)
    , m_sortColumn(defaults.sortColumn)
    , m_sortOrder(defaults.sortOrder)
{
}

void PagedListState::setUser(int userId)
{
    m_settings.setUser(userId);
    // The old values are kept so that restore() can overwrite the members and just real
    // differences are announced. No reload is requested here; loading the new user's rows is up to
    // the caller.
    const int pageSize = m_pageSize;
    const int sortColumn = m_sortColumn;
    const int sortOrder = m_sortOrder;
    restore();
    if (m_pageSize != pageSize)
        Q_EMIT pageSizeChanged();
    if (m_sortColumn != sortColumn || m_sortOrder != sortOrder)
        Q_EMIT sortChanged();
    if (m_currentPage != 1) {
        m_currentPage = 1;
        Q_EMIT currentPageChanged();
    }
    if (m_totalPages != 1) {
        m_totalPages = 1;
        Q_EMIT totalPagesChanged();
    }
}

void PagedListState::restore()
{
    // A stored size out of range (an edited file, an older version) is read as the nearest one.
    m_pageSize = int(
        std::clamp<qint64>(stored(kPageSize, m_defaults.pageSize).toLongLong(), 1, kMaxPageSize));
    // A stored column that is no number, or no column of the list, keeps the default.
    bool ok = false;
    // Text that is no number also converts to 0, a valid column, so ok has to tell the two apart.
    const int column = stored(kSortColumn, m_defaults.sortColumn).toInt(&ok);
    m_sortColumn = ok && column >= 0 && column < m_sortColumnCount ? column : m_defaults.sortColumn;
    m_sortOrder = stored(kSortOrder, m_defaults.sortOrder).toInt() != 0 ? 1 : 0;
}

void PagedListState::setPageSize(int size)
{
    if (size > kMaxPageSize)
        return;
    // Zero and negative sizes become 1, while a size that is too large was refused above and
    // changes nothing.
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    m_settings.setValue(m_prefix + kPageSize, m_pageSize);
    Q_EMIT pageSizeChanged();
}

void PagedListState::sort(int column, int order)
{
    if (column < 0 || column >= m_sortColumnCount)
        return;
    const int newOrder = order == 1 ? 1 : 0;
    const bool changed = column != m_sortColumn || newOrder != m_sortOrder;
    m_sortColumn = column;
    m_sortOrder = newOrder;
    m_settings.setValue(m_prefix + kSortColumn, m_sortColumn);
    m_settings.setValue(m_prefix + kSortOrder, m_sortOrder);
    // Announced before the reload, which runs even when the same column and order are chosen
    // again.
    if (changed)
        Q_EMIT sortChanged();
    reload(m_currentPage);
}

namespace {

// 64-bit, so that a huge page size cannot overflow the page arithmetic.
int pageCount(qint64 count, qint64 size)
{
    // Rounds up: 41 rows at 20 a page give (41 + 19) / 20 = 3 pages, and no rows still give 1. The
    // size must be at least 1, which restore() and setPageSize() ensure; the defaults must bring
    // it too.
    return int(std::max<qint64>(1, (count + size - 1) / size));
}

int clampedPage(int requestedPage, int pages)
{
    return std::max(1, std::min(requestedPage, pages));
}

} // namespace

void PagedListState::paginate(qint64 count, int requestedPage)
{
    m_totalPages = pageCount(count, m_pageSize);
    Q_EMIT totalPagesChanged();
    const int clamped = clampedPage(requestedPage, m_totalPages);
    if (clamped != m_currentPage) {
        m_currentPage = clamped;
        Q_EMIT currentPageChanged();
    }
}

qint64 PagedListState::offsetFor(qint64 count, int requestedPage) const
{
    // With 41 rows, 20 a page and page 9 requested, the page is clamped to 3 and the offset is 40.
    return qint64(clampedPage(requestedPage, pageCount(count, m_pageSize)) - 1) * m_pageSize;
}

QVariant PagedListState::stored(const QString &name, const QVariant &fallback)
{
    return m_settings.value(m_prefix + name, fallback);
}

void PagedListState::reload(int page)
{
    // Without a callback set, the new state is kept and no rows are requested.
    if (m_reload)
        m_reload(page);
}
