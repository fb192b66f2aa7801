#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>

class StatementCache;
class UpgradeProgress;
class WriteGate;
struct sqlite3;

// Owns one SQLite connection, by default the application's (Qt's default connection).
class DbManager : public QObject
{
    Q_OBJECT
    // Found at open: the file or its folder cannot be written, so no change can be saved.
    Q_PROPERTY(bool readOnly READ isReadOnly CONSTANT)
    // What the window says once at start about a read-only database; empty otherwise.
    Q_PROPERTY(QString readOnlyMessage READ readOnlyMessage CONSTANT)
    // The file was removed or replaced while open (see WriteGate): nothing more is written,
    // and what is open can still be saved elsewhere.
    Q_PROPERTY(bool fileRemoved READ fileRemoved NOTIFY fileRemovedChanged)
    Q_PROPERTY(QString fileRemovedMessage READ fileRemovedMessage CONSTANT)
public:
    enum OpenMode {
        ReadWrite, // creates a missing file
        ReadOnly,  // never writes, never creates (a backup being checked)
    };

    // On Qt's default connection, the one the application's services share.
    explicit DbManager(QObject *parent = nullptr);
    // On a connection of its own, for work beside the application's connection (another
    // thread, another file).
    explicit DbManager(const QString &connectionName, QObject *parent = nullptr);
    ~DbManager() override;

    // Opens (creating when missing) the database file. Fails for a file that is
    // not an SQLite database, and leaves such a file as it was.
    // Opens once: a manager that holds a connection refuses a second open. A path whose file
    // was removed under another connection of this process is not opened (nor made anew).
    // A writable file is put in write-ahead-log mode, so that the window's reads never wait
    // for a worker's write, nor a write for a backup.
    bool open(const QString &path, OpenMode mode = ReadWrite);
    // The busy timeouts of the connection (see BusyTimeout); before or after open.
    void setBusyTimeouts(int readMsecs, int writeMsecs);
    bool isReadOnly() const { return m_readOnly; }
    QString readOnlyMessage() const;
    // The four tables, then the additive upgrade steps of later versions (see SchemaUpgrade),
    // then the search and sort keys the rows lack. False when the upgrade failed or `progress`
    // said cancelled (the upgrade then rolled back whole).
    bool createSchema(UpgradeProgress *progress = nullptr);
    // Whether createSchema would still have upgrade work to do on this file: a caller can run
    // it elsewhere first (it can take long on a big file).
    bool upgradeNeeded() const;
    // Whether createSchema has any work beyond its cheap checks: an upgrade, sort keys of
    // another collation, or rows without keys.
    bool schemaWorkNeeded();
    QSqlDatabase database() const;
    bool isOpen() const;
    // The prepared statements of the connection, shared by every service on it.
    StatementCache &statements();
    // Changes whenever the file may have changed: a commit of another connection, a write or
    // a schema change on this one. A result kept from a query stays valid while the mark
    // stays the same.
    using ChangeMark = std::array<qint64, 3>;
    ChangeMark changeMark();

    bool fileRemoved() const;
    QString fileRemovedMessage() const;
    // The gate this connection's writes pass; null for one that never writes.
    WriteGate *writeGate() const { return m_gate.get(); }
    // Writes what this connection sees of the file to `file` (SQLite's online backup from the
    // open handle, which still reads a file that has lost its name): what the window says.
    Q_INVOKABLE QString saveCopy(const QUrl &file);

Q_SIGNALS:
    void fileRemovedChanged();

private:
    static int commitHook(void *self);
    void guardWrites(const QString &path);
    void detectReadOnly(const QString &path, OpenMode mode);
    void useWriteAheadLog();
    // Opens `name` with the driver's `options` and reads from it: SQLite opens lazily.
    bool connectTo(const QString &name, const QString &options);

    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_readOnly = false;
    int m_readTimeout;
    int m_writeTimeout;
    std::unique_ptr<StatementCache> m_statements;
    std::shared_ptr<WriteGate> m_gate;
    sqlite3 *m_handle = nullptr;
};
