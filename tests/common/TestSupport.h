#pragma once

#include "IsolatedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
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

// Empties the application's settings store (the temporary one).
inline void clearSettings()
{
    QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
    settings.clear();
    settings.sync();
}

} // namespace TestSupport

// Like QTEST_GUILESS_MAIN, but on the temporary directories.
#define DAYLEDGER_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestSupport::isolate();                                                                    \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
