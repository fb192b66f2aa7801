// Responsiveness benchmark: the real QML pages on the real services (wired as the QML tests
// wire them) over a generated file of one user with N tasks and 100k customers, driven with
// real mouse and key events. For every user action it records the longest stretch the GUI
// thread spent away from its event loop (a 1 ms probe timer) and the wall time from the input
// to the first frame showing the result; beside them the start of the real executable and of
// a minimal Qt Quick Controls window, process start to first frame.
//
// Each size runs in a child process of its own; the parent prints the tables (Markdown).
// Options:
//   --sizes=100000[,1000000]  task counts (default 100000)
//   --reps=20                 repetitions per action; --slow-reps=5 for Delete Done
//   --startup-runs=10         runs of each program for the start-up figures
//   --unindexed-runs=3        starts on a file without the indexes (0: skip)
//   --cache-dir=DIR           where the generated files are kept (default: $TMPDIR/dayledger-responsiveness)
//   --regenerate              generate the files again (done anyway after two weeks)
//   --actions=signin,search   only these actions (keys as in the table)
//   --results=FILE            also write the tables to FILE
// QT_QPA_PLATFORM is offscreen unless set (xcb under Xvfb works too).

#include "BenchData.h"
#include "BenchSupport.h"
#include "GuiProbe.h"
#include "QmlTestSetup.h"
#include "QuickDriver.h"
#include "ResponsivenessReport.h"
#include "StartupTiming.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QSettings>
#include <QSqlDatabase>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

Q_IMPORT_QML_PLUGIN(OrvaneQmlPlugin)

using namespace BenchSupport;
using namespace QuickDriver;
using GuiProbe::Sample;

namespace {

const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-password");
constexpr int kCustomers = 100000;
// Part of the cache file name: bump it when the generated data changes.
constexpr int kDataVersion = 1;
constexpr int kCacheDays = 14;
const QString kSearchText = QStringLiteral("offer");
const QString kEdited = QStringLiteral(" (edited)");

struct Options
{
    std::vector<int> sizes{ 100000 };
    int reps = 20;
    int slowReps = 5;
    int startupRuns = 10;
    int unindexedRuns = 3;
    int settleMs = 150;
    QString cacheDir;
    bool regenerate = false;
    QStringList actions;
    QString results;
    QString programDir;

