#pragma once

#include "UserSettings.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The view state of a paged, sorted list (the task and the customer list): page size, current
// page, page count, sort column and order, and the list's filters, persisted per user in the
// settings store under one key prefix ("task" gives "taskPageSize", "taskFilterName", ...).
// Until a user is set (and again after sign-out) it holds the defaults and keeps nothing.
class PagedListState : public QObject
{
    Q_OBJECT
public:
    struct Defaults
    {
        int pageSize;
        int sortColumn;
        int sortOrder;
        int sortColumnCount; // valid columns are 0..count-1
    };

    PagedListState(const QString &keyPrefix, const Defaults &defaults, QObject *parent = nullptr);

    // Switches to a user's stored state (-1: nobody, the defaults): page size and sort are read
    // again and announced when they changed; the page arithmetic starts over at page 1.
    void setUser(int userId);
    int user() const { return m_settings.user(); }

    // What a change that needs new rows calls, with the page to load.
    void setReload(std::function<void(int page)> reload) { m_reload = std::move(reload); }

    int pageSize() const { return m_pageSize; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    int sortColumn() const { return m_sortColumn; }
    int sortOrder() const { return m_sortOrder; }

    // The most rows a page may ask for: a larger one would build every row of a big list.
    static constexpr int kMaxPageSize = 1000;

    // At least 1; a size above kMaxPageSize is refused. Stored and announced, but nothing is
    // reloaded by it.
    void setPageSize(int size);
    // An unknown column is ignored; otherwise stored, announced when it changed, and the
    // current page reloaded.
    void sort(int column, int order);
    // The page arithmetic of a load of `count` matching rows: the page count (announced every
    // time), then the requested page clamped into 1..pages (announced when it moved).
    void paginate(qint64 count, int requestedPage);
    // The first row of the current page.
    qint64 offset() const { return qint64(m_currentPage - 1) * m_pageSize; }
    // The first row of the page that paginate(count, requestedPage) would make current, for
    // reading it before anything shown changes.
    qint64 offsetFor(qint64 count, int requestedPage) const;

    // A stored value of the list, or `fallback` when the key is missing.
    QVariant stored(const QString &name, const QVariant &fallback);

    // A filter setter: compare, store, persist, announce through `notify`, reload page 1.
    template<typename T, typename Notify>
    void setFilter(T &field, const T &value, const QString &name, Notify &&notify)
    {
        if (field == value)
            return;
        field = value;
        m_settings.setValue(m_prefix + name, QVariant::fromValue(value));
        notify();
        reload(1);
    }

    // The user's store, for view state beside the list's own.
    UserSettings &settings() { return m_settings; }

Q_SIGNALS:
    void pageSizeChanged();
    void currentPageChanged();
    void totalPagesChanged();
    void sortChanged();

private:
    void reload(int page);
    void restore();

    UserSettings m_settings;
    QString m_prefix;
    Defaults m_defaults;
    int m_sortColumnCount;
    int m_pageSize;
    int m_currentPage = 1;
    int m_totalPages = 1;
    int m_sortColumn;
    int m_sortOrder;
    std::function<void(int)> m_reload;
};
