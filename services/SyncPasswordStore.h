#pragma once

#include "SecretMemory.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Sync passwords in the Secret Service (through QtKeychain). Where none answers, a password
// lives in this object's memory for the session only and is never written anywhere.
class SyncPasswordStore : public QObject
{
    Q_OBJECT
public:
    explicit SyncPasswordStore(QObject *parent = nullptr);
    ~SyncPasswordStore() override;

    // `found` gets the password, or an empty one when neither the keyring nor memory has it.
    void read(const QString &key, std::function<void(const QString &password)> found);
    void write(const QString &key, const QString &password);
    void remove(const QString &key);
    // Whether the last keyring call failed for want of a Secret Service.
    bool memoryOnly() const { return m_memoryOnly; }

Q_SIGNALS:
    void memoryOnlyChanged();

private:
    void setMemoryOnly(bool memoryOnly);
    void keep(const QString &key, const QString &password);
    void forget(const QString &key);

    QHash<QString, QString> m_session;
    std::optional<SecretMemory::Hold> m_hold; // while the session holds any
    bool m_memoryOnly = false;
};