    bool wants(const QString &key) const { return actions.isEmpty() || actions.contains(key); }
};

// ---------------------------------------------------------------- data

// One user with `size` tasks, about 30 % done and one in ten linked to a customer, and 100k
// customers with three contacts each; the indexes built by the application's own schema code.
// Kept under the cache directory; written under a temporary name first, so that an
// interrupted run leaves no half file behind.
QString ensureDatabase(int size, const Options &options)
{
    QDir().mkpath(options.cacheDir);
    const QString path = options.cacheDir
        + QStringLiteral("/tasks-%1-customers-%2-v%3.db")
              .arg(size)
              .arg(kCustomers)
              .arg(kDataVersion);
    // The due times lie within a year around the day of generation, so an old file has fewer
    // of them in the month the calendar shows; a file of an older schema would be upgraded by
    // every start measured on it.
    const QFileInfo cached(path);
    if (cached.exists() && !options.regenerate
        && cached.lastModified().daysTo(QDateTime::currentDateTime()) <= kCacheDays) {
        DbManager probe(QStringLiteral("probe"));
        if (probe.open(path) && !probe.upgradeNeeded())
            return path;
    }
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    QElapsedTimer clock;
    clock.start();
    {
        DbManager setup(QStringLiteral("generate"));
        AuthService registrar(&setup);
        if (!setup.open(partial))
            fail("cannot create " + partial.toStdString());
        setup.createSchema();
        if (!registrar.registerUser(kUser, kPassword, QStringLiteral("Bench User")))
            fail("cannot register the bench user");
    }
    sqlite3 *db = openDb(partial);
    BenchData::dropIndexes(db);
    BenchData::TaskGenerator generator;
    generator.n = size;
    generator.users = 1;
    generator.customersPerUser = kCustomers;
    generator.now = QDateTime::currentSecsSinceEpoch();
    generator.donePastPercent = 50;
    generator.doneFuturePercent = 10;
    generator.customerPercent = 10;
    execSql(db, "BEGIN");
    BenchData::insertCustomersWithContacts(db, generator.rng, 1, kCustomers);
    generator.insertTasks(db);
    execSql(db, "COMMIT");
    sqlite3_close(db);
    {
        DbManager indexer(QStringLiteral("index"));
        if (!indexer.open(partial))
            fail("cannot reopen " + partial.toStdString());
        indexer.createSchema();
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        fail("cannot move the generated file to " + path.toStdString());
    std::cout << "generated " << path.toStdString() << " in " << clock.elapsed() / 1000.0 << " s"
              << std::endl;
    return path;
}

// The done tasks that a Delete Done removed, back from the untouched cache file, through a
// connection of its own (untimed).
void restoreDoneTasks(const QString &workPath, const QString &pristinePath)
{
    sqlite3 *db = openDb(workPath);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *attach = nullptr;
    check(db, sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS pristine", -1, &attach, nullptr),
          "attach");
    const QByteArray file = pristinePath.toUtf8();
    sqlite3_bind_text(attach, 1, file.constData(), -1, SQLITE_TRANSIENT);
    check(db, sqlite3_step(attach), "attach");
    sqlite3_finalize(attach);
    // Named columns: the working copy may carry columns that a later schema added.
    std::string columns;
    sqlite3_stmt *info = nullptr;
    check(db,
          sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('tasks', 'pristine')", -1,
                             &info, nullptr),
          "columns");
    while (sqlite3_step(info) == SQLITE_ROW)
        columns += (columns.empty() ? "" : ", ")
            + std::string(reinterpret_cast<const char *>(sqlite3_column_text(info, 0)));
    sqlite3_finalize(info);
    execSql(db,
            "INSERT INTO main.tasks (" + columns + ") SELECT " + columns
                + " FROM pristine.tasks AS p WHERE p.active = 1"
                  " AND NOT EXISTS (SELECT 1 FROM main.tasks AS t WHERE t.id = p.id)");
    execSql(db, "DETACH DATABASE pristine");
    sqlite3_close(db);
}

// ---------------------------------------------------------------- the running application

struct ActionRecord
{
    QString key;
    QString title;
    std::vector<Sample> samples;
};

class Session
{
public:
    Session(const QString &workPath, const QString &pristinePath, const Options &options)
        : m_workPath(workPath)
        , m_pristinePath(pristinePath)
        , m_options(options)
        , m_setup(workPath, QDir::homePath() + QStringLiteral("/dayledger2.db"))
    {
        m_setup.qmlEngineAvailable(&m_engine);
        QQmlContext *context = m_engine.rootContext();
        m_tasks = qobject_cast<TaskService *>(
            context->contextProperty(QStringLiteral("taskService")).value<QObject *>());
        m_model = qobject_cast<TaskTableModel *>(
            context->contextProperty(QStringLiteral("taskModel")).value<QObject *>());
        if (!m_tasks || !m_model)
            fail("the task service is not in the QML context");
        QObject::connect(m_model, &QAbstractItemModel::modelReset, [this] { ++m_modelChanges; });
        QObject::connect(m_model, &QAbstractItemModel::layoutChanged, [this] { ++m_modelChanges; });
        QObject::connect(m_model, &QAbstractItemModel::dataChanged, [this] { ++m_modelChanges; });
        QObject::connect(m_model, &QAbstractItemModel::rowsInserted, [this] { ++m_modelChanges; });
        QObject::connect(m_model, &QAbstractItemModel::rowsRemoved, [this] { ++m_modelChanges; });

        m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvaneQml/Main.qml")));
        if (m_engine.rootObjects().isEmpty())
            fail("Main.qml did not load");
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        if (!m_window)
            fail("Main.qml has no window");
        m_meter = std::make_unique<GuiProbe::ActionMeter>(m_window,
                                                          handleOf(QSqlDatabase::database()));
        m_stack = object(m_window->contentItem(), QStringLiteral("stack"));
        m_window->requestActivate();
        waitFor([this] { return m_window->isExposed() && m_meter->frames() > 0; },
                "the first frame");
        waitFor([this] { return m_window->isActive(); }, "the window to become active", 10'000);
    }

    const std::vector<ActionRecord> &records() const { return m_records; }

    const std::vector<ActionRecord> &reactions() const { return m_reactions; }

    void runAll()
    {
        const int reps = m_options.reps;
        signIn(reps); // also signs in for the actions after it
        if (m_options.wants(QStringLiteral("reactions")))
            signalReactions(std::min(reps, 5));
        if (m_options.wants(QStringLiteral("search")))
            searchKeystroke(reps);
        if (m_options.wants(QStringLiteral("next")))
            nextPage(reps);
        if (m_options.wants(QStringLiteral("lastsearch")))
            lastPageOfSearch(reps);
        if (m_options.wants(QStringLiteral("level")))
            levelFilter(reps);
        if (m_options.wants(QStringLiteral("setdone")))
            setDone(reps);
        if (m_options.wants(QStringLiteral("save")))
            saveTask(reps);
        if (m_options.wants(QStringLiteral("deletedone")))
            deleteDone(std::min(reps, m_options.slowReps));
    }

private:
    QObject *currentPage() const { return objectProperty(m_stack, "currentItem"); }
    bool stackSettled() const { return !m_stack->property("busy").toBool(); }

    void settle()
    {
        waitFor([this] { return stackSettled(); }, "the page stack");
        idle(m_options.settleMs);
    }

    QQuickItem *tasksPage() { return item(currentPage(), QStringLiteral("tasksPage")); }

    // Measures `input`; the action is over when the task model changed and `done` holds.
    Sample measure(const std::function<void()> &input, const std::function<bool()> &done)
    {
        const qint64 before = m_modelChanges;
        return m_meter->measure(input,
                                [this, before, done] { return m_modelChanges > before && done(); });
    }

    void record(const QString &key, const QString &title, std::vector<Sample> samples)
    {
        m_records.push_back({ key, title, std::move(samples) });
        const ActionRecord &r = m_records.back();
        std::vector<double> gaps;
        for (const Sample &s : r.samples)
            gaps.push_back(s.gapMs);
        std::cout << "  " << r.key.toStdString() << ": gap median " << Report::median(gaps)
                  << " ms, worst " << Report::worst(gaps) << " ms" << std::endl;
    }

    // The rows of the page that a click can reach and that `wanted` accepts.
    std::vector<int> shownRows(QQuickItem *table, const std::function<bool(int)> &wanted) const
    {
        std::vector<int> rows;
        for (int row = 0; row < m_model->rowCountQml(); ++row) {
            if (wanted(row) && visibleCellAt(table, 1, row))
                rows.push_back(row);
        }
        return rows;
    }

    // A clean list: no filter, first page, the stored default order.
    void resetList()
    {
        m_tasks->setFilterName(QString());
        m_tasks->setFilterActive(-1);
        m_tasks->setFilterLevel(-1);
        m_tasks->loadPage(1);
        settle();
    }

    void signIn(int reps)
    {
        const bool measured = m_options.wants(QStringLiteral("signin"));
        std::vector<Sample> samples;
        for (int rep = 0; rep < (measured ? reps : 1); ++rep) {
            settle();
            if (currentPage()->objectName() == QLatin1String("homePage")) {
                click(item(currentPage(), QStringLiteral("logoutButton")));
                waitFor(
                    [this] { return currentPage()->objectName() == QLatin1String("loginPage"); },
                    "the login page");
            }
            settle();
            QObject *login = currentPage();
            item(login, QStringLiteral("userField"))->setProperty("text", kUser);
            item(login, QStringLiteral("passField"))->setProperty("text", kPassword);
            QQuickItem *button = item(login, QStringLiteral("signInButton"));
            idle(m_options.settleMs);
            // The first frame in which the new Tasks page has drawn a row.
            QPointer<QQuickItem> table;
            samples.push_back(
                measure([button] { click(button); },
                        [this, &table] {
                            QObject *page = currentPage();
                            if (!page || page->objectName() != QLatin1String("homePage"))
                                return false;
                            if (!table)
                                table = item(page, QStringLiteral("table"));
                            return m_model->rowCountQml() > 0 && cellAt(table, 1, 0) != nullptr;
                        }));
        }
        settle();
        if (measured)
            record(QStringLiteral("signin"), QStringLiteral("Sign-in to the drawn Tasks page"),
                   std::move(samples));
    }

    // What the pages do on one signal of the task service alone (emitted from here, on the
    // Tasks page with a clean list), and one reload of the current page: the share of each
    // in the actions, which emit several.
    void signalReactions(int reps)
    {
        resetList();
        std::vector<std::pair<QString, std::function<void()>>> triggers;
        const QMetaObject &meta = TaskService::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                triggers.emplace_back(
                    QString::fromLatin1(method.name()) + QStringLiteral("()"),
                    [this, method] { method.invoke(m_tasks, Qt::DirectConnection); });
        }
        triggers.emplace_back(QStringLiteral("loadPage(current page), the call alone"),
                              [this] { m_tasks->loadPage(m_tasks->currentPage()); });
        triggers.emplace_back(
            QStringLiteral("AuthService::deriveKey, the key derivation of a sign-in"),
            [] { AuthService::deriveKey(kPassword, QByteArray(32, 's')); });
        GuiProbe::StatementProfile &profile = m_meter->profile();
        for (const auto &trigger : triggers) {
            std::vector<Sample> samples;
            for (int rep = 0; rep < reps; ++rep) {
                Sample sample;
                QElapsedTimer clock;
                profile.begin();
                clock.start();
                trigger.second();
                sample.gapMs = sample.busyMs = sample.wallMs = clock.nsecsElapsed() / 1e6;
                sample.statements = profile.end();
                samples.push_back(std::move(sample));
                settle();
            }
            m_reactions.push_back({ trigger.first, trigger.first, std::move(samples) });
        }
        resetList();
    }

