// A writer process runs task and customer writes through the real services and reports each
// write before it starts and once it is acknowledged; the test kills it with SIGKILL at random
// moments and checks the file after every kill. The writer is this executable, started with
// "--crash-writer".

#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace {

// initTestCase registers this account, and every writer process logs in with it.
const QString kUser = QStringLiteral("crash");
const QString kPassword = QStringLiteral("crash-password");
const char *const kWriterFlag = "--crash-writer";
// A second condition beside the flag: runWriter returns 3 unless this variable is set, and
// runAndKill sets it for the child only.
const QByteArray kWriterEnv = "DAYLEDGER_CRASH_WRITER";
constexpr int kRounds = 10;
// The writer stops by itself if nobody kills it.
constexpr qint64 kWriterLimitMs = 20000;

// Contacts cycle through these five, so the sixth contact of a list is a phone again. The check of
// the file compares value and label, not the type.
const QString kContactTypes[] = { QStringLiteral("phone"), QStringLiteral("email"),
                                  QStringLiteral("address"), QStringLiteral("website"),
                                  QStringLiteral("other") };

// A customer's whole contact list carries one generation, and its notes say which and how
// many, so a half-replaced list shows in the file alone.
QString customerNotes(int generation, int count)
{
    // Generation 300017 with 4 contacts gives "g300017/4", which readFile takes apart again. A
    // change to this form needs the same change there.
    return QStringLiteral("g%1/%2").arg(generation).arg(count);
}

// Used on both sides: the writer stores this list, and readFile builds it again from the notes to
// compare. Generation 300017 with count 2 gives the values g300017-0 and g300017-1, both labelled
// g300017. A count of 0 gives an empty list, which is a valid state after an update.
QList<QVariantMap> contactsOf(int generation, int count)
{
    QList<QVariantMap> list;
    for (int i = 0; i < count; ++i) {
        list.append({ { QStringLiteral("type"), kContactTypes[i % 5] },
                      { QStringLiteral("value"), QStringLiteral("g%1-%2").arg(generation).arg(i) },
                      { QStringLiteral("label"), QStringLiteral("g%1").arg(generation) } });
    }
    return list;
}

// ---------------------------------------------------------------- the writer

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output is a pipe here and would be buffered in the process, and SIGKILL discards
    // such a buffer. Flushing each line puts it in the pipe before the writer goes on, so the
    // parent can still read it after the kill.
    std::fflush(stdout);
}

// Returns 0 when the query fails or no row has the name. The table name is put into the text
// because SQL cannot bind it; callers pass fixed names only.
int idByName(const QSqlDatabase &db, const QString &table, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id FROM %1 WHERE name = :name").arg(table));
    q.bindValue(QStringLiteral(":name"), name);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// Sorting by id gives a fixed order, so the same seed picks the same names from the same file.
QStringList namesOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    QStringList names;
    if (q.exec(QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(table))) {
        while (q.next())
            names << q.value(0).toString();
    }
    return names;
}

