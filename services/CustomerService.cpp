#include "CustomerService.h"

#include "AuthService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "StatementCache.h"
#include "StoredTime.h"
#include "WriteTransaction.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kFilterNameKey = QStringLiteral("FilterName");

static const QString kOwnedSql =
    QStringLiteral("SELECT 1 FROM customers WHERE id = :id AND user_id = :uid");

// The owner condition stands outside the parentheses, so it holds for every alternative.
// The contact test is one uncorrelated list, built in a single pass over the contacts, not a
// lookup per customer: several times faster on large tables.
static const QString kFilterSql = QStringLiteral(R"( AND (name LIKE :name
     OR CAST(id AS TEXT) LIKE :name
     OR id IN (SELECT customer_id FROM customer_contacts WHERE value LIKE :name)))");

static const QString kCountSql =
    QStringLiteral("SELECT COUNT(*) FROM customers WHERE user_id = :uid");

// The latest contact of a type wins: contact ids grow with every insert. Assembled with a
// filter and the default sort:
//
//     SELECT id, name, notes, create_at, (...) AS phone, (...) AS email
//     FROM customers
//     WHERE user_id = :uid AND (name LIKE :name OR ...)
//     ORDER BY create_at DESC
//     LIMIT :lim OFFSET :off
static const QString kPageSql = QStringLiteral(R"(SELECT id, name, notes, create_at,
    (SELECT value FROM customer_contacts
     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'phone'
     ORDER BY customer_contacts.id DESC LIMIT 1) AS phone,
    (SELECT value FROM customer_contacts
     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'email'
     ORDER BY customer_contacts.id DESC LIMIT 1) AS email
FROM customers
WHERE user_id = :uid)");

static const QString kOrderSql = QStringLiteral("\nORDER BY ");
static const QString kAscSql = QStringLiteral(" ASC");
static const QString kDescSql = QStringLiteral(" DESC");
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

static const QString kInsertCustomerSql =
    QStringLiteral("INSERT INTO customers (user_id,name,notes) VALUES ( :user_id, :name, :notes)");

static const QString kUpdateCustomerSql =
    QStringLiteral("UPDATE customers SET name = :name, notes = :notes WHERE id = :id");

static const QString kDeleteContactsSql =
    QStringLiteral("DELETE FROM customer_contacts WHERE customer_id = :customer_id");

static const QString kInsertContactSql = QStringLiteral(
    "INSERT INTO customer_contacts (customer_id, type, value, label) "
    "VALUES (:customer_id, :type, :value, :label)");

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

int CustomerService::countCustomers() const
{
    const std::shared_ptr<QSqlQuery> query =
        statement(m_filterName.isEmpty() ? kCountSql : kCountSql + kFilterSql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    if (!m_filterName.isEmpty())
        query->bindValue(QStringLiteral(":name"),
                         QString(QLatin1Char('%') + m_filterName + QLatin1Char('%')));
    const int count = query->exec() && query->next() ? query->value(0).toInt() : 0;
    query->finish();
    return count;
}

QString CustomerService::sortExpression() const
{
    switch (m_list.sortColumn()) {
    case 0: return QStringLiteral("id");
    case 1: return QStringLiteral("name");
    default:
        // Phone and email have no order of their own and fall back to creation time.
        return QStringLiteral("create_at");
    }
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
        insert->bindValue(QStringLiteral(":value"), contactField(contact, QStringLiteral("value")));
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
    m_totalCount = countCustomers();
    Q_EMIT countsChanged();
    m_list.paginate(m_totalCount, page);

    QString sql = kPageSql;
    if (!m_filterName.isEmpty())
        sql += kFilterSql;
    sql += kOrderSql + sortExpression() + (m_list.sortOrder() == 1 ? kDescSql : kAscSql)
        + kLimitSql;

    QList<CustomerRow> rows;
    const std::shared_ptr<QSqlQuery> query = statement(sql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    if (!m_filterName.isEmpty())
        query->bindValue(QStringLiteral(":name"),
                         QString(QLatin1Char('%') + m_filterName + QLatin1Char('%')));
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
        insert->bindValue(QStringLiteral(":name"), trimmedName);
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
        update->bindValue(QStringLiteral(":name"), trimmedName);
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