    // "offer" typed key by key, then erased key by key: every keystroke is one sample.
    void searchKeystroke(int reps)
    {
        resetList();
        QQuickItem *field = item(tasksPage(), QStringLiteral("searchName"));
        click(field);
        settle();
        std::vector<Sample> samples;
        QString text;
        for (int rep = 0; rep < reps; ++rep) {
            const int step = rep % (2 * kSearchText.size());
            const bool typing = step < kSearchText.size();
            text = typing ? kSearchText.left(step + 1)
                          : kSearchText.left(2 * kSearchText.size() - step - 1);
            const QString expected = text;
            const char key = typing ? kSearchText.at(step).toLatin1() : 0;
            samples.push_back(measure(
                [this, key] {
                    if (key)
                        QTest::keyClick(m_window, key);
                    else
                        QTest::keyClick(m_window, Qt::Key_Backspace);
                },
                [this, field, expected] {
                    return field->property("text").toString() == expected
                        && m_tasks->filterName() == expected;
                }));
            idle(m_options.settleMs);
        }
        record(QStringLiteral("search"),
               QStringLiteral("Search keystroke (\"offer\" typed, then erased)"),
               std::move(samples));
        resetList();
    }

    void nextPage(int reps)
    {
        resetList();
        QQuickItem *next = item(tasksPage(), QStringLiteral("nextButton"));
        std::vector<Sample> samples;
        for (int rep = 0; rep < reps; ++rep) {
            const int target = m_tasks->currentPage() + 1;
            samples.push_back(measure([next] { click(next); },
                                      [this, target] { return m_tasks->currentPage() == target; }));
            idle(m_options.settleMs);
        }
        record(QStringLiteral("next"), QStringLiteral("Next page (no filter)"), std::move(samples));
        resetList();
    }

