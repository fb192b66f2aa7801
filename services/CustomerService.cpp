#include "CustomerService.h"

#include "AuthService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "SettingsService.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>

namespace {

const QString kPageSizeKey = QStringLiteral("customerPageSize");
const QString kSortColumnKey = QStringLiteral("customerSortColumn");
const QString kSortOrderKey = QStringLiteral("customerSortOrder");
const QString kFilterNameKey = QStringLiteral("customerFilterName");

static const QString kOwnedSql =
    QStringLiteral("SELECT 1 FROM customers WHERE id = :id AND user_id = :uid");

// The owner condition stands outside the parentheses, so it holds for every alternative.
// The contact test is one uncorrelated list, built in a single pass over the contacts, not a
// lookup per customer: several times faster on large tables.
static const QString kFilterSql = QStringLiteral(
    " AND (name LIKE :name\n"
    "     OR CAST(id AS TEXT) LIKE :name\n"
    "     OR id IN (SELECT customer_id FROM customer_contacts WHERE value LIKE :name))");

static const QString kCountSql =
    QStringLiteral("SELECT COUNT(*) FROM customers WHERE user_id = :uid");

// The latest contact of a type wins: contact ids grow with every insert.
static const QString kPageSql = QStringLiteral(
    "SELECT id, name, notes, create_at,\n"
    "    (SELECT value FROM customer_contacts\n"
    "     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'phone'\n"
    "     ORDER BY customer_contacts.id DESC LIMIT 1) AS phone,\n"
    "    (SELECT value FROM customer_contacts\n"
    "     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'email'\n"
    "     ORDER BY customer_contacts.id DESC LIMIT 1) AS email\n"
    "FROM customers\n"
    "WHERE user_id = :uid");

static const QString kOrderSql = QStringLiteral("\nORDER BY ");
static const QString kAscSql = QStringLiteral(" ASC");
static const QString kDescSql = QStringLiteral(" DESC");
static const QString kLimitSql = QStringLiteral("\nLIMIT :lim OFFSET :off");

static const QString kContactsSql = QStringLiteral(
    "\n        SELECT type, value, label\n        FROM customer_contacts\n"
    "        WHERE customer_id = :customer_id\n        ORDER BY id ASC\n    ");

static const QString kByIdSql = QStringLiteral(
    "\n        SELECT id, name, notes\n        FROM customers\n        WHERE id = :id\n    ");

static const QString kInsertCustomerSql = QStringLiteral(
    "INSERT INTO customers (user_id,name,notes) VALUES ( :user_id, :name, :notes)");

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

// Stored times are SQLite's UTC text; the list shows them in local time.
QDateTime readUtc(const QVariant &value)
{
    const QString text = value.toString();
    QDate date;
    QTime time;
    if (text.size() == 19 && text.at(10) == QLatin1Char(' ')) {
        // SQLite's own form, which the column default writes: read without the costly detour
        // through a local date-time that the general parser takes for a text without zone.
        date = QDate::fromString(text.left(10), Qt::ISODate);
        time = QTime::fromString(text.mid(11), Qt::ISODate);
    } else {
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
        date = parsed.date();
        time = parsed.time();
    }
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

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

// One customer write lands whole or not at all: whatever has not been committed when the
// guard goes out of scope is rolled back.
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_open(m_db.transaction())
    {
    }
    ~WriteTransaction()
    {
        if (m_open)
            m_db.rollback();
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open || !m_db.commit())
            return false;
        m_open = false;
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_open;
};

} // namespace

CustomerService::CustomerService(DbManager *db, AuthService *auth, CustomerTableModel *model,
                                 QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_model(model)
    , m_settings(QString::fromLatin1(SettingsService::Organization),
                 QString::fromLatin1(SettingsService::Application))
{
    m_pageSize = std::max(1, m_settings.value(kPageSizeKey, m_pageSize).toInt());

    bool ok = false;
    const int column = m_settings.value(kSortColumnKey, m_sortColumn).toInt(&ok);
    if (ok && column >= 0 && column <= 4)
        m_sortColumn = column;

    m_sortOrder = m_settings.value(kSortOrderKey, m_sortOrder).toInt() != 0 ? 1 : 0;
    m_filterName = m_settings.value(kFilterNameKey, m_filterName).toString();
}

bool CustomerService::ready() const
{
    return m_db && m_db->database().isOpen() && m_auth && m_auth->loggedIn();
}

bool CustomerService::owned(const QSqlDatabase &db, int id) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kOwnedSql);
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    return query.exec() && query.next();
}

