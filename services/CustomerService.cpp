#include "CustomerService.h"

#include "AuthService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "SearchKeyFill.h"
#include "StatementCache.h"
#include "StoredTime.h"
#include "TextKeys.h"
#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kFilterNameKey = QStringLiteral("FilterName");

static const QString kOwnedSql =
    QStringLiteral("SELECT 1 FROM customers WHERE id = :id AND user_id = :uid");

// The owner condition stands outside the search's condition, so it holds for every
// alternative of it.
static const QString kAndSql = QStringLiteral(" AND ");

// Whether customers of other users share the file (two probes of the owner index).
static const QString kOtherOwnersSql = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM customers WHERE user_id < :uid) "
    "OR EXISTS (SELECT 1 FROM customers WHERE user_id > :uid)");
// The ids run up to it: the size of the table, for the choice of the page's plan.
static const QString kLastIdSql = QStringLiteral("SELECT MAX(id) FROM customers");

static const QString kCountSql =
    QStringLiteral("SELECT COUNT(*) FROM customers WHERE user_id = :uid");
// A search that reads its hits first counts those of the user.
static const QString kCountHitsSql = QStringLiteral(R"(SELECT COUNT(*)
FROM (%1) AS hits
CROSS JOIN customers ON customers.id = hits.hit
WHERE customers.user_id = :uid)");

// The latest contact of a type wins: contact ids grow with every insert. Assembled with a
// search that scans and the default sort:
//
//     SELECT id, name, notes, create_at, (...) AS phone, (...) AS email
//     FROM customers
//     WHERE user_id = :uid AND (customers.name_key LIKE :pattern ESCAPE '\' OR ...)
//     ORDER BY customers.create_at DESC, customers.id DESC
//     LIMIT :lim OFFSET :off
//
// and with a search that reads its hits first, FROM (hits) CROSS JOIN customers.
static const QString kPageSelectSql = QStringLiteral(R"(SELECT id, name, notes, create_at,
    (SELECT value FROM customer_contacts
     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'phone'
     ORDER BY customer_contacts.id DESC LIMIT 1) AS phone,
    (SELECT value FROM customer_contacts
     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'email'
     ORDER BY customer_contacts.id DESC LIMIT 1) AS email)");
static const QString kPageFromSql = QStringLiteral(R"(
FROM customers
WHERE user_id = :uid)");
static const QString kPageFromHitsSql = QStringLiteral(R"(
FROM (%1) AS hits
CROSS JOIN customers ON customers.id = hits.hit
WHERE customers.user_id = :uid)");

// The orders of the sort columns, ids breaking ties. Phone and e-mail order by the key of the
// value the list shows, empty values last in both directions (an index for each direction).
struct SortOrder
{
    QString ascending;
    QString descending;
};
static const SortOrder kSortOrders[] = {
    { QStringLiteral("customers.id ASC"), QStringLiteral("customers.id DESC") },
    { QStringLiteral("customers.name_sort ASC, customers.id ASC"),
      QStringLiteral("customers.name_sort DESC, customers.id DESC") },
    { QStringLiteral("customers.phone_key IS NULL, customers.phone_key ASC, customers.id ASC"),
      QStringLiteral(
          "customers.phone_key IS NOT NULL DESC, customers.phone_key DESC, customers.id DESC") },
    { QStringLiteral("customers.email_key IS NULL, customers.email_key ASC, customers.id ASC"),
      QStringLiteral(
          "customers.email_key IS NOT NULL DESC, customers.email_key DESC, customers.id DESC") },
    { QStringLiteral("customers.create_at ASC, customers.id ASC"),
      QStringLiteral("customers.create_at DESC, customers.id DESC") },
};

static const QString kOrderSql = QStringLiteral("\nORDER BY ");
static const QString kLimitSql = QStringLiteral("\nLIMIT :lim OFFSET :off");