    // The End key of the list, with the search text set and the focus on the table.
    void lastPageOfSearch(int reps)
    {
        resetList();
        m_tasks->setFilterName(kSearchText);
        QQuickItem *table = item(tasksPage(), QStringLiteral("table"));
        std::vector<Sample> samples;
        for (int rep = 0; rep < reps; ++rep) {
            m_tasks->loadPage(1);
            table->forceActiveFocus();
            settle();
            samples.push_back(measure([this] { QTest::keyClick(m_window, Qt::Key_End); },
                                      [this] {
                                          return m_tasks->totalPages() > 1
                                              && m_tasks->currentPage() == m_tasks->totalPages();
                                      }));
        }
        record(QStringLiteral("lastsearch"),
               QStringLiteral("Last page of a search (End key, \"offer\")"), std::move(samples));
        resetList();
    }

    // An entry picked in the open filter box: Low, Medium, High, All in turn.
    void levelFilter(int reps)
    {
        resetList();
        QQuickItem *box = item(tasksPage(), QStringLiteral("activeFilter"));
        QObject *popup = objectProperty(box, "popup");
        const QString names[] = { QStringLiteral("Low"), QStringLiteral("Medium"),
                                  QStringLiteral("High"), QStringLiteral("All") };
        std::vector<Sample> samples;
        for (int rep = 0; rep < reps; ++rep) {
            const int band = rep % 4;
            const int value = band < 3 ? m_tasks->levelFilterValue(band) : -1;
            click(box);
            waitFor([popup] { return popup->property("opened").toBool(); }, "the filter list");
            settle();
            QQuickItem *entry = itemWithText(objectProperty(popup, "contentItem"), names[band]);
            samples.push_back(measure([entry] { click(entry); },
                                      [this, value] {
                                          return m_tasks->filterLevel() == value
                                              && m_tasks->filterActive() == -1;
                                      }));
            waitFor([popup] { return !popup->property("visible").toBool(); },
                    "the filter list to close");
            idle(m_options.settleMs);
        }
        record(QStringLiteral("level"), QStringLiteral("Level filter (Low, Medium, High, All)"),
               std::move(samples));
        resetList();
    }

