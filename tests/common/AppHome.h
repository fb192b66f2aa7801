#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// A user's world of its own for a start of the real executable: HOME, the XDG directories
// and a session bus nobody listens on (a test that wants a bus names its own).
struct AppHome
{
    QTemporaryDir dir;
    QString path(const QString &rel) const { return dir.path() + QLatin1Char('/') + rel; }
    QString defaultDb() const { return path(QStringLiteral("data/dayledger/dayledger2.db")); }
    QString runtimeDir() const { return path(QStringLiteral("runtime")); }

    // The tables of a database file, by name; opening a missing file creates it empty.
    static QStringList tablesOf(const QString &file)
    {
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("probe"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                      "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
                while (q.next())
                    names << q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return names;
    }

    void storeDbPath(const QString &dbPath) const
    {
        QDir().mkpath(path(QStringLiteral("config/Brisvale")));
        QFile conf(path(QStringLiteral("config/Brisvale/OrvaneQtQml3.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\ndbPath=" + dbPath.toUtf8() + "\n");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + path(QStringLiteral("runtime/no-session-bus")));
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return env;
    }
};
