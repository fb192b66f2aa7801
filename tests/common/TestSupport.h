#pragma once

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
    static bool done = false;
    if (!done) {
        done = true;
        const QByteArray root = dir.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        QFile::setPermissions(dir.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
    }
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