    // Set Done in the row menu of a pending task of the first page; set back untimed.
    void setDone(int reps)
    {
        resetList();
        QQuickItem *page = tasksPage();
        QQuickItem *table = item(page, QStringLiteral("table"));
        QObject *menu = object(page, QStringLiteral("taskActionDialog"));
        QQuickItem *toggle = item(menu, QStringLiteral("actionToggle"));
        std::vector<Sample> samples;
        for (int rep = 0; rep < reps; ++rep) {
            const std::vector<int> rows =
                shownRows(table, [this](int row) { return !m_model->activeAt(row); });
            if (rows.empty())
                fail("no pending task in sight on the first page");
            const int row = rows[size_t(rep) % rows.size()];
            const int id = m_model->taskIdAt(row);
            click(visibleCellAt(table, 1, row), Qt::RightButton);
            waitFor([menu] { return menu->property("opened").toBool(); }, "the row menu");
            settle();
            samples.push_back(measure([toggle] { click(toggle); },
                                      [this, id] {
                                          const int at = m_model->rowForId(id);
                                          return at >= 0 && m_model->activeAt(at);
                                      }));
            waitFor([menu] { return !menu->property("visible").toBool(); },
                    "the row menu to close");
            m_tasks->toggleDone(id);
            settle();
        }
        record(QStringLiteral("setdone"), QStringLiteral("Set Done from the row menu"),
               std::move(samples));
        resetList();
    }

