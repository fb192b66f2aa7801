#include "DbManager.h"

#include "BusyTimeout.h"
#include "DatabaseBackup.h"
#include "Logging.h"
#include "SchemaUpgrade.h"
#include "SearchKeyFill.h"
#include "SortKey.h"
#include "SqliteHandle.h"
#include "StatementCache.h"
#include "StorageFault.h"
#include "WriteGate.h"
#include "WriteScope.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace {

// The four tables, each statement sent exactly as written (the line breaks and the four spaces
// after each belong to the text).
static const QString kSchema[] = {
    QStringLiteral(R"(CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    password_hash BLOB NOT NULL,
    salt BLOB NOT NULL,
    name TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'user',
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP
    );)"),
    QStringLiteral(R"(CREATE TABLE IF NOT EXISTS tasks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    customer_id INTEGER,
    name TEXT,
    notes TEXT,
    level INTEGER NOT NULL DEFAULT 1,
    active INTEGER DEFAULT 0,
    expire_at TEXT,
    expire_at_epoch INTEGER,
    create_at TEXT DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (user_id) REFERENCES users(id)
    FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL
    );)"),
    QStringLiteral(R"(CREATE TABLE IF NOT EXISTS customers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    name TEXT,
    notes TEXT,
    create_at TEXT DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (user_id) REFERENCES users(id)
    );)"),
    QStringLiteral(R"(CREATE TABLE IF NOT EXISTS customer_contacts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    type TEXT NOT NULL,
    value TEXT NOT NULL,
    label TEXT,
    create_at TEXT DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE CASCADE
    );)"),
};

static const QString kChangeMarkSql = QStringLiteral(
    "SELECT (SELECT data_version FROM pragma_data_version), total_changes(),"
    " (SELECT schema_version FROM pragma_schema_version)");

// SQLite opens any file lazily and only notices a foreign file at the first read.
static const QString kProbeSql = QStringLiteral("SELECT COUNT(*) FROM sqlite_master");
static const QString kWalSql = QStringLiteral("PRAGMA journal_mode = WAL");

bool isFileOnDisk(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:");
}

} // namespace

DbManager::DbManager(QObject *parent)
    : DbManager(QLatin1String(QSqlDatabase::defaultConnection), parent)
{
}