// Lines: "B <seq> <op> <name> [<number> [<number>]]" before a write, "A <seq>" once it returned
// true, "F <seq>" once it returned false. Ops: CC/CU name generation count, CD name,
// TC name version customer-name-or-"-", TU name version, TD name.
int runWriter(int argc, char **argv)
{
    // Expects the flag, the database path, the round and the seed after the program name. The
    // return values 3, 4 and 5 tell a wrong start, an unopened file and a failed login apart in
    // the parent's warning.
    if (argc < 5 || !qEnvironmentVariableIsSet(kWriterEnv.constData()))
        return 3; // only ever started by the test, on its temporary home
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int round = QByteArray(argv[3]).toInt();
    const quint32 seed = QByteArray(argv[4]).toUInt();

    DbManager db;
    if (!db.open(path))
        return 4;
    AuthService auth(&db);
    if (!auth.login(kUser, kPassword))
        return 5;
    TaskTableModel taskModel;
    CustomerTableModel customerModel;
    TaskService tasks(&db, &auth, &taskModel);
    CustomerService customers(&db, &auth, &customerModel);
    QObject::connect(&customers, &CustomerService::tasksChanged, &tasks,
                     &TaskService::onTasksChanged);
    tasks.loadPage(1);
    customers.loadPage(1);

    // Each writer starts from what earlier rounds left in the file, so it also updates and deletes
    // rows that were written before a kill.
    QStringList customerNames = namesOf(db.database(), QStringLiteral("customers"));
    QStringList taskNames = namesOf(db.database(), QStringLiteral("tasks"));
    QRandomGenerator rng(seed);
    // The list must not be empty. The branch order below sees to that: an empty customer list
    // always leads to CC, and an empty task list leads to TC before any branch that picks a task.
    const auto pick = [&rng](const QStringList &list) {
        return list.at(int(rng.bounded(quint32(list.size()))));
    };
    // Tells the parent that opening, login and loading are done. Its kill delay counts from this
    // line, so kills fall among the writes and not in the start-up.
    report("R");

    QElapsedTimer running;
    running.start();
    for (int seq = 1; running.elapsed() < kWriterLimitMs; ++seq) {
        // Keeps generations of different rounds apart as long as a round stays below 100000
        // writes: round 3, write 17 gives 300017.
        const int generation = round * 100000 + seq;
        // With both lists filled, the rolls 0 to 99 split into 20 customer creations, 30 updates
        // and 8 deletions, then 20 task creations, 15 updates and 7 deletions.
        const int roll = int(rng.bounded(100u));
        QByteArray line = "B " + QByteArray::number(seq) + ' ';
        bool ok = false;
        if (roll < 20 || customerNames.isEmpty()) {
            const QString name = QStringLiteral("c%1-%2").arg(round).arg(seq);
            const int count = 1 + int(rng.bounded(6u));
            // The line must go out before the service is called. A kill during the write then
            // leaves an open "B" that tells the parent which row may be in either state.
            report(line + "CC " + name.toUtf8() + ' ' + QByteArray::number(generation) + ' '
                   + QByteArray::number(count));
            ok = customers.createCustomer(name, customerNotes(generation, count),
                                          contactsOf(generation, count));
            // Names enter the list only after success and leave it only after a successful delete,
            // so later picks refer to rows the service has confirmed.
            if (ok)
                customerNames << name;
        } else if (roll < 50) {
            const QString name = pick(customerNames);
            // Between 0 and 6 contacts, so an update can also empty the list; a creation has at
            // least one.
            const int count = int(rng.bounded(7u));
            report(line + "CU " + name.toUtf8() + ' ' + QByteArray::number(generation) + ' '
                   + QByteArray::number(count));
            ok = customers.updateCustomer(
                idByName(db.database(), QStringLiteral("customers"), name), name,
                customerNotes(generation, count), contactsOf(generation, count));
        } else if (roll < 58) {
            const QString name = pick(customerNames);
            report(line + "CD " + name.toUtf8());
            ok = customers.deleteCustomer(
                idByName(db.database(), QStringLiteral("customers"), name));
            if (ok)
                customerNames.removeOne(name);
        } else if (roll < 78 || taskNames.isEmpty()) {
            const QString name = QStringLiteral("t%1-%2").arg(round).arg(seq);
            // About half of the new tasks get a customer, which gives later customer deletions
            // some links to clear. The dash stands for none and cannot clash with a name, since
            // customer names begin with c.
            const QString customer = !customerNames.isEmpty() && rng.bounded(2u)
                ? pick(customerNames)
                : QStringLiteral("-");
            report(line + "TC " + name.toUtf8() + " 0 " + customer.toUtf8());
            const int customerId = customer == QLatin1String("-")
                ? 0
                : idByName(db.database(), QStringLiteral("customers"), customer);
            ok = tasks.createTask(name, QDateTime::currentDateTimeUtc().addDays(1), false,
                                  1 + int(rng.bounded(100u)), customerId, QStringLiteral("v0"));
            if (ok)
                taskNames << name;
        } else if (roll < 93) {
            const QString name = pick(taskNames);
            report(line + "TU " + name.toUtf8() + ' ' + QByteArray::number(seq));
            const int id = idByName(db.database(), QStringLiteral("tasks"), name);
            // Reads the current link and hands it back, so the update does not detach the task
            // from its customer.
            const int customerId = tasks.taskById(id).value(QStringLiteral("customerId")).toInt();
            ok = tasks.updateTask(
                id, name, rng.bounded(2u) == 1, QDateTime::currentDateTimeUtc().addDays(2),
                1 + int(rng.bounded(100u)), customerId, QStringLiteral("v%1").arg(seq));
        } else {
            const QString name = pick(taskNames);
            report(line + "TD " + name.toUtf8());
            ok = tasks.deleteTask(idByName(db.database(), QStringLiteral("tasks"), name));
            if (ok)
                taskNames.removeOne(name);
        }
        // Sent only after the service has returned. From an "A" on the parent demands that the
        // write survives the kill; after an "F" it demands that the old state is still there.
        report((ok ? "A " : "F ") + QByteArray::number(seq));
    }
    return 0;
}

