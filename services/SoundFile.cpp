#include "SoundFile.h"

#include <QFile>
#include <QFileInfo>

bool SoundFile::isPlayable(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The type first: only a regular file is safe to open, and opening it proves it readable.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(info.absoluteFilePath());
    return file.open(QIODevice::ReadOnly);
}
