/*
 * Finds the application's settings file and restricts it to its owner. An existing file only loses
 * rights, while a missing one is created empty with the narrow rights from the start.
 */
#include "SettingsStore.h"

#include "Logging.h"
#include "SettingsService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString SettingsStore::fileName()
{
    return QSettings(QString::fromLatin1(SettingsService::Organization),
                     QString::fromLatin1(SettingsService::Application))
        .fileName();
}

void SettingsStore::makePrivate()
{
    const QString path = fileName();
    if (QFile::exists(path)) {
        const QFileDevice::Permissions now = QFile::permissions(path);
        // Masking never adds a right: 0644 becomes 0600, and 0400 stays as it is. The owner and
        // the user flags are both kept, since Qt can report either.
        const QFileDevice::Permissions wanted = now
            & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
               | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        if (now != wanted && !QFile::setPermissions(path, wanted))
            qCWarning(lcSettings).noquote() << "Cannot make the settings file private:" << path;
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // NewOnly fails when the file has appeared since the check above, so its contents are not
    // truncated.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        file.close();
}
