#pragma once

#include <QByteArray>
#include <QString>

// Secrets (sync passwords, the Authorization header made of one) in this process's memory:
// while any is held the process makes no core dump, and a secret's bytes are overwritten
// when its last holder lets it go.
namespace SecretMemory {

// Overwrites the text when nothing else shares it, then empties it.
void wipe(QString &secret);
void wipe(QByteArray &secret);

// While one exists (or a copy of one), the process is not dumpable.
class Hold
{
public:
    Hold();
    Hold(const Hold &);
    Hold &operator=(const Hold &);
    ~Hold();
};

// Whether the process may now make a core dump (tests).
bool dumpable();

} // namespace SecretMemory
