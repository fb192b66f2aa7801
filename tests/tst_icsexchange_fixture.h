#pragma once

// What the tests of the iCalendar exchange share: a user's tasks on a fresh database, imported
// from bytes or files, exported to files and compared row by row.

#include "BusyTimeout.h"
#include "DatabaseWorker.h"
#include "IcsExporter.h"
#include "IcsImporter.h"
#include "TaskExchange.h"
#include "TaskVtodoMapper.h"
#include "tst_taskservice_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QSqlRecord>

using namespace TaskFixture;
using namespace Qt::StringLiterals;

namespace IcsFixture {

// Progress and cancel as the worker gives them; cancels once the job has gone `cancelAt` of
// the way (-1: never), and calls `at` with each step of the progress.
class Control : public JobControl
{
public:
    explicit Control(double cancelAt = -1, std::function<void(double)> at = {})
        : m_cancelAt(cancelAt)
        , m_at(std::move(at))
    {
    }
    void setProgress(qint64 done, qint64 total) override
    {
        const double part = total > 0 ? double(done) / double(total) : 0;
        if (m_at)
            m_at(part);
        if (m_cancelAt >= 0 && part >= m_cancelAt)
            m_cancel = true;
    }
    bool cancelled() const override { return m_cancel; }

private:
    double m_cancelAt;
    std::function<void(double)> m_at;
    bool m_cancel = false;
};

inline QString dataFile(const QString &name)
{
    return QStringLiteral(DAYLEDGER_TEST_DATA "/ical/") + name;
}

// `count` VTODOs as another app might write them, the last one cut off when `cut`.
inline QByteArray generated(int count, bool cut = false)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    const QDateTime stamp(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        TaskVtodo task;
        task.uid = QStringLiteral("gen-%1").arg(i);
        task.name = QStringLiteral("Generated task %1").arg(i);
        task.notes =
            QStringLiteral("Notes of the generated task, long enough to look like real ones.");
        task.level = 1 + i % 100;
        task.due = stamp.addSecs(i * 60);
        task.lastModified = stamp;
        text += TaskVtodoMapper::write(task, stamp).vtodo;
    }
    if (cut)
        text.chop(40);
    else
        text += "END:VCALENDAR\r\n";
    return text;
}

} // namespace IcsFixture

using namespace IcsFixture;

// Export and import of the tasks of a signed-in user through the database.

class ExchangeBase : public TaskFixture::Base
{
protected:
    QTemporaryDir m_files;

    QString filePath(const QString &name) const { return m_files.filePath(name); }

    // Every row of every table, as text, to compare a database before and after.
    QStringList snapshot()
    {
        QStringList rows;
        for (const char *table : { "users", "tasks", "customers", "customer_contacts" }) {
            QSqlQuery q(db());
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // A user's tasks as the export sees them, by UID; times to the second (the format's grain).
    QMap<QString, QStringList> tasksOf(int user)
    {
        QMap<QString, QStringList> tasks;
        QSqlQuery q(db());
        q.prepare(QStringLiteral(
            "SELECT tasks.uid, tasks.name, tasks.notes, tasks.level, tasks.active, tasks.expire_at,"
            " tasks.create_at, tasks.updated_at, tasks.completed_at, tasks.ical_extra, customers.name"
            " FROM tasks LEFT JOIN customers ON customers.id = tasks.customer_id"
            " WHERE tasks.user_id = :u"));
        q.bindValue(QStringLiteral(":u"), user);
        q.exec();
        while (q.next()) {
            QStringList values;
            for (int i = 1; i <= 10; ++i) {
                const QDateTime time = i >= 5 && i <= 8 ? StoredTime::toLocal(q.value(i))
                                                        : QDateTime();
                values << (time.isValid() ? time.toUTC().toString(Qt::ISODate)
                                          : q.value(i).toString());
            }
            tasks.insert(q.value(0).toString(), values);
        }
        return tasks;
    }

    IcsImportReport importBytes(int user, const QByteArray &bytes, double cancelAt = -1,
                                std::function<void(double)> at = {})
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        Control control(cancelAt, std::move(at));
        return IcsImporter(*m_db).read(user, buffer, control);
    }

    // The VTODO of one UID in an export of the user's tasks.
    QByteArray exportedVtodo(int user, const QString &uid, int reminderMinutes = -1)
    {
        const QString path = filePath(QStringLiteral("one.ics"));
        Control control;
        IcsExporter exporter(*m_db);
        exporter.setReminderMinutes(reminderMinutes);
        if (!exporter.write(user, nullptr, path, control).ok)
            return {};
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll();
        const qsizetype at = text.indexOf(QByteArray("UID:" + uid.toUtf8() + "\r\n"));
        if (at < 0)
            return {};
        const qsizetype begin = text.lastIndexOf("BEGIN:VTODO", at);
        const qsizetype end = text.indexOf("END:VTODO\r\n", at)
            + qsizetype(qstrlen("END:VTODO\r\n"));
        return text.mid(begin, end - begin);
    }

    int taskId(int user, const QString &uid)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT id FROM tasks WHERE user_id = :u AND uid = :uid"));
        q.bindValue(QStringLiteral(":u"), user);
        q.bindValue(QStringLiteral(":uid"), uid);
        return q.exec() && q.next() ? q.value(0).toInt() : 0;
    }

    IcsImportReport importFile(int user, const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        Control control;
        return IcsImporter(*m_db).read(user, file, control);
    }

    // With the reminders, as the Tasks page exports.
    IcsExporter::Result exportTo(int user, const QString &path, const TaskFilter *filter = nullptr,
                                 double cancelAt = -1)
    {
        Control control(cancelAt);
        IcsExporter exporter(*m_db);
        exporter.setReminderMinutes(10);
        return exporter.write(user, filter, path, control);
    }

    QByteArray exportText(int user)
    {
        const QString path = filePath(QStringLiteral("export.ics"));
        if (!exportTo(user, path).ok)
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray calendarOf(const QByteArrayList &vtodos)
    {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (const QByteArray &properties : vtodos)
            text += "BEGIN:VTODO\r\n" + properties + "\r\nEND:VTODO\r\n";
        return text + "END:VCALENDAR\r\n";
    }
};