int CustomerService::countCustomers(const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(m_filterName.isEmpty() ? kCountSql : kCountSql + kFilterSql);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    if (!m_filterName.isEmpty())
        query.bindValue(QStringLiteral(":name"), QString(QLatin1Char('%') + m_filterName + QLatin1Char('%')));
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

QString CustomerService::sortExpression() const
{
    switch (m_sortColumn) {
    case 0:
        return QStringLiteral("id");
    case 1:
        return QStringLiteral("name");
    default:
        // Phone and email have no order of their own and fall back to creation time.
        return QStringLiteral("create_at");
    }
}

QList<QVariantMap> CustomerService::loadContacts(int customerId) const
{
    if (!m_db || !m_db->database().isOpen() || customerId <= 0)
        return {};
    QSqlQuery query(m_db->database());
    query.setForwardOnly(true);
    if (!query.prepare(kContactsSql))
        return {};
    return loadContacts(query, customerId);
}

// Runs the prepared contacts statement again for another customer.
QList<QVariantMap> CustomerService::loadContacts(QSqlQuery &query, int customerId) const
{
    QList<QVariantMap> contacts;
    if (customerId <= 0)
        return contacts;
    query.bindValue(QStringLiteral(":customer_id"), customerId);
    if (!query.exec())
        return contacts;
    while (query.next()) {
        contacts.append(QVariantMap{
            { QStringLiteral("type"), query.value(0).toString() },
            { QStringLiteral("value"), query.value(1).toString() },
            { QStringLiteral("label"), query.value(2).toString() },
        });
    }
    query.finish();
    return contacts;
}

bool CustomerService::replaceContacts(const QSqlDatabase &db, int customerId,
                                      const QList<QVariantMap> &contacts)
{
    QSqlQuery remove(db);
    remove.prepare(kDeleteContactsSql);
    remove.bindValue(QStringLiteral(":customer_id"), customerId);
    if (!remove.exec())
        return false;
    if (contacts.isEmpty())
        return true;

    QSqlQuery insert(db);
    if (!insert.prepare(kInsertContactSql))
        return false;
    for (const QVariantMap &contact : contacts) {
        insert.bindValue(QStringLiteral(":customer_id"), customerId);
        insert.bindValue(QStringLiteral(":type"), contactField(contact, QStringLiteral("type")));
        insert.bindValue(QStringLiteral(":value"), contactField(contact, QStringLiteral("value")));
        insert.bindValue(QStringLiteral(":label"), contactField(contact, QStringLiteral("label")));
        if (!insert.exec())
            return false;
    }
    return true;
}

void CustomerService::loadPage(int page)
{
    if (!ready())
        return;
    const QSqlDatabase db = m_db->database();

    m_totalCount = countCustomers(db);
    Q_EMIT countsChanged();

    // 64-bit, so that a huge page size cannot overflow the page arithmetic.
    const qint64 size = m_pageSize;
    m_totalPages = int(std::max<qint64>(1, (m_totalCount + size - 1) / size));
    Q_EMIT totalPagesChanged();

    const int target = std::max(1, std::min(page, m_totalPages));
    if (target != m_currentPage) {
        m_currentPage = target;
        Q_EMIT currentPageChanged();
    }

    QString sql = kPageSql;
    if (!m_filterName.isEmpty())
        sql += kFilterSql;
    sql += kOrderSql + sortExpression() + (m_sortOrder == 1 ? kDescSql : kAscSql) + kLimitSql;

    QList<CustomerRow> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        query.bindValue(QStringLiteral(":uid"), m_auth->userId());
        if (!m_filterName.isEmpty())
            query.bindValue(QStringLiteral(":name"), QString(QLatin1Char('%') + m_filterName + QLatin1Char('%')));
        query.bindValue(QStringLiteral(":lim"), m_pageSize);
        query.bindValue(QStringLiteral(":off"), (qint64(m_currentPage) - 1) * size);
        if (query.exec()) {
            QSqlQuery contacts(db);
            contacts.setForwardOnly(true);
            const bool contactsReady = contacts.prepare(kContactsSql);
            while (query.next()) {
                CustomerRow row;
                row.id = query.value(0).toInt();
                row.name = query.value(1).toString();
                row.notes = query.value(2).toString();
                row.createAt = readUtc(query.value(3));
                row.phone = query.value(4).toString();
                row.email = query.value(5).toString();
                if (contactsReady)
                    row.contacts = loadContacts(contacts, row.id);
                rows.append(std::move(row));
            }
        }
    }
    if (m_model)
        m_model->setRows(std::move(rows));
}