    // The task dialog opened on a row, its name changed, Save pressed.
    void saveTask(int reps)
    {
        resetList();
        QQuickItem *page = tasksPage();
        QQuickItem *table = item(page, QStringLiteral("table"));
        QObject *dialog = object(page, QStringLiteral("taskDialog"));
        QQuickItem *nameField = item(dialog, QStringLiteral("nameField"));
        QQuickItem *save = item(dialog, QStringLiteral("saveButton"));
        std::vector<Sample> samples;
        for (int rep = 0; rep < reps; ++rep) {
            const std::vector<int> rows = shownRows(table, [](int) { return true; });
            if (rows.empty())
                fail("no task in sight on the first page");
            const int row = rows[size_t(rep) % rows.size()];
            const int id = m_model->taskIdAt(row);
            const QString name = m_model->nameAt(row);
            const QString renamed = name.endsWith(kEdited) ? name.chopped(kEdited.size())
                                                           : name + kEdited;
            doubleClick(visibleCellAt(table, 1, row));
            waitFor([dialog] { return dialog->property("opened").toBool(); }, "the task dialog");
            nameField->setProperty("text", renamed);
            settle();
            samples.push_back(measure([save] { click(save); },
                                      [this, id, renamed] {
                                          const int at = m_model->rowForId(id);
                                          return at >= 0 && m_model->nameAt(at) == renamed;
                                      }));
            waitFor([dialog] { return !dialog->property("visible").toBool(); },
                    "the task dialog to close");
            idle(m_options.settleMs);
        }
        record(QStringLiteral("save"),
               QStringLiteral("Task save in the task dialog (name changed)"), std::move(samples));
        resetList();
    }

    // Yes in the confirmation of Delete Done; the done tasks come back untimed from the cache.
    void deleteDone(int reps)
    {
        resetList();
        QQuickItem *page = tasksPage();
        QQuickItem *button = item(page, QStringLiteral("deleteDoneButton"));
        QObject *confirm = object(page, QStringLiteral("confirmDeleteInactive"));
        std::vector<Sample> samples;
        for (int rep = 0; rep < reps; ++rep) {
            if (m_tasks->activeCount() == 0)
                fail("no done task to delete");
            click(button);
            waitFor([confirm] { return confirm->property("opened").toBool(); }, "the confirmation");
            settle();
            QQuickItem *yes = itemWithText(confirm, QStringLiteral("Yes"));
            samples.push_back(
                measure([yes] { click(yes); }, [this] { return m_tasks->activeCount() == 0; }));
            waitFor([confirm] { return !confirm->property("visible").toBool(); },
                    "the confirmation to close");
            restoreDoneTasks(m_workPath, m_pristinePath);
            m_tasks->loadPage(1);
            settle();
        }
        record(QStringLiteral("deletedone"),
               QStringLiteral("Delete Done (about 30 % of the tasks)"), std::move(samples));
    }

