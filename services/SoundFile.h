#pragma once

#include <QString>

// Whether a reminder sound may be handed to the media player: only a regular file that can be
// read. Opening a FIFO blocks the media back end, and with it the window, for good; a device or
// a directory never plays either.
class SoundFile
{
public:
    static bool isPlayable(const QString &path);
};
