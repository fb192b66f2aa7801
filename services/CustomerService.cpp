/*
 * Reads and writes the signed-in user's customers and contacts, and fills the table model one page
 * at a time. loadPage() builds its SQL from the search plan, the sort order and the page's place,
 * and changes what is shown only once every read has succeeded. Creating, updating and deleting
 * each run in one write transaction and then reload the current page; a delete can also keep the
 * rows for an undo. The page, sort and stored filter live in m_list, which switches with the user.
 * The private helpers expect ready() to have been checked.
 */
#include "CustomerService.h"

#include "AuthService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "DeleteUndo.h"
#include "DeletedRows.h"
#include "InputText.h"
#include "Logging.h"
#include "SearchKeyFill.h"
#include "StatementCache.h"
#include "StorageFault.h"
#include "StoredTime.h"
#include "TextKeys.h"
#include "WriteTransaction.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The name the filter is kept under: setFilterName() passes it for storing and followUser() reads
// it back.
const QString kFilterNameKey = QStringLiteral("FilterName");

// Asked before kByIdSql and its contacts, because kByIdSql has no owner condition of its own.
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
// Ends inside the WHERE clause, so that a scanning search can be added with kAndSql.
static const QString kPageFromSql = QStringLiteral(R"(
FROM customers
WHERE user_id = :uid)");
// %1 takes the plan's own SELECT, which must name its id column hit. SQLite keeps the order of a
// CROSS JOIN, so the hits are read first and customers are looked up by id.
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
// The position is the column number of the list: 0 id, 1 name, 2 phone, 3 e-mail, 4 creation time.
// sortExpression() checks the range 0 to 4, so a new column needs both places changed.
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

// The contacts of a whole page in one statement (:ids is a JSON array of customer ids), the
// owner checked here too, since contacts carry no user of their own.
static const QString kContactsSql = QStringLiteral(R"(
        SELECT customers.id, customer_contacts.type, customer_contacts.value,
            customer_contacts.label
        FROM json_each(:ids) AS wanted
        CROSS JOIN customers ON customers.id = wanted.value
        CROSS JOIN customer_contacts ON customer_contacts.customer_id = customers.id
        WHERE customers.user_id = :uid
        ORDER BY customer_contacts.customer_id, customer_contacts.id
    )");

// Takes any user's customer; the caller has to check owned() first.
static const QString kByIdSql = QStringLiteral(R"(
        SELECT id, name, notes
        FROM customers
        WHERE id = :id
    )");

// The key columns are written in the same statement as the name, since the search and the sort by
// name read them and not the name.
static const QString kInsertCustomerSql = QStringLiteral(
    "INSERT INTO customers (user_id,name,name_key,name_sort,notes) "
    "VALUES ( :user_id, :name, :name_key, :name_sort, :notes)");

// With the owner in the condition, another user's customer matches no row, and updateCustomer()
// sees 0 rows affected instead of an error.
static const QString kUpdateCustomerSql = QStringLiteral(
    "UPDATE customers SET name = :name, name_key = :name_key, name_sort = :name_sort, notes = :notes "
    "WHERE id = :id AND user_id = :uid");

// Contacts carry no user, so nothing here checks the owner. It may run only after a statement on
// customers has matched the id for this user, or for a customer just inserted.
static const QString kDeleteContactsSql =
    QStringLiteral("DELETE FROM customer_contacts WHERE customer_id = :customer_id");

static const QString kInsertContactSql = QStringLiteral(
    "INSERT INTO customer_contacts (customer_id, type, value, value_key, label) "
    "VALUES (:customer_id, :type, :value, :value_key, :label)");

static const QString kDeleteCustomerSql =
    QStringLiteral("DELETE FROM customers WHERE id = :id AND user_id = :uid");

// Only the owner's tasks: another user's task that names the id is not this customer's.
static const QString kDetachTasksSql = QStringLiteral(
    "UPDATE tasks SET customer_id = 0 WHERE customer_id = :customer_id AND user_id = :uid");

// What a delete keeps for an undo, all by the customer's id.
static const QString kOfCustomer = QStringLiteral("customer_id = :customer_id");
// The customers table calls the column id, but the placeholder is the same as in kOfCustomer, so
// one set of binds serves both.
static const QString kTheCustomer = QStringLiteral("id = :customer_id");
// Only the owner's tasks were unlinked.
static const QString kOwnTasksOfCustomer =
    QStringLiteral("customer_id = :customer_id AND user_id = :uid");
