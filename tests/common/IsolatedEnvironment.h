#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Points HOME and the XDG directories of this process into `root`, so that tests and
// benchmarks never read or write the user's real settings or database. Call it before the
// application object exists: Qt reads these paths once.
inline void pointEnvironmentAt(const QString &root)
{
    const QByteArray base = root.toUtf8();
    qputenv("HOME", base);
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_CACHE_HOME", base + "/cache");
    qputenv("XDG_RUNTIME_DIR", base + "/runtime");
    // No session bus answers here, so that no keyring or service of the user's is reached;
    // a test that needs a bus starts its own and points this at it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + base + "/runtime/no-session-bus");
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