DbManager::DbManager(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_readTimeout(BusyTimeout::kReadMsecs)
    , m_writeTimeout(BusyTimeout::kWriteMsecs)
{
}

DbManager::~DbManager()
{
    // Lets a later manager in the same process take the connection name without Qt's
    // duplicate-connection warning.
    m_statements.reset();
    if (m_handle) {
        sqlite3_commit_hook(m_handle, nullptr, nullptr);
        WriteScope::setGate(m_db, nullptr);
    }
    if (m_db.isValid()) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool DbManager::open(const QString &path, OpenMode mode)
{
    if (m_db.isValid())
        return false;
    if (mode == ReadWrite) {
        const std::shared_ptr<WriteGate> gate = WriteGate::existing(path);
        if (gate && gate->fileRemoved())
            return false;
    }

    // The file holds password hashes: when we create it, only its owner may read it.
    // SQLite gives its journal and log files the permissions of the database file.
    if (mode == ReadWrite && isFileOnDisk(path) && !QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            file.close();
    }

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!connectTo(path, mode == ReadOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString())) {
        // A file in write-ahead-log mode, in a folder that may not be written, cannot have the
        // files its log needs made beside it: it is read as it lies on disk.
        if (mode == ReadOnly || !isFileOnDisk(path) || !QFile::exists(path)
            || QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            return false;
        mode = ReadOnly;
        if (!connectTo(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()
                           + QStringLiteral("?immutable=1"),
                       QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")))
            return false;
        qCWarning(lcStorage).noquote() << "The database is read-only:" << path;
    }
    BusyTimeout::configure(m_db, m_readTimeout, m_writeTimeout);
    detectReadOnly(path, mode);
    if (!m_readOnly && isFileOnDisk(path)) {
        useWriteAheadLog();
        guardWrites(path);
    }
    m_statements = std::make_unique<StatementCache>(m_db);
    return true;
}

void DbManager::guardWrites(const QString &path)
{
    m_handle = SqliteHandle::of(m_db);
    m_gate = WriteGate::forFile(path);
    if (!m_handle || !m_gate)
        return;
    WriteScope::setGate(m_db, m_gate.get());
    sqlite3_commit_hook(m_handle, &DbManager::commitHook, this);
    connect(m_gate.get(), &WriteGate::removed, this, &DbManager::fileRemovedChanged);
}

int DbManager::commitHook(void *self)
{
    auto *manager = static_cast<DbManager *>(self);
    // A transaction of the connection's temporary tables alone changes nothing of the file.
    if (sqlite3_txn_state(manager->m_handle, "main") != SQLITE_TXN_WRITE)
        return 0;
    // Non-zero turns the commit into a rollback.
    return manager->m_gate->allowsCommit(manager->m_handle) ? 0 : 1;
}

bool DbManager::fileRemoved() const
{
    return m_gate && m_gate->fileRemoved();
}

QString DbManager::fileRemovedMessage() const
{
    return StorageFault::removedFile();
}

QString DbManager::saveCopy(const QUrl &file)
{
    const QString target = file.isLocalFile() ? file.toLocalFile() : file.toString();
    QString error;
    if (target.isEmpty())
        error = tr("no file was chosen");
    else if (DatabaseBackup::copyOpen(m_db, target, &error))
        return tr("A copy of what is open was saved to %1.").arg(target);
    qCWarning(lcStorage).noquote() << "Could not save a copy to" << target << error;
    return tr("Could not save a copy: %1.").arg(error);
}

bool DbManager::connectTo(const QString &name, const QString &options)
{
    m_db.setDatabaseName(name);
    m_db.setConnectOptions(options);
    if (!m_db.open())
        return false;
    QSqlQuery probe(m_db);
    const bool read = probe.exec(kProbeSql);
    probe.finish();
    if (!read)
        m_db.close();
    return read;
}

void DbManager::setBusyTimeouts(int readMsecs, int writeMsecs)
{
    m_readTimeout = readMsecs;
    m_writeTimeout = writeMsecs;
    if (m_db.isOpen())
        BusyTimeout::configure(m_db, m_readTimeout, m_writeTimeout);
}

void DbManager::detectReadOnly(const QString &path, OpenMode mode)
{
    sqlite3 *handle = SqliteHandle::of(m_db);
    // SQLite falls back to reading a file it may not write; a folder that may not be written
    // takes no journal, so the first write would fail instead.
    m_readOnly = mode == ReadOnly || (handle && sqlite3_db_readonly(handle, "main") == 1);
    if (!m_readOnly && isFileOnDisk(path)) {
        const QFileInfo file(path);
        m_readOnly = !file.isWritable() || !QFileInfo(file.absolutePath()).isWritable();
    }
    if (m_readOnly && mode == ReadWrite)
        qCWarning(lcStorage).noquote() << "The database is read-only:" << path;
}

void DbManager::useWriteAheadLog()
{
    // Changing the mode needs the file to itself for a moment: another program that holds it
    // open in a transaction keeps the rollback journal, which works too, only with more waits.
    BusyTimeout::Writing writing(m_db);
    QSqlQuery query(m_db);
    const bool set = query.exec(kWalSql) && query.next()
        && query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    if (!set)
        qCWarning(lcStorage).noquote()
            << "The database stays in rollback-journal mode:" << query.lastError().text();
    query.finish();
}

bool DbManager::createSchema(UpgradeProgress *progress)
{
    BusyTimeout::Writing writing(m_db);
    QSqlQuery query(m_db);
    const auto run = [&query](const QString &statement) {
        if (!query.exec(statement))
            qCWarning(lcStorage) << "SQL failed:" << query.lastError().text() << "\n"
                                 << qUtf8Printable(statement);
    };
    for (const QString &statement : kSchema)
        run(statement);
    const bool upgraded = SchemaUpgrade::application().apply(m_db, progress);
    if (progress && progress->cancelled())
        return false;
    // Names sort in the user's locale, which may have changed since the keys were made.
    const bool sorted = SearchKeyFill::ensureCollation(m_db, progress);
    if (progress && progress->cancelled())
        return false;
    SearchKeyFill::heal(*this);
    return upgraded && sorted;
}

bool DbManager::schemaWorkNeeded()
{
    return upgradeNeeded() || SearchKeyFill::storedCollation(m_db) != SortKey::collation()
        || SearchKeyFill::keysMissing(*this);
}

QString DbManager::readOnlyMessage() const
{
    return m_readOnly ? StorageFault::readOnlyDatabase() : QString();
}

bool DbManager::upgradeNeeded() const
{
    return SchemaUpgrade::application().isNeeded(m_db);
}

QSqlDatabase DbManager::database() const
{
    return m_db;
}

bool DbManager::isOpen() const
{
    return m_db.isOpen();
}

StatementCache &DbManager::statements()
{
    // Before a successful open the cache runs on the invalid handle: every statement fails.
    if (!m_statements)
        m_statements = std::make_unique<StatementCache>(m_db);
    return *m_statements;
}

DbManager::ChangeMark DbManager::changeMark()
{
    const std::shared_ptr<QSqlQuery> query = statements().prepared(kChangeMarkSql);
    ChangeMark mark{ -1, -1, -1 };
    if (query->exec() && query->next())
        mark = { query->value(0).toLongLong(), query->value(1).toLongLong(),
                 query->value(2).toLongLong() };
    query->finish();
    return mark;
}
