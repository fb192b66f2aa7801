#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Rows about to be deleted, copied whole into the connection's temporary schema, so that they
// can be put back with the same ids and every column, the columns a later version adds
// included. The copies belong to the connection that took them: restore them there, on its
// thread, and let this object go there too (it drops them).
class DeletedRows
{
public:
    explicit DeletedRows(QSqlDatabase db);
    ~DeletedRows();
    DeletedRows(const DeletedRows &) = delete;
    DeletedRows &operator=(const DeletedRows &) = delete;

    // Copies the rows of `table` that `condition` (with the named `binds`) selects, inside the
    // caller's transaction and before the delete. `putBack` replaces the plain re-insert of
    // restore(): statements in which {copy} names the copy and {columns} its column list.
    bool keep(const QString &table, const QString &condition, const QVariantMap &binds,
              const QStringList &putBack = {});
    // Puts every copy back, in the order kept, inside the caller's transaction.
    bool restore();

    qint64 count(const QString &table) const;
    // A column of the first row kept of `table`; invalid when none was.
    QVariant first(const QString &table, const QString &column) const;
    QSqlDatabase database() const { return QSqlDatabase::database(m_connection, false); }
    QSqlError lastError() const { return m_error; }

private:
    struct Copy
    {
        QString table;
        QString name; // in the temp schema
        QStringList putBack;
        qint64 rows = 0;
    };

    bool run(const QString &sql, const QVariantMap &binds = {}, qint64 *changed = nullptr);
    QString columnsOf(const QString &copy) const;
    const Copy *copyOf(const QString &table) const;

    // By name rather than a handle, so that the connection can close while an offer stands.
    QString m_connection;
    QList<Copy> m_copies;
    QSqlError m_error;
};
