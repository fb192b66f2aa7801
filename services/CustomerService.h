#pragma once

#include "MarkedResult.h"
#include "PagedListState.h"
#include "TextSearch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class AuthService;
class DeleteUndo;
class DeletedRows;
class CustomerTableModel;
class QSqlError;
class QSqlQuery;

// Customers and their contacts for the signed-in user: the paged, filtered and sorted list
// with its persisted view state, single reads, and the writes of the customer dialog.
class CustomerService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY totalPagesChanged)
    Q_PROPERTY(QString filterName READ filterName WRITE setFilterName NOTIFY filterNameChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
    Q_PROPERTY(int sortOrder READ sortOrder NOTIFY sortChanged)
    // Why the last read or write failed, in the words the pages show; empty once one succeeds.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
public:
    CustomerService(DbManager *db, AuthService *auth, CustomerTableModel *model,
                    QObject *parent = nullptr);

    int sortOrder() const { return m_list.sortOrder(); }
    QString filterName() const { return m_filterName; }
    int pageSize() const { return m_list.pageSize(); }
    int currentPage() const { return m_list.currentPage(); }
    int totalPages() const { return m_list.totalPages(); }
    int totalCount() const { return m_totalCount; }
    int sortColumn() const { return m_list.sortColumn(); }
    QString lastError() const { return m_lastError; }

    // Where deletes are offered for taking back; without one they are final.
    void setDeleteUndo(DeleteUndo *undo) { m_undo = undo; }

    Q_INVOKABLE void loadPage(int page);
    Q_INVOKABLE QVariantMap customerById(int id);
    Q_INVOKABLE bool createCustomer(const QString &name, const QString &notes,
                                    const QList<QVariantMap> &contacts);
    Q_INVOKABLE bool updateCustomer(int id, const QString &name, const QString &notes,
                                    const QList<QVariantMap> &contacts);
    Q_INVOKABLE bool deleteCustomer(int id);
    Q_INVOKABLE void sort(int column, int order = 0);

public Q_SLOTS:
    void setPageSize(int size);
    void setFilterName(const QString &text);

Q_SIGNALS:
    void pageSizeChanged();
    void currentPageChanged();
    void totalPagesChanged();
    void filterNameChanged();
    void countsChanged();
    void sortChanged();
    void tasksChanged();
    void lastErrorChanged();

private:
    bool ready() const;
    std::shared_ptr<QSqlQuery> statement(const QString &sql) const;
    bool owned(int id) const;
    // False, with the error, when the count could not be read.
    bool countCustomers(const SearchPlan &search, int *count, QSqlError *error) const;
    qint64 lastCustomerId() const;
    bool soleOwner() const;
    // The contacts of the given customers of the user, each one's in stored order.
    QHash<int, QList<QVariantMap>> loadContacts(const QList<int> &customerIds,
                                                QSqlError *error) const;
    bool replaceContacts(int customerId, const QList<QVariantMap> &contacts, QSqlError *error);
    QString sortExpression() const;
    // Puts the delete up for taking back, with what it took along.
    void offerUndo(std::unique_ptr<DeletedRows> kept);
    // Takes the view state of the user now signed in and forgets what the last one was shown.
    void followUser();
    void setLastError(const QString &text);
    bool fail(const QString &couldNot, const QSqlError &error);
    // The whole write: name, notes and contacts, in the words of `couldNot` when refused.
    bool storable(const QString &name, const QString &notes, const QList<QVariantMap> &contacts,
                  const QString &couldNot);

    // The search plan and count of the filter, read once while neither it nor the file
    // changes: a page change or a sort reads only its rows.
    struct Figures
    {
        SearchPlan search;
        int count = 0;
        qint64 lastId = 0;
    };
    bool figures(Figures *figures, QSqlError *error);

    DbManager *m_db;
    AuthService *m_auth;
    CustomerTableModel *m_model;
    PagedListState m_list;
    TextSearch m_search;
    QString m_filterName;
    MarkedResult<std::pair<int, QString>, Figures> m_figures;
    int m_totalCount = 0;
    QString m_lastError;
    DeleteUndo *m_undo = nullptr;
};