static const QString kContactsSql = QStringLiteral(R"(
        SELECT type, value, label
        FROM customer_contacts
        WHERE customer_id = :customer_id
        ORDER BY id ASC
    )");

static const QString kByIdSql = QStringLiteral(R"(
        SELECT id, name, notes
        FROM customers
        WHERE id = :id
    )");

static const QString kInsertCustomerSql = QStringLiteral(
    "INSERT INTO customers (user_id,name,name_key,name_sort,notes) "
    "VALUES ( :user_id, :name, :name_key, :name_sort, :notes)");

static const QString kUpdateCustomerSql = QStringLiteral(
    "UPDATE customers SET name = :name, name_key = :name_key, name_sort = :name_sort, notes = :notes "
    "WHERE id = :id");

static const QString kDeleteContactsSql =
    QStringLiteral("DELETE FROM customer_contacts WHERE customer_id = :customer_id");

static const QString kInsertContactSql = QStringLiteral(
    "INSERT INTO customer_contacts (customer_id, type, value, value_key, label) "
    "VALUES (:customer_id, :type, :value, :value_key, :label)");

static const QString kDeleteCustomerSql = QStringLiteral("DELETE FROM customers WHERE id = :id");

static const QString kDetachTasksSql =
    QStringLiteral("UPDATE tasks SET customer_id = 0 WHERE customer_id = :customer_id");

