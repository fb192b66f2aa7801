#include "PagedListState.h"

#include "SettingsService.h"

#include <algorithm>

namespace {

const QString kPageSize = QStringLiteral("PageSize");
const QString kSortColumn = QStringLiteral("SortColumn");
const QString kSortOrder = QStringLiteral("SortOrder");

} // namespace

PagedListState::PagedListState(const QString &keyPrefix, const Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_settings(QString::fromLatin1(SettingsService::Organization),
                 QString::fromLatin1(SettingsService::Application))
    , m_prefix(keyPrefix)
    , m_sortColumnCount(defaults.sortColumnCount)
    , m_pageSize(defaults.pageSize)
    , m_sortColumn(defaults.sortColumn)
    , m_sortOrder(defaults.sortOrder)
{
    m_pageSize = std::max(1, stored(kPageSize, m_pageSize).toInt());
    // A stored column that is no number, or no column of the list, keeps the default.
    bool ok = false;
    const int column = stored(kSortColumn, m_sortColumn).toInt(&ok);
    if (ok && column >= 0 && column < m_sortColumnCount)
        m_sortColumn = column;
    m_sortOrder = stored(kSortOrder, m_sortOrder).toInt() != 0 ? 1 : 0;
}

void PagedListState::setPageSize(int size)
{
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
    if (changed)
        Q_EMIT sortChanged();
    reload(m_currentPage);
}

void PagedListState::paginate(qint64 count, int requestedPage)
{
    // 64-bit, so that a huge page size cannot overflow the page arithmetic.
    const qint64 size = m_pageSize;
    m_totalPages = int(std::max<qint64>(1, (count + size - 1) / size));
    Q_EMIT totalPagesChanged();
    const int clamped = std::max(1, std::min(requestedPage, m_totalPages));
    if (clamped != m_currentPage) {
        m_currentPage = clamped;
        Q_EMIT currentPageChanged();
    }
}

QVariant PagedListState::stored(const QString &name, const QVariant &fallback) const
{
    return m_settings.value(m_prefix + name, fallback);
}

void PagedListState::reload(int page)
{
    if (m_reload)
        m_reload(page);
}