// ---------------------------------------------------------------- the checks

// What the file holds for one customer or task, as far as the writes decide it.
struct Entity
{
    bool exists = false;
    int version = 0; // customers: generation; tasks: the number in the notes
    int count = 0;   // customers: number of contacts
    bool operator==(const Entity &o) const
    {
        // Two absent entities are equal whatever their numbers say; version and count matter only
        // when both exist.
        return exists == o.exists && (!exists || (version == o.version && count == o.count));
    }
};

QString describe(const Entity &e)
{
    return e.exists ? QStringLiteral("v%1/%2").arg(e.version).arg(e.count)
                    : QStringLiteral("absent");
}

// One announced write, with the state its row must have if the write lands.
struct Write
{
    QString op;
    QString name;
    Entity after;
    // The first letter of the op gives the kind, so CU on c3-9 becomes "C:c3-9", the same key that
    // readFile builds. All ops on one row thus share one key.
    QString key() const { return op.at(0) + QLatin1Char(':') + name; }
};

// Takes a "B" line split at spaces, which works because the names hold none. "B 17 CU c3-9 300017
// 4" gives op CU, name c3-9 and an existing state with version 300017 and count 4. Lines that are
// too short and unknown ops give nullopt, which fails the test.
std::optional<Write> parseBegin(const QList<QByteArray> &f)
{
    if (f.size() < 4)
        return std::nullopt;
    Write w;
    w.op = QString::fromLatin1(f.at(2));
    w.name = QString::fromUtf8(f.at(3));
    if (w.op == QLatin1String("CC") || w.op == QLatin1String("CU")) {
        if (f.size() < 6)
            return std::nullopt;
        w.after = { true, f.at(4).toInt(), f.at(5).toInt() };
    } else if (w.op == QLatin1String("TC") || w.op == QLatin1String("TU")) {
        if (f.size() < 5)
            return std::nullopt;
        // Tasks have no contacts, so the count is 0, as readFile also sets it. The customer name
        // in a TC line is not part of the compared state.
        w.after = { true, f.at(4).toInt(), 0 };
    } else if (w.op == QLatin1String("CD") || w.op == QLatin1String("TD")) {
        w.after = {};
    } else {
        return std::nullopt;
    }
    return w;
}

} // namespace

// All rounds work on one database file, and m_expected grows along with it. Each round starts a
// writer, kills it, replays its report into m_expected and compares that with the file, so a row
// lost in a later round is noticed even if it was written in the first.
class TestCrashSafety : public QObject
{
    Q_OBJECT

    QString m_path;
    QMap<QString, Entity> m_expected; // "C:name" / "T:name" -> last acknowledged state

