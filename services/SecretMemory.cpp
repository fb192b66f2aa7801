/*
 * Counts the live Hold objects of the process and, on Linux, switches core dumps off with the
 * first and on again with the last. Count and switch change under one lock, so threads can't leave
 * them out of step. wipe() works apart from this, on the buffer itself.
 */
#include "SecretMemory.h"

#include <QMutex>

#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

QMutex g_lock;
int g_holds = 0;

void setDumpable(bool dumpable)
{
#ifdef Q_OS_LINUX
    prctl(PR_SET_DUMPABLE, dumpable ? 1 : 0, 0, 0, 0);
#else
    Q_UNUSED(dumpable);
#endif
}

void hold()
{
    QMutexLocker locker(&g_lock);
    if (g_holds++ == 0)
        setDumpable(false);
}

void release()
{
    QMutexLocker locker(&g_lock);
    if (--g_holds == 0)
        setDumpable(true);
}

// Volatile, so that the compiler keeps the stores to memory about to be freed.
void overwrite(void *data, size_t size)
{
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

} // namespace

namespace SecretMemory {

void wipe(QString &secret)
{
    // On a shared string the non-const data() would detach, and only a fresh copy would be
    // overwritten.
    if (secret.isDetached() && !secret.isEmpty())
        overwrite(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret = QString();
}

void wipe(QByteArray &secret)
{
    if (secret.isDetached() && !secret.isEmpty())
        overwrite(secret.data(), size_t(secret.size()));
    secret = QByteArray();
}

Hold::Hold()
{
    hold();
}

Hold::Hold(const Hold &)
{
    hold();
}

// Both objects already count as one hold each, so assignment leaves the count alone.
Hold &Hold::operator=(const Hold &)
{
    return *this;
}

Hold::~Hold()
{
    release();
}

bool dumpable()
{
#ifdef Q_OS_LINUX
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
#else
    return true;
#endif
}

} // namespace SecretMemory