// A missing key binds NULL, which the NOT NULL columns refuse; a present one binds its
// text, an empty one included.
QVariant contactField(const QVariantMap &contact, const QString &key)
{
    const auto it = contact.constFind(key);
    if (it == contact.constEnd())
        return QVariant();
    const QString text = it->toString();
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

CustomerService::CustomerService(DbManager *db, AuthService *auth, CustomerTableModel *model,
                                 QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_model(model)
    , m_list(QStringLiteral("customer"), { 10, 4, 1, 5 })
    , m_search(db)
{
    m_filterName = m_list.stored(kFilterNameKey, QString()).toString();
    m_list.setReload([this](int page) { loadPage(page); });
    connect(&m_list, &PagedListState::pageSizeChanged, this, &CustomerService::pageSizeChanged);
    connect(&m_list, &PagedListState::currentPageChanged, this,
            &CustomerService::currentPageChanged);
    connect(&m_list, &PagedListState::totalPagesChanged, this, &CustomerService::totalPagesChanged);
    connect(&m_list, &PagedListState::sortChanged, this, &CustomerService::sortChanged);
}

bool CustomerService::ready() const
{
    return m_db && m_db->isOpen() && m_auth && m_auth->loggedIn();
}

std::shared_ptr<QSqlQuery> CustomerService::statement(const QString &sql) const
{
    return m_db->statements().prepared(sql);
}

bool CustomerService::owned(int id) const
{
    const std::shared_ptr<QSqlQuery> query = statement(kOwnedSql);
    query->bindValue(QStringLiteral(":id"), id);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    const bool found = query->exec() && query->next();
    query->finish();
    return found;
}

bool CustomerService::soleOwner() const
{
    const std::shared_ptr<QSqlQuery> query = statement(kOtherOwnersSql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    const bool others = !query->exec() || !query->next() || query->value(0).toBool();
    query->finish();
    return !others;
}

qint64 CustomerService::lastCustomerId() const
{
    const std::shared_ptr<QSqlQuery> query = statement(kLastIdSql);
    const qint64 id = query->exec() && query->next() ? query->value(0).toLongLong() : 0;
    query->finish();
    return id;
}

int CustomerService::countCustomers(const SearchPlan &search) const
{
    if (!search.indexCountSql.isEmpty() && soleOwner()) {
        const std::shared_ptr<QSqlQuery> query = statement(search.indexCountSql);
        search.bind(*query);
        const int count = query->exec() && query->next() ? query->value(0).toInt() : 0;
        query->finish();
        return count;
    }
    QString sql = kCountSql;
    if (search.form == SearchPlan::Hits)
        sql = kCountHitsSql.arg(search.hitsSql);
    else if (search.form == SearchPlan::Scan)
        sql += kAndSql + search.conditionSql;
    const std::shared_ptr<QSqlQuery> query = statement(sql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    search.bind(*query);
    const int count = query->exec() && query->next() ? query->value(0).toInt() : 0;
    query->finish();
    return count;
}

QString CustomerService::sortExpression() const
{
    const int column = m_list.sortColumn();
    const SortOrder &order = kSortOrders[column >= 0 && column <= 4 ? column : 4];
    return m_list.sortOrder() == 1 ? order.descending : order.ascending;
}

QList<QVariantMap> CustomerService::loadContacts(int customerId) const
{
    QList<QVariantMap> contacts;
    if (!m_db || !m_db->isOpen() || customerId <= 0)
        return contacts;
    const std::shared_ptr<QSqlQuery> query = statement(kContactsSql);
    query->bindValue(QStringLiteral(":customer_id"), customerId);
    if (query->exec()) {
        while (query->next()) {
            contacts.append(QVariantMap{
                { QStringLiteral("type"), query->value(0).toString() },
                { QStringLiteral("value"), query->value(1).toString() },
                { QStringLiteral("label"), query->value(2).toString() },
            });
        }
    }
    query->finish();
    return contacts;
}

bool CustomerService::replaceContacts(int customerId, const QList<QVariantMap> &contacts)
{
    const std::shared_ptr<QSqlQuery> remove = statement(kDeleteContactsSql);
    remove->bindValue(QStringLiteral(":customer_id"), customerId);
    const bool removed = remove->exec();
    remove->finish();
    if (!removed)
        return false;
    if (contacts.isEmpty())
        return true;

    const std::shared_ptr<QSqlQuery> insert = statement(kInsertContactSql);
    for (const QVariantMap &contact : contacts) {
        insert->bindValue(QStringLiteral(":customer_id"), customerId);
        insert->bindValue(QStringLiteral(":type"), contactField(contact, QStringLiteral("type")));
        TextKeys::bindSearchable(*insert, QStringLiteral(":value"),
                                 contactField(contact, QStringLiteral("value")));
        insert->bindValue(QStringLiteral(":label"), contactField(contact, QStringLiteral("label")));
        if (!insert->exec()) {
            insert->finish();
            return false;
        }
    }
    insert->finish();
    return true;
}

void CustomerService::loadPage(int page)
{
    if (!ready())
        return;
    // Rows written without their keys would be missed by the search and the orders.
    SearchKeyFill::heal(*m_db);
    const SearchPlan search = m_search.forCustomers(m_filterName);
    m_totalCount = countCustomers(search);
    Q_EMIT countsChanged();
    m_list.paginate(m_totalCount, page);

    const SearchPlan pageSearch = search.form == SearchPlan::Scan
        ? search.forPage(m_totalCount, lastCustomerId(), m_list.offset() + m_list.pageSize(),
                         QStringLiteral("customers"))
        : search;
    QString sql = kPageSelectSql;
    if (pageSearch.form == SearchPlan::Hits)
        sql += kPageFromHitsSql.arg(pageSearch.hitsSql);
    else
        sql += kPageFromSql;
    if (pageSearch.form == SearchPlan::Scan)
        sql += kAndSql + pageSearch.conditionSql;
    sql += kOrderSql + sortExpression() + kLimitSql;

    QList<CustomerRow> rows;
    const std::shared_ptr<QSqlQuery> query = statement(sql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    pageSearch.bind(*query);
    query->bindValue(QStringLiteral(":lim"), m_list.pageSize());
    query->bindValue(QStringLiteral(":off"), m_list.offset());
    if (query->exec()) {
        while (query->next()) {
            CustomerRow row;
            row.id = query->value(0).toInt();
            row.name = query->value(1).toString();
            row.notes = query->value(2).toString();
            row.createAt = StoredTime::toLocal(query->value(3));
            row.phone = query->value(4).toString();
            row.email = query->value(5).toString();
            row.contacts = loadContacts(row.id);
            rows.append(std::move(row));
        }
    }
    query->finish();
    if (m_model)
        m_model->setRows(std::move(rows));
}

QVariantMap CustomerService::customerById(int id) const
{
    if (!ready() || id <= 0 || !owned(id))
        return {};
    const std::shared_ptr<QSqlQuery> query = statement(kByIdSql);
    query->bindValue(QStringLiteral(":id"), id);
    if (!query->exec() || !query->next()) {
        query->finish();
        return {};
    }
    QVariantMap customer{
        { QStringLiteral("id"), query->value(0).toInt() },
        { QStringLiteral("name"), query->value(1).toString() },
        { QStringLiteral("notes"), query->value(2).toString() },
    };
    query->finish();
    customer.insert(QStringLiteral("contacts"), QVariant::fromValue(loadContacts(id)));
    return customer;
}

bool CustomerService::createCustomer(const QString &name, const QString &notes,
                                     const QList<QVariantMap> &contacts)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    {
        WriteTransaction transaction(m_db->database());
        if (!transaction.isOpen())
            return false;
        const std::shared_ptr<QSqlQuery> insert = statement(kInsertCustomerSql);
        insert->bindValue(QStringLiteral(":user_id"), m_auth->userId());
        TextKeys::bindSortable(*insert, QStringLiteral(":name"), trimmedName);
        insert->bindValue(QStringLiteral(":notes"), notes.trimmed());
        const bool inserted = insert->exec();
        const int id = insert->lastInsertId().toInt();
        insert->finish();
        if (!inserted || !replaceContacts(id, contacts) || !transaction.commit())
            return false;
    }
    loadPage(m_list.currentPage());
    return true;
}

bool CustomerService::updateCustomer(int id, const QString &name, const QString &notes,
                                     const QList<QVariantMap> &contacts)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || !owned(id))
        return false;
    {
        WriteTransaction transaction(m_db->database());
        if (!transaction.isOpen())
            return false;
        const std::shared_ptr<QSqlQuery> update = statement(kUpdateCustomerSql);
        TextKeys::bindSortable(*update, QStringLiteral(":name"), trimmedName);
        update->bindValue(QStringLiteral(":notes"), notes.trimmed());
        update->bindValue(QStringLiteral(":id"), id);
        const bool updated = update->exec();
        update->finish();
        if (!updated || !replaceContacts(id, contacts) || !transaction.commit())
            return false;
    }
    loadPage(m_list.currentPage());
    return true;
}

bool CustomerService::deleteCustomer(int id)
{
    if (!ready() || id <= 0 || !owned(id))
        return false;
    {
        WriteTransaction transaction(m_db->database());
        if (!transaction.isOpen())
            return false;
        const auto run = [this, id](const QString &sql, const QString &placeholder) {
            const std::shared_ptr<QSqlQuery> query = statement(sql);
            query->bindValue(placeholder, id);
            const bool done = query->exec();
            query->finish();
            return done;
        };
        const QString customerId = QStringLiteral(":customer_id");
        if (!run(kDeleteCustomerSql, QStringLiteral(":id")) || !run(kDeleteContactsSql, customerId)
            || !run(kDetachTasksSql, customerId) || !transaction.commit())
            return false;
    }
    Q_EMIT tasksChanged();
    loadPage(m_list.currentPage());
    return true;
}

void CustomerService::sort(int column, int order)
{
    m_list.sort(column, order);
}

void CustomerService::setPageSize(int size)
{
    m_list.setPageSize(size);
}

void CustomerService::setFilterName(const QString &text)
{
    m_list.setFilter(m_filterName, text.trimmed(), kFilterNameKey,
                     [this] { Q_EMIT filterNameChanged(); });
}
