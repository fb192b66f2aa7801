#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// One account's rows of a backup put in place of its rows in the open file, in one
// transaction: its tasks, its customers with their contacts, and its sync state. The other
// accounts' rows, and the accounts themselves, stay as they are: a backup is a copy of the
// whole file, and one account must not roll back another's.
class AccountRestore
{
    Q_DECLARE_TR_FUNCTIONS(AccountRestore)

public:
    // What a copy holds of an account.
    struct Summary
    {
        bool holdsAccount = false; // the copy knows the account (same id, same user name)
        qint64 tasks = 0;
        QDateTime newestChange; // local time of the latest task change; invalid for none
    };

    // Reads `copy` (a sound database file) on a connection of its own; the account is the one
    // of that id and user name.
    static Summary summarize(const QString &copy, int userId, const QString &userName);
    // The user name of an account of the open file; empty for none.
    static QString userNameOf(const QSqlDatabase &db, int userId);

    // On the open `db`, outside a transaction. Refused, with nothing changed, for a copy that
    // does not know the account or whose rows of it would take ids of another account's.
    static bool restore(const QSqlDatabase &db, const QString &copy, int userId, QString *error);

    // The accounts of the open file.
    static int accountCount(const QSqlDatabase &db);
};
