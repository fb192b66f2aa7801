#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class AuthService;
class DatabaseWorker;
class DeletedRows;

// The last delete, while it can still be taken back (QML's `deleteUndo`): what it removed,
// the bar's text, and how long the offer stands. The next delete replaces it; the time
// running out, the bar being dismissed or the user signing out forgets it.
class DeleteUndo : public QObject
{
    Q_OBJECT
    // The bar is on show: with an offer, or with the news that taking one back failed.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // How long the bar stays, in milliseconds.
    Q_PROPERTY(int lifetime READ lifetime WRITE setLifetime NOTIFY lifetimeChanged)
    // While held (the pointer or the keyboard on the bar) the time does not run.
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    // An undo is being put back on a worker's connection.
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
public:
    using Restored = std::function<void()>;

    explicit DeleteUndo(AuthService *auth, QObject *parent = nullptr);
    ~DeleteUndo() override;

    bool shown() const { return !m_message.isEmpty(); }
    bool canUndo() const { return m_rows != nullptr; }
    QString message() const { return m_message; }
    int lifetime() const { return m_timer.interval(); }
    void setLifetime(int msecs);
    bool held() const { return m_held; }
    void setHeld(bool held);
    bool restoring() const { return m_restoring > 0; }

    // Offers to put `rows` back; `restored` runs after they are, for the owner's reloads.
    // Rows kept on a worker's connection (`home`) are put back and dropped there.
    void offer(std::unique_ptr<DeletedRows> rows, const QString &message, Restored restored,
               DatabaseWorker *home = nullptr);

    // Puts the rows back in one transaction; false (and the bar says so) when that failed.
    // On a worker it only starts: true, and `restoring` until the bar has the outcome.
    Q_INVOKABLE bool undo();
    Q_INVOKABLE void dismiss();

    // The bar's texts, one place for every kind of delete.
    static QString deletedName(const QString &name);
    static QString deletedCustomer(const QString &name, qint64 unlinkedTasks);
    static QString deletedDone(qint64 count);

Q_SIGNALS:
    void changed();
    void lifetimeChanged();
    void heldChanged();
    void restoringChanged();

private:
    void forget();
    void restartClock();
    void dropRows();
    void undoOnWorker();
    void finishUndo(quint64 offer, bool restored, const QString &error, const Restored &after);

    std::unique_ptr<DeletedRows> m_rows;
    QPointer<DatabaseWorker> m_home;
    quint64 m_offer = 0; // which offer the bar shows, so a late outcome leaves a newer one
    int m_restoring = 0;
    Restored m_restored;
    QString m_message;
    QTimer m_timer;
    bool m_held = false;
};