    QString m_workPath;
    QString m_pristinePath;
    const Options &m_options;
    QmlTestSetup m_setup;
    QQmlApplicationEngine m_engine;
    TaskService *m_tasks = nullptr;
    TaskTableModel *m_model = nullptr;
    QQuickWindow *m_window = nullptr;
    QObject *m_stack = nullptr;
    std::unique_ptr<GuiProbe::ActionMeter> m_meter;
    qint64 m_modelChanges = 0;
    std::vector<ActionRecord> m_records;
    std::vector<ActionRecord> m_reactions;
};

// ---------------------------------------------------------------- start-up

QJsonObject measureStartup(const QString &workPath, const QString &pristinePath,
                           const Options &options)
{
    const QString app = options.programDir + QStringLiteral("/../app/dayledger");
    const QString minimal = options.programDir
        + QStringLiteral("/minimal_window/bench_minimal_window");
    for (const QString &program : { app, minimal }) {
        if (!QFileInfo(program).isExecutable())
            fail("missing program " + program.toStdString() + " (build the whole project)");
    }
    QSettings settings(QString::fromLatin1(SettingsService::Organization),
                       QString::fromLatin1(SettingsService::Application));
    const auto useDatabase = [&settings](const QString &path) {
        settings.setValue(QStringLiteral("dbPath"), path);
        settings.sync();
    };

    QJsonArray appRuns, minimalRuns, unindexedRuns;
    useDatabase(workPath);
    // Alternating, so that both meet the same state of the machine.
    for (int run = 0; run < options.startupRuns; ++run) {
        minimalRuns.append(StartupTiming::firstFrameMs(minimal));
        appRuns.append(StartupTiming::firstFrameMs(app));
    }
    const QString unindexed = QDir::homePath() + QStringLiteral("/unindexed.db");
    // A start killed in the middle may leave a journal beside the file.
    const auto removeUnindexed = [&unindexed] {
        for (const QString &suffix : { QString(), QStringLiteral("-journal"),
                                       QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(unindexed + suffix);
    };
    for (int run = 0; run < options.unindexedRuns; ++run) {
        removeUnindexed();
        if (!QFile::copy(pristinePath, unindexed))
            fail("cannot copy the database");
        sqlite3 *db = openDb(unindexed);
        BenchData::dropIndexes(db);
        sqlite3_close(db);
        useDatabase(unindexed);
        unindexedRuns.append(StartupTiming::firstFrameMs(app));
    }
    removeUnindexed();
    useDatabase(QString());
    return { { QStringLiteral("app"), appRuns },
             { QStringLiteral("minimal"), minimalRuns },
             { QStringLiteral("unindexed"), unindexedRuns } };
}

// ---------------------------------------------------------------- one size

QJsonObject toJson(const ActionRecord &record)
{
    QJsonArray samples;
    for (const Sample &s : record.samples) {
        QJsonArray statements;
        for (const auto &entry : s.statements)
            statements.append(QJsonArray{ QString::fromStdString(entry.sql), entry.ms });
        samples.append(QJsonObject{ { QStringLiteral("gap"), s.gapMs },
                                    { QStringLiteral("busy"), s.busyMs },
                                    { QStringLiteral("wall"), s.wallMs },
                                    { QStringLiteral("framed"), s.framed },
                                    { QStringLiteral("frame"), s.frameMs },
                                    { QStringLiteral("polish"), s.polishMs },
                                    { QStringLiteral("statements"), statements } });
    }
    return { { QStringLiteral("key"), record.key },
             { QStringLiteral("title"), record.title },
             { QStringLiteral("samples"), samples } };
}

// The one-minute load average: the figures mean little on a machine that was busy.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0);
}

int runSize(int size, const Options &options, const QString &resultPath, char *program)
{
    IsolatedHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    QApplication app(argc, &program);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    const QString pristine = ensureDatabase(size, options);

    const QString work = home.path() + QStringLiteral("/work.db");
    if (!QFile::copy(pristine, work))
        fail("cannot copy the database");

    QJsonObject result{ { QStringLiteral("size"), size },
                        { QStringLiteral("platform"), QGuiApplication::platformName() },
                        { QStringLiteral("load_before"), loadAverage() },
                        { QStringLiteral("file_mib"), QFileInfo(pristine).size() / 1048576.0 } };
    if (options.wants(QStringLiteral("startup"))) {
        std::cout << "== " << size << " tasks: start-up" << std::endl;
        result.insert(QStringLiteral("startup"), measureStartup(work, pristine, options));
    }
    std::cout << "== " << size << " tasks: actions" << std::endl;
    QJsonArray actions;
    QJsonArray reactions;
    {
        Session session(work, pristine, options);
        session.runAll();
        for (const ActionRecord &record : session.records())
            actions.append(toJson(record));
        for (const ActionRecord &record : session.reactions())
            reactions.append(toJson(record));
    }
    result.insert(QStringLiteral("actions"), actions);
    result.insert(QStringLiteral("reactions"), reactions);
    result.insert(QStringLiteral("load_after"), loadAverage());
    QFile out(resultPath);
    if (!out.open(QIODevice::WriteOnly)
        || out.write(QJsonDocument(result).toJson(QJsonDocument::Compact)) < 0)
        fail("cannot write " + resultPath.toStdString());
    std::cout.flush();
    return 0;
}

Options parse(int argc, char **argv)
{
    Options options;
    options.cacheDir = QDir::tempPath() + QStringLiteral("/dayledger-responsiveness");
    options.programDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const auto number = [](const char *text) { return int(std::strtol(text, nullptr, 10)); };
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = arg.section(QLatin1Char('='), 1);
        const char *raw = std::strchr(argv[i], '=') ? std::strchr(argv[i], '=') + 1 : "";
        if (arg.startsWith(QLatin1String("--sizes="))) {
            options.sizes.clear();
            for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                options.sizes.push_back(item.toInt());
        } else if (arg.startsWith(QLatin1String("--reps="))) {
            options.reps = number(raw);
        } else if (arg.startsWith(QLatin1String("--slow-reps="))) {
            options.slowReps = number(raw);
        } else if (arg.startsWith(QLatin1String("--startup-runs="))) {
            options.startupRuns = number(raw);
        } else if (arg.startsWith(QLatin1String("--unindexed-runs="))) {
            options.unindexedRuns = number(raw);
        } else if (arg.startsWith(QLatin1String("--cache-dir="))) {
            options.cacheDir = QFileInfo(value).absoluteFilePath();
        } else if (arg == QLatin1String("--regenerate")) {
            options.regenerate = true;
        } else if (arg.startsWith(QLatin1String("--actions="))) {
            options.actions = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (arg.startsWith(QLatin1String("--results="))) {
            options.results = value;
        } else {
            fail("unknown option " + arg.toStdString());
        }
    }
    if (options.sizes.empty() || options.reps < 1 || options.slowReps < 1)
        fail("nothing to measure");
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    char resultsTemplate[] = "/tmp/bench_responsiveness_XXXXXX";
    if (!mkdtemp(resultsTemplate))
        fail("cannot create the results directory");
    const QString resultsDir = QString::fromLocal8Bit(resultsTemplate);

    std::vector<QJsonObject> results;
    for (int size : options.sizes) {
        const QString resultPath = resultsDir + QStringLiteral("/%1.json").arg(size);
        std::cout.flush();
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(runSize(size, options, resultPath, argv[0]));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            std::cerr << "bench: the run for " << size << " tasks failed" << std::endl;
            QDir(resultsDir).removeRecursively();
            return 1;
        }
        QFile in(resultPath);
        if (!in.open(QIODevice::ReadOnly))
            fail("no results for " + std::to_string(size));
        results.push_back(QJsonDocument::fromJson(in.readAll()).object());
    }
    QDir(resultsDir).removeRecursively();

    Report::Options reportOptions;
    reportOptions.reps = options.reps;
    reportOptions.slowReps = options.slowReps;
    reportOptions.startupRuns = options.startupRuns;
    reportOptions.unindexedRuns = options.unindexedRuns;
    const std::string text = Report::markdown(results, reportOptions);
    std::cout << '\n' << text << std::flush;
    if (!options.results.isEmpty()) {
        QFile out(options.results);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(text.data(), qint64(text.size())) < 0)
            fail("cannot write " + options.results.toStdString());
    }
    return 0;
}