QVariantMap CustomerService::customerById(int id) const
{
    if (!ready() || id <= 0)
        return {};
    const QSqlDatabase db = m_db->database();
    if (!owned(db, id))
        return {};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kByIdSql);
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next())
        return {};
    return QVariantMap{
        { QStringLiteral("id"), query.value(0).toInt() },
        { QStringLiteral("name"), query.value(1).toString() },
        { QStringLiteral("notes"), query.value(2).toString() },
        { QStringLiteral("contacts"), QVariant::fromValue(loadContacts(id)) },
    };
}

bool CustomerService::createCustomer(const QString &name, const QString &notes,
                                     const QList<QVariantMap> &contacts)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    const QSqlDatabase db = m_db->database();
    {
        WriteTransaction transaction(db);
        if (!transaction.isOpen())
            return false;
        QSqlQuery insert(db);
        insert.prepare(kInsertCustomerSql);
        insert.bindValue(QStringLiteral(":user_id"), m_auth->userId());
        insert.bindValue(QStringLiteral(":name"), trimmedName);
        insert.bindValue(QStringLiteral(":notes"), notes.trimmed());
        if (!insert.exec())
            return false;
        const int id = insert.lastInsertId().toInt();
        insert.finish();
        if (!replaceContacts(db, id, contacts) || !transaction.commit())
            return false;
    }
    loadPage(m_currentPage);
    return true;
}

bool CustomerService::updateCustomer(int id, const QString &name, const QString &notes,
                                     const QList<QVariantMap> &contacts)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    const QSqlDatabase db = m_db->database();
    if (!owned(db, id))
        return false;
    {
        WriteTransaction transaction(db);
        if (!transaction.isOpen())
            return false;
        QSqlQuery update(db);
        update.prepare(kUpdateCustomerSql);
        update.bindValue(QStringLiteral(":name"), trimmedName);
        update.bindValue(QStringLiteral(":notes"), notes.trimmed());
        update.bindValue(QStringLiteral(":id"), id);
        if (!update.exec())
            return false;
        if (!replaceContacts(db, id, contacts) || !transaction.commit())
            return false;
    }
    loadPage(m_currentPage);
    return true;
}

bool CustomerService::deleteCustomer(int id)
{
    if (!ready() || id <= 0)
        return false;
    const QSqlDatabase db = m_db->database();
    if (!owned(db, id))
        return false;
    {
        WriteTransaction transaction(db);
        if (!transaction.isOpen())
            return false;
        QSqlQuery query(db);
        query.prepare(kDeleteCustomerSql);
        query.bindValue(QStringLiteral(":id"), id);
        if (!query.exec())
            return false;
        query.prepare(kDeleteContactsSql);
        query.bindValue(QStringLiteral(":customer_id"), id);
        if (!query.exec())
            return false;
        query.prepare(kDetachTasksSql);
        query.bindValue(QStringLiteral(":customer_id"), id);
        if (!query.exec())
            return false;
        query.finish();
        if (!transaction.commit())
            return false;
    }
    Q_EMIT tasksChanged();
    loadPage(m_currentPage);
    return true;
}

void CustomerService::sort(int column, int order)
{
    if (column < 0 || column > 4)
        return;
    const int direction = order == 1 ? 1 : 0;
    const bool changed = column != m_sortColumn || direction != m_sortOrder;
    m_sortColumn = column;
    m_sortOrder = direction;
    m_settings.setValue(kSortColumnKey, column);
    m_settings.setValue(kSortOrderKey, direction);
    if (changed)
        Q_EMIT sortChanged();
    loadPage(m_currentPage);
}

void CustomerService::setPageSize(int size)
{
    const int value = std::max(1, size);
    if (value == m_pageSize)
        return;
    m_pageSize = value;
    m_settings.setValue(kPageSizeKey, value);
    Q_EMIT pageSizeChanged();
}

void CustomerService::setFilterName(const QString &text)
{
    const QString value = text.trimmed();
    if (value == m_filterName)
        return;
    m_filterName = value;
    m_settings.setValue(kFilterNameKey, value);
    Q_EMIT filterNameChanged();
    loadPage(1);
}