// The links come back to the tasks still without a customer; one given another customer
// since keeps it.
static const QStringList kRelinkTasks = { QStringLiteral(R"(
        UPDATE main.tasks
        SET customer_id = (SELECT kept.customer_id FROM {copy} AS kept WHERE kept.id = tasks.id)
        WHERE id IN (SELECT id FROM {copy}) AND (customer_id IS NULL OR customer_id = 0))") };

// A missing key binds NULL, which the NOT NULL columns refuse; a present one binds its
// text, an empty one included.
QVariant contactField(const QVariantMap &contact, const QString &key)
{
    const auto it = contact.constFind(key);
    if (it == contact.constEnd())
        return QVariant();
    const QString text = it->toString();
    // A null QString would be bound as NULL and refused by a NOT NULL column, so it is exchanged
    // for an empty one that is not null.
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
    // The list state decides when a page has to be read again and calls back here with its number.
    m_list.setReload([this](int page) { loadPage(page); });
    connect(&m_list, &PagedListState::pageSizeChanged, this, &CustomerService::pageSizeChanged);
    connect(&m_list, &PagedListState::currentPageChanged, this,
            &CustomerService::currentPageChanged);
    connect(&m_list, &PagedListState::totalPagesChanged, this, &CustomerService::totalPagesChanged);
    connect(&m_list, &PagedListState::sortChanged, this, &CustomerService::sortChanged);
    // Built before anyone signs in: each sign-in and sign-out brings its own view state.
    if (m_auth)
        connect(m_auth, &AuthService::userIdChanged, this, &CustomerService::followUser);
    // Called once directly too, because a user already signed in sends no signal.
    followUser();
}

// Guards the public methods: the helpers below use m_db and m_auth without testing them for null.
bool CustomerService::ready() const
{
    return m_db && m_db->isOpen() && m_auth && m_auth->loggedIn();
}

// The prepared query is shared through the cache, so callers copy out what they need and call
// finish(), which frees the statement's cursor. lastError() has to be read before that, since
// finish() clears it.
std::shared_ptr<QSqlQuery> CustomerService::statement(const QString &sql) const
{
    return m_db->statements().prepared(sql);
}

void CustomerService::followUser()
{
    // -1 stands for nobody signed in.
    const int user = m_auth && m_auth->loggedIn() ? m_auth->userId() : -1;
    if (user == m_list.user())
        return;
    // The page and the picker's results are the last user's: nothing of them stays.
    if (m_model && m_model->rowCountQml() > 0)
        m_model->setRows({});
    if (m_totalCount != 0) {
        m_totalCount = 0;
        Q_EMIT countsChanged();
    }
    setLastError(QString());
    // Has to come before stored(): the filter is read for the user set here.
    m_list.setUser(user);
    const QString filter = m_list.stored(kFilterNameKey, QString()).toString();
    if (filter != m_filterName) {
        m_filterName = filter;
        Q_EMIT filterNameChanged();
    }
}

void CustomerService::setLastError(const QString &text)
{
    if (text == m_lastError)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

// Gives back false so that a caller can write "return fail(...)". The database's own text goes to
// the log as well, while the settled message becomes lastError.
bool CustomerService::fail(const QString &couldNot, const QSqlError &error)
{
    const QString text = StorageFault::message(couldNot, error);
    qCWarning(lcCustomers).noquote() << text << error.text();
    setLastError(text);
    return false;
}

bool CustomerService::storable(const QString &name, const QString &notes,
                               const QList<QVariantMap> &contacts, const QString &couldNot)
{
    // Gathers the name, the notes and every value of every contact, labels and types included, so
    // that one unfit text refuses the whole save before a transaction is opened.
    QStringList texts{ name, notes };
    for (const QVariantMap &contact : contacts) {
        for (auto it = contact.constBegin(); it != contact.constEnd(); ++it)
            texts << it.value().toString();
    }
    if (InputText::storable(texts))
        return true;
    setLastError(InputText::refusedMessage(couldNot));
    return false;
}

bool CustomerService::owned(int id) const
{
    const std::shared_ptr<QSqlQuery> query = statement(kOwnedSql);
    query->bindValue(QStringLiteral(":id"), id);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    // A query that fails counts as not owned, so an error refuses access and never grants it.
    const bool found = query->exec() && query->next();
    query->finish();
    return found;
}

bool CustomerService::soleOwner() const
{
    const std::shared_ptr<QSqlQuery> query = statement(kOtherOwnersSql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    // A failed query counts as "others exist": the caller then uses a count limited to the user,
    // which is right in either case.
    const bool others = !query->exec() || !query->next() || query->value(0).toBool();
    query->finish();
    return !others;
}

qint64 CustomerService::lastCustomerId() const
{
    const std::shared_ptr<QSqlQuery> query = statement(kLastIdSql);
    // MAX() over an empty table still gives one row, holding NULL, which reads as 0. A failure
    // gives 0 too.
    const qint64 id = query->exec() && query->next() ? query->value(0).toLongLong() : 0;
    query->finish();
    return id;
}

bool CustomerService::countCustomers(const SearchPlan &search, int *count, QSqlError *error) const
{
    QString sql = kCountSql;
    // The plan's index count is taken only while no other user has customers in the file.
    // Otherwise the choice falls to counting the hits that belong to the user, adding the
    // condition to the plain count, or, without a search, the plain count alone.
    if (!search.indexCountSql.isEmpty() && soleOwner())
        sql = search.indexCountSql;
    else if (search.form == SearchPlan::Hits)
        sql = kCountHitsSql.arg(search.hitsSql);
    else if (search.form == SearchPlan::Scan)
        sql += kAndSql + search.conditionSql;
    const std::shared_ptr<QSqlQuery> query = statement(sql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    search.bind(*query);
    // COUNT always yields a row, so a missing one means a failure. The error is copied out before
    // finish() clears it.
    const bool read = query->exec() && query->next();
    *count = read ? query->value(0).toInt() : 0;
    *error = query->lastError();
    query->finish();
    return read;
}

QString CustomerService::sortExpression() const
{
    const int column = m_list.sortColumn();
    // An unknown column falls back to creation time: column 7 sorts as column 4. Only these fixed
    // texts enter the SQL, never a value from the interface.
    const SortOrder &order = kSortOrders[column >= 0 && column <= 4 ? column : 4];
    return m_list.sortOrder() == 1 ? order.descending : order.ascending;
}

QHash<int, QList<QVariantMap>> CustomerService::loadContacts(const QList<int> &customerIds,
                                                             QSqlError *error) const
{
    QHash<int, QList<QVariantMap>> contacts;
    *error = QSqlError();
    // Without ids there is nothing to ask; the error was reset just above, so an empty page counts
    // as read.
    if (customerIds.isEmpty())
        return contacts;
    // The ids 3 and 8 become "[3,8]". Bound as a single value, a page of any length uses the same
    // SQL text and so the same prepared statement. They are integers, so nothing needs escaping.
    QString ids = QStringLiteral("[");
    for (qsizetype i = 0; i < customerIds.size(); ++i) {
        if (i)
            ids += QLatin1Char(',');
        ids += QString::number(customerIds.at(i));
    }
    ids += QLatin1Char(']');
    const std::shared_ptr<QSqlQuery> query = statement(kContactsSql);
    query->bindValue(QStringLiteral(":ids"), ids);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    // A failure partway leaves the contacts read so far in the result, so callers must look at the
    // error before using it.
    if (query->exec()) {
        while (query->next()) {
            contacts[query->value(0).toInt()].append(QVariantMap{
                { QStringLiteral("type"), query->value(1).toString() },
                { QStringLiteral("value"), query->value(2).toString() },
                { QStringLiteral("label"), query->value(3).toString() },
            });
        }
    }
    *error = query->lastError();
    query->finish();
    return contacts;
}

// Deletes the customer's contacts and inserts the given ones in their order. It must run inside
// the caller's transaction: on its own, a failed insert would leave the customer without the old
// contacts. The new ids rise with the list, so the last phone given is the one the page shows.
bool CustomerService::replaceContacts(int customerId, const QList<QVariantMap> &contacts,
                                      QSqlError *error)
{
    const std::shared_ptr<QSqlQuery> remove = statement(kDeleteContactsSql);
    remove->bindValue(QStringLiteral(":customer_id"), customerId);
    const bool removed = remove->exec();
    *error = remove->lastError();
    remove->finish();
    if (!removed)
        return false;
    // An empty list is a valid save and means no contacts at all.
    if (contacts.isEmpty())
        return true;

    const std::shared_ptr<QSqlQuery> insert = statement(kInsertContactSql);
    for (const QVariantMap &contact : contacts) {
        insert->bindValue(QStringLiteral(":customer_id"), customerId);
        insert->bindValue(QStringLiteral(":type"), contactField(contact, QStringLiteral("type")));
        TextKeys::bindSearchable(*insert, QStringLiteral(":value"),
                                 contactField(contact, QStringLiteral("value")));
        insert->bindValue(QStringLiteral(":label"), contactField(contact, QStringLiteral("label")));
        // One refused contact, such as one without a type, fails the whole replacement; the caller
        // then leaves without a commit.
        if (!insert->exec()) {
            *error = insert->lastError();
            insert->finish();
            return false;
        }
    }
    insert->finish();
    return true;
}

// Gives the search plan and the number of hits for the current user and filter, from the kept
// result while the database is unchanged. Turning pages or changing the sort therefore does not
// count again.
bool CustomerService::figures(Figures *figures, QSqlError *error)
{
    // Taken before the reads: a write that lands during them makes the kept figures look old the
    // next time, not current.
    const DbManager::ChangeMark mark = m_db->changeMark();
    std::pair<int, QString> key(m_auth->userId(), m_filterName);
    if (const Figures *kept = m_figures.find(key, mark)) {
        *figures = *kept;
        return true;
    }
    // Dropped before the new reads, so a failed count leaves nothing outdated behind.
    m_figures.forget();
    Figures read;
    read.search = m_search.forCustomers(m_filterName);
    if (!countCustomers(read.search, &read.count, error))
        return false;
    // Only forPage() uses the last id, and it is asked only for a scanning search, so other plans
    // skip the query.
    if (read.search.form == SearchPlan::Scan)
        read.lastId = lastCustomerId();
    *figures = read;
    // The result was copied to the caller above because it is moved away here.
    m_figures.keep(std::move(key), mark, std::move(read));
    return true;
}

void CustomerService::loadPage(int page)
{
    if (!ready())
        return;
    // Everything is read before anything shown changes: a read that fails keeps the rows and
    // the count shown before and says why.
    const QString couldNot = tr("Could not read the customers");
    // Rows written without their keys would be missed by the search and the orders.
    QSqlError error;
    if (!SearchKeyFill::heal(*m_db, &error)) {
        fail(couldNot, error);
        return;
    }
    Figures figured;
    if (!figures(&figured, &error)) {
        fail(couldNot, error);
        return;
    }
    const SearchPlan &search = figured.search;
    const int count = figured.count;

    const qint64 offset = m_list.offsetFor(count, page);
    // Only a scanning search is weighed again for the page. forPage() is told the number of hits,
    // the last id and how many sorted rows the page reaches: an offset of 20 with a page size of
    // 10 gives 30. The count stays the one already read.
    const SearchPlan pageSearch = search.form == SearchPlan::Scan
        ? search.forPage(count, figured.lastId, offset + m_list.pageSize(),
                         QStringLiteral("customers"))
        : search;
    QString sql = kPageSelectSql;
    if (pageSearch.form == SearchPlan::Hits)
        sql += kPageFromHitsSql.arg(pageSearch.hitsSql);
    else
        sql += kPageFromSql;
    if (pageSearch.form == SearchPlan::Scan)
        sql += kAndSql + pageSearch.conditionSql;
    // The order always ends in the id, so rows with equal keys cannot change places between pages
    // or show up on two of them.
    sql += kOrderSql + sortExpression() + kLimitSql;

    QList<CustomerRow> rows;
    const std::shared_ptr<QSqlQuery> query = statement(sql);
    query->bindValue(QStringLiteral(":uid"), m_auth->userId());
    pageSearch.bind(*query);
    query->bindValue(QStringLiteral(":lim"), m_list.pageSize());
    query->bindValue(QStringLiteral(":off"), offset);
    QList<int> ids;
    if (query->exec()) {
        while (query->next()) {
            CustomerRow row;
            row.id = query->value(0).toInt();
            row.name = query->value(1).toString();
            row.notes = query->value(2).toString();
            row.createAt = StoredTime::toLocal(query->value(3));
            row.phone = query->value(4).toString();
            row.email = query->value(5).toString();
            ids.append(row.id);
            rows.append(std::move(row));
        }
    }
    // Read after the loop, because next() returns false both at the end and on a failing row; only
    // the error tells a short page from a broken one.
    error = query->lastError();
    query->finish();
    if (!error.isValid()) {
        // The contacts come in a second query for the whole page. take() moves each list into its
        // row, and a customer with no contacts gets an empty one.
        QHash<int, QList<QVariantMap>> contacts = loadContacts(ids, &error);
        for (CustomerRow &row : rows)
            row.contacts = contacts.take(row.id);
    }
    if (error.isValid()) {
        fail(couldNot, error);
        return;
    }

    // From here on nothing can stop the load, so the count, the page state and the rows change
    // together.
    m_totalCount = count;
    Q_EMIT countsChanged();
    m_list.paginate(m_totalCount, page);
    if (m_model)
        m_model->setRows(std::move(rows));
    setLastError(QString());
}

QVariantMap CustomerService::customerById(int id)
{
    // Someone else's customer gives the same empty map as an unknown id, and sets no error.
    if (!ready() || id <= 0 || !owned(id))
        return {};
    const std::shared_ptr<QSqlQuery> query = statement(kByIdSql);
    query->bindValue(QStringLiteral(":id"), id);
    // No row without an error means that the customer went away after the owner check; only a real
    // failure is reported.
    if (!query->exec() || !query->next()) {
        if (query->lastError().isValid())
            fail(tr("Could not read the customer"), query->lastError());
        query->finish();
        return {};
    }
    QVariantMap customer{
        { QStringLiteral("id"), query->value(0).toInt() },
        { QStringLiteral("name"), query->value(1).toString() },
        { QStringLiteral("notes"), query->value(2).toString() },
    };
    query->finish();
    QSqlError error;
    // A failure here returns nothing at all, because a customer shown with missing contacts could
    // be saved that way, and saving replaces the contacts.
    const QList<QVariantMap> contacts = loadContacts({ id }, &error).value(id);
    if (error.isValid()) {
        fail(tr("Could not read the customer"), error);
        return {};
    }
    customer.insert(QStringLiteral("contacts"), QVariant::fromValue(contacts));
    return customer;
}

bool CustomerService::createCustomer(const QString &name, const QString &notes,
                                     const QList<QVariantMap> &contacts)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    // Refused without setting lastError, as is a call while not ready().
    if (trimmedName.isEmpty())
        return false;
    const QString couldNot = tr("Could not save the customer");
    if (!storable(name, notes, contacts, couldNot))
        return false;
    {
        // Lives only in the inner block, so the transaction has ended before loadPage() reads.
        WriteTransaction transaction(m_db->database());
        if (!transaction.isOpen())
            return fail(couldNot, transaction.error());
        const std::shared_ptr<QSqlQuery> insert = statement(kInsertCustomerSql);
        insert->bindValue(QStringLiteral(":user_id"), m_auth->userId());
        TextKeys::bindSortable(*insert, QStringLiteral(":name"), trimmedName);
        insert->bindValue(QStringLiteral(":notes"), notes.trimmed());
        const bool inserted = insert->exec();
        // The new id and the error are both fetched before finish() resets the statement.
        const int id = insert->lastInsertId().toInt();
        QSqlError error = insert->lastError();
        insert->finish();
        // The order of the test matters: without an inserted row there is no id to give the
        // contacts.
        if (!inserted || !replaceContacts(id, contacts, &error))
            return fail(couldNot, error);
        if (!transaction.commit())
            return fail(couldNot, transaction.error());
    }
    // Cleared before the reload, so a message found afterwards is about reading the page. The
    // customer is saved even then, and the result stays true.
    setLastError(QString());
    loadPage(m_list.currentPage());
    return true;
}

bool CustomerService::updateCustomer(int id, const QString &name, const QString &notes,
                                     const QList<QVariantMap> &contacts)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || id <= 0)
        return false;
    const QString couldNot = tr("Could not save the customer");
    if (!storable(name, notes, contacts, couldNot))
        return false;
    {
        WriteTransaction transaction(m_db->database());
        if (!transaction.isOpen())
            return fail(couldNot, transaction.error());
        const std::shared_ptr<QSqlQuery> update = statement(kUpdateCustomerSql);
        TextKeys::bindSortable(*update, QStringLiteral(":name"), trimmedName);
        update->bindValue(QStringLiteral(":notes"), notes.trimmed());
        update->bindValue(QStringLiteral(":id"), id);
        update->bindValue(QStringLiteral(":uid"), m_auth->userId());
        const bool updated = update->exec();
        // SQLite counts the rows matched, not the values changed, so saving a customer unaltered
        // still gives 1.
        const int affected = updated ? update->numRowsAffected() : 0;
        QSqlError error = update->lastError();
        update->finish();
        if (!updated)
            return fail(couldNot, error);
        // Deleted meanwhile in another window, or never the user's.
        if (affected <= 0) {
            setLastError(couldNot + QLatin1String(": ") + tr("the customer no longer exists."));
            return false;
        }
        // Only after the update has matched a row: that proves the owner, which the contact
        // statements do not check.
        if (!replaceContacts(id, contacts, &error))
            return fail(couldNot, error);
        if (!transaction.commit())
            return fail(couldNot, transaction.error());
    }
    setLastError(QString());
    loadPage(m_list.currentPage());
    return true;
}

// Needs m_undo to be set, which holds because rows are kept only when it is.
void CustomerService::offerUndo(std::unique_ptr<DeletedRows> kept)
{
    const QString message = DeleteUndo::deletedCustomer(
        kept->first(QStringLiteral("customers"), QStringLiteral("name")).toString(),
        kept->count(QStringLiteral("tasks")));
    // The offer may be taken up after this service is gone, so the callback holds a guarded
    // pointer. An undo links tasks to the customer again, hence tasksChanged as well as a new
    // page.
    QPointer<CustomerService> self(this);
    m_undo->offer(std::move(kept), message, [self] {
        if (!self)
            return;
        Q_EMIT self->tasksChanged();
        self->loadPage(self->m_list.currentPage());
    });
}

// Removes the customer and its contacts and unlinks the owner's tasks, in one transaction. The
// tasks themselves stay, with customer_id 0.
bool CustomerService::deleteCustomer(int id)
{
    if (!ready() || id <= 0)
        return false;
    const QString couldNot = tr("Could not delete the customer");
    // Declared outside the block because the rows are offered for undo only after the transaction
    // has ended. Stays null without m_undo, and the delete is then final.
    std::unique_ptr<DeletedRows> kept;
    {
        WriteTransaction transaction(m_db->database());
        if (!transaction.isOpen())
            return fail(couldNot, transaction.error());
        const QString customerId = QStringLiteral(":customer_id");
        if (m_undo) {
            const QVariantMap binds{ { customerId, id } };
            const QVariantMap ownTasks{ { customerId, id },
                                        { QStringLiteral(":uid"), m_auth->userId() } };
            // Copied inside the same transaction and before any delete, so that the copy matches
            // exactly what is removed. If it cannot be made, nothing is deleted.
            kept = std::make_unique<DeletedRows>(m_db->database());
            if (!kept->keep(QStringLiteral("customers"), kTheCustomer, binds)
                || !kept->keep(QStringLiteral("customer_contacts"), kOfCustomer, binds)
                || !kept->keep(QStringLiteral("tasks"), kOwnTasksOfCustomer, ownTasks,
                               kRelinkTasks))
                return fail(couldNot, kept->lastError());
        }
        QSqlError error;
        int deleted = 0;
        // Shared by the three statements. The contact delete has no :uid placeholder, so the user
        // is bound only for the other two; a new statement without one needs the same exception.
        const auto run = [this, id, &error](const QString &sql, const QString &placeholder,
                                            int *affected) {
            const std::shared_ptr<QSqlQuery> query = statement(sql);
            query->bindValue(placeholder, id);
            if (sql != kDeleteContactsSql)
                query->bindValue(QStringLiteral(":uid"), m_auth->userId());
            const bool done = query->exec();
            if (affected)
                *affected = done ? query->numRowsAffected() : 0;
            error = query->lastError();
            query->finish();
            return done;
        };
        // The customer goes first: its owner condition decides whether the id is this user's, and
        // the contact delete below relies on that.
        if (!run(kDeleteCustomerSql, QStringLiteral(":id"), &deleted))
            return fail(couldNot, error);
        if (deleted <= 0) {
            setLastError(couldNot + QLatin1String(": ") + tr("the customer no longer exists."));
            return false;
        }
        if (!run(kDeleteContactsSql, customerId, nullptr)
            || !run(kDetachTasksSql, customerId, nullptr))
            return fail(couldNot, error);
        if (!transaction.commit())
            return fail(couldNot, transaction.error());
    }
    setLastError(QString());
    // Only after the commit, so that no undo is offered for a delete that did not happen.
    if (kept)
        offerUndo(std::move(kept));
    // Sent even when the customer had no tasks, since the number unlinked is not looked at.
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
    // Text that is refused leaves the current filter and page as they are and only sets the
    // message.
    if (!InputText::storable(text)) {
        setLastError(InputText::refusedMessage(tr("Could not search")));
        return;
    }
    m_list.setFilter(m_filterName, InputText::searchText(text), kFilterNameKey,
                     [this] { Q_EMIT filterNameChanged(); });
}