    // Reads the file through a connection of its own; fails the test on anything torn.
    QMap<QString, Entity> readFile(const QString &context)
    {
        QMap<QString, Entity> actual;
        const QString connection = QStringLiteral("crash-check");
        {
            // The database handle and its queries live in this block because removeDatabase below
            // needs them gone; Qt warns about a connection still in use otherwise. Reading the
            // file after a kill also makes SQLite recover from any journal left behind, so the
            // checks see the recovered state.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_path);
            if (!db.open()) {
                QTest::qFail(qPrintable(context + QStringLiteral(": cannot reopen the file")),
                             __FILE__, __LINE__);
                return {};
            }
            QSqlQuery q(db);
            // Records a failure but does not leave the function, so one pass can report several.
            // The caller must look at currentTestFailed afterwards.
            const auto expect = [&](bool condition, const QString &what) {
                if (!condition)
                    QTest::qFail(qPrintable(context + QStringLiteral(": ") + what), __FILE__,
                                 __LINE__);
                return condition;
            };

            // SQLite answers with a single row "ok" when it finds nothing wrong, and with
            // descriptions of the problems otherwise.
            expect(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()
                       && q.value(0).toString() == QLatin1String("ok"),
                   QStringLiteral("integrity check: ") + q.value(0).toString());

            q.exec(QStringLiteral("SELECT id, name, notes FROM customers"));
            QMap<int, QString> customerNames;
            QSqlQuery contacts(db);
            // Ordered by id so that the contacts come back as they were inserted, in the order
            // contactsOf produces. The statement is prepared once and bound anew for each
            // customer.
            contacts.prepare(QStringLiteral("SELECT value, label FROM customer_contacts "
                                            "WHERE customer_id = :id ORDER BY id"));
            while (q.next()) {
                const int id = q.value(0).toInt();
                const QString name = q.value(1).toString();
                customerNames.insert(id, name);
                // Takes "g300017/4" apart: mid(1) drops the g, and the split gives 300017 and 4. A
                // missing part reads as 0.
                const QStringList notes = q.value(2).toString().mid(1).split(QLatin1Char('/'));
                Entity e{ true, notes.value(0).toInt(), notes.value(1).toInt() };
                contacts.bindValue(QStringLiteral(":id"), id);
                contacts.exec();
                QStringList got;
                while (contacts.next())
                    got << contacts.value(0).toString() + QLatin1Char('|')
                            + contacts.value(1).toString();
                QStringList want;
                for (const QVariantMap &c : contactsOf(e.version, e.count))
                    want << c.value(QStringLiteral("value")).toString() + QLatin1Char('|')
                            + c.value(QStringLiteral("label")).toString();
                // A list replaced only in part would mix two generations or have the wrong length,
                // and either differs from the list built from the notes.
                expect(got == want,
                       QStringLiteral("customer %1 holds the contacts %2 instead of %3")
                           .arg(name, got.join(QLatin1Char(',')), want.join(QLatin1Char(','))));
                actual.insert(QStringLiteral("C:") + name, e);
            }

            expect(q.exec(QStringLiteral("SELECT COUNT(*) FROM customer_contacts WHERE customer_id "
                                         "NOT IN (SELECT id FROM customers)"))
                       && q.next() && q.value(0).toInt() == 0,
                   QStringLiteral("contacts of deleted customers are left"));

            q.exec(QStringLiteral("SELECT name, notes, customer_id FROM tasks"));
            while (q.next()) {
                const QString name = q.value(0).toString();
                const int customer = q.value(2).toInt();
                // A null customer_id reads as 0 and means no customer. Any other id must be in
                // customerNames, so this loop has to come after the one over the customers.
                expect(customer == 0 || customerNames.contains(customer),
                       QStringLiteral("task %1 still names the deleted customer %2")
                           .arg(name)
                           .arg(customer));
                // The notes "v17" give version 17, and the count stays 0 to match parseBegin.
                actual.insert(QStringLiteral("T:") + name,
                              Entity{ true, q.value(1).toString().mid(1).toInt(), 0 });
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return actual;
    }

    // Runs one writer, kills it after about delayMs of writing, and returns its report lines.
    QList<QByteArray> runAndKill(int round, quint32 seed, int delayMs)
    {
        QProcess writer;
        // Starts from this process's own environment, so the writer shares its settings, and adds
        // only the marker variable.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriterEnv), QStringLiteral("1"));
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(),
                     { QString::fromLatin1(kWriterFlag), m_path, QString::number(round),
                       QString::number(seed) });
        if (!writer.waitForStarted(10000))
            return {};
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Waits for the ready line for up to 20 seconds, and stops early if the writer dies.
        while (!out.contains("R\n") && clock.elapsed() < 20000
               && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(20);
            out += writer.readAllStandardOutput();
        }
        clock.restart();
        // Waits in short slices and keeps reading, so the kill comes at delayMs or a little later.
        // Reading along also keeps the pipe from filling up, which would block the writer in
        // report.
        while (clock.elapsed() < delayMs && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(5);
            out += writer.readAllStandardOutput();
        }
        // Must be taken before the kill, as the process is not running afterwards in either case.
        // It tells a killed writer from one that ended by itself, and the latter makes the round
        // fail.
        const bool wasRunning = writer.state() == QProcess::Running;
        writer.kill();
        writer.waitForFinished(10000);
        // Fetches what was still in the pipe. Without it an acknowledgement sent just before the
        // kill would be lost, and a later "B" and "A" pair could be missed altogether.
        out += writer.readAllStandardOutput();
        if (!wasRunning) {
            qWarning() << "the writer ended by itself:" << writer.exitCode()
                       << writer.readAllStandardError();
            return {};
        }
        QList<QByteArray> lines = out.split('\n');
        // Output ending in a newline leaves an empty last piece. A cut "B" belongs to a write that
        // had not begun, and a cut "A" leaves its write open, so dropping the fragment is right in
        // both cases.
        lines.removeLast(); // empty, or a line cut off by the kill
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::clearSettings();
        m_path = TestSupport::freshDbPath();
        // The schema and the account are made once, and the local manager is gone before the first
        // writer opens the file.
        DbManager db;
        QVERIFY(db.open(m_path));
        db.createSchema();
        AuthService auth(&db);
        QVERIFY(auth.registerUser(kUser, kPassword, QStringLiteral("Crash Test")));
    }

    void killedWritersLeaveWholeData()
    {
        // A seed given in the environment repeats the delays and the seeds of the writers. The
        // exact point of the kill still depends on the speed of the machine. The seed in use is
        // part of every failure message.
        const quint32 seed = qEnvironmentVariableIsSet("DAYLEDGER_CRASH_SEED")
            ? quint32(qEnvironmentVariableIntValue("DAYLEDGER_CRASH_SEED"))
            : QRandomGenerator::system()->generate();
        QRandomGenerator rng(seed);
        int acknowledged = 0;
        int landedUnacknowledged = 0;

        for (int round = 1; round <= kRounds; ++round) {
            // Between 20 and 419 ms of writing, so kills hit short and long runs.
            const int delayMs = 20 + int(rng.bounded(400u));
            const QString context = QStringLiteral("seed %1, round %2").arg(seed).arg(round);
            const QList<QByteArray> lines = runAndKill(round, rng.generate(), delayMs);
            QVERIFY2(!lines.isEmpty() && lines.first() == "R",
                     qPrintable(context + QStringLiteral(": no writer")));

            // Apply the acknowledged writes; keep the one that was under way at the kill.
            std::optional<Write> open;
            // Skips the ready line. The writer runs one write at a time, so at most one is open
            // when the loop ends.
            for (const QByteArray &line : lines.mid(1)) {
                const QList<QByteArray> f = line.split(' ');
                if (f.first() == "B") {
                    open = parseBegin(f);
                    QVERIFY2(open,
                             qPrintable(context + QStringLiteral(": bad line ")
                                        + QString::fromUtf8(line)));
                } else if (open && (f.first() == "A" || f.first() == "F")) {
                    // Only "A" changes the expected state. An "F" just closes the write, so a
                    // refused write that still altered the file fails the comparison below.
                    if (f.first() == "A") {
                        m_expected[open->key()] = open->after;
                        ++acknowledged;
                    }
                    open.reset();
                }
            }

            const QMap<QString, Entity> actual = readFile(context);
            // The failures in readFile are only recorded, so the test has to stop here itself.
            if (QTest::currentTestFailed())
                return;
            // Takes the keys of both sides: the expected ones reveal rows that were lost, and the
            // ones from the file reveal rows that should not exist, such as a deleted task that
            // came back.
            QSet<QString> keys(m_expected.keyBegin(), m_expected.keyEnd());
            for (auto it = actual.cbegin(); it != actual.cend(); ++it)
                keys.insert(it.key());
            for (const QString &key : keys) {
                // For a key missing on one side, value returns a default Entity, which counts as
                // absent.
                const Entity want = m_expected.value(key);
                const Entity got = actual.value(key);
                // If a task stood at v0 and its update to v31 was under way, the file may show
                // v0/0 or v31/0 and nothing else.
                if (open && key == open->key()) {
                    // The write under way landed whole or not at all.
                    QVERIFY2(got == want || got == open->after,
                             qPrintable(context
                                        + QStringLiteral(": %1 is %2, neither %3 nor %4")
                                              .arg(key, describe(got), describe(want),
                                                   describe(open->after))));
                    if (!(got == want))
                        ++landedUnacknowledged;
                    // What the file shows becomes the baseline, because the open write has now
                    // been decided. Keeping the old state would fail the next round whenever the
                    // write had landed.
                    m_expected[key] = got;
                    continue;
                }
                QVERIFY2(got == want,
                         qPrintable(context
                                    + QStringLiteral(": %1 is %2, acknowledged %3")
                                          .arg(key, describe(got), describe(want))));
            }
        }
        // Guards against a run that passes only because no writer got as far as finishing a write.
        QVERIFY2(acknowledged > 0, "no write was acknowledged");
        qInfo("seed %u: %d acknowledged writes, %d unacknowledged writes found landed", seed,
              acknowledged, landedUnacknowledged);
    }
};

int main(int argc, char *argv[])
{
    // Checked before isolate and the test run, so the child goes straight to the database path it
    // was given and does not run the tests itself.
    if (argc > 1 && qstrcmp(argv[1], kWriterFlag) == 0)
        return runWriter(argc, argv);
    TestSupport::isolate();
    QCoreApplication app(argc, argv);
    TestCrashSafety tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_crashsafety.moc"
