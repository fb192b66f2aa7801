#pragma once

#include "IsolatedEnvironment.h"
#include "Translations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Every test process runs on its own HOME and XDG directories, so that no test
// reads or writes the user's real settings or database.
namespace TestSupport {

inline QTemporaryDir &isolate()
{
    static QTemporaryDir dir;
    static const bool done = (pointEnvironmentAt(dir.path()), true);
    Q_UNUSED(done);
    return dir;
}

// A path for a new database file inside the temporary directory.
inline QString freshDbPath()
{
    return isolate().path() + QStringLiteral("/db-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".db");
}

// A consistent copy of an open database at `target` (a new file). A plain file copy would miss
// the commits still in the write-ahead log.
inline bool copyDatabase(const QSqlDatabase &source, const QString &target)
{
    QSqlQuery query(source);
    if (!query.prepare(QStringLiteral("VACUUM INTO :target")))
        return false;
    query.bindValue(QStringLiteral(":target"), target);
    return query.exec();
}

// The SHA-256 of a file's bytes; empty for a file that cannot be read.
inline QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

// Empties the application's settings store (the temporary one).
inline void clearSettings()
{
    QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
    settings.clear();
    settings.sync();
}

} // namespace TestSupport

// Like QTEST_GUILESS_MAIN, but on the temporary directories, with the application's texts
// (the test's locale is C: English, with its plural forms).
#define DAYLEDGER_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestSupport::isolate();                                                                    \
        QCoreApplication app(argc, argv);                                                          \
        Translations::install(&app);                                                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
