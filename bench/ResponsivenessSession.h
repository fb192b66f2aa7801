/*
 * Building a Session puts the services into a QML engine and shows the window; runAll() then signs
 * in and runs the wanted actions one after another. An action after sign-in starts from a clean
 * list, prepares everything up to one input, and hands that input with an end condition to
 * measure(). The end condition joins a counter raised by the task model's signals with the
 * expected state of the services or the model. Preparation and undoing stay outside the timing.
 * Samples gather in m_records, except those of the signal reactions, which a plain clock times
 * into m_reactions.
 */
#pragma once

// The application's pages on the real services (wired as the QML tests wire them) on a
// working copy of the generated file, driven through each user action with real mouse and
// key events, every action measured by the GUI probe.

#include "GuiProbe.h"
#include "QmlTestSetup.h"
#include "QuickDriver.h"
#include "ResponsivenessData.h"
#include "ResponsivenessReport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QStringList>
#include <QtTest/QTest>

#include <functional>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace Responsiveness {

using namespace QuickDriver;
using BenchSupport::handleOf;
using GuiProbe::Sample;

// Sent one character at a time through toLatin1(), so it has to stay plain Latin-1 text that a key
// click can type. The printed titles spell the word out and have to change with it.
inline const QString kSearchText = QStringLiteral("offer");
// The leading space is part of the suffix: saveTask() chops exactly this many characters to get
// the old name back.
inline const QString kEdited = QStringLiteral(" (edited)");

// The settings of a run. Session keeps a reference to this object and reads it during the actions.
struct Options
{
    std::vector<int> sizes{ 100000 };
    int customers = 100000;
    int reps = 20;
    // An upper limit for the slow delete action, not a fixed count: with reps 20 it runs 5 times,
    // with reps 3 it runs 3 times.
    int slowReps = 5;
    int startupRuns = 10;
    int unindexedRuns = 3;
    // Milliseconds of idling between an action and the next input, so that late work of one sample
    // does not run into the following one.
    int settleMs = 150;
    // Empty: the file is generated in the run's temporary home and goes with it.
    QString cacheDir;
    bool regenerate = false;
    QStringList actions;
    QString results;
    QString programDir;

    // An empty list means every action. Otherwise the key must match exactly, as in "search" or
    // "deletedone"; "signin" left out still signs in, but without a record.
    bool wants(const QString &key) const { return actions.isEmpty() || actions.contains(key); }
};

// One action with its samples in the order they were taken. For signal reactions the key and the
// title are the same text.
struct ActionRecord
{
    QString key;
    QString title;
    std::vector<Sample> samples;
};

// Owns the engine, the window's meter and the results of one run on one working copy. The actions
// write to that copy (done flags, names, deletions), so a later action works on what the earlier
// ones left there.
class Session
{
public:
    // Returns once the window is exposed, has drawn a frame and is active. The checks on the way
    // rely on fail() not returning, as the lines after them use the pointers at once.
    Session(const QString &workPath, const QString &pristinePath, const Options &options)
        : m_workPath(workPath)
        , m_pristinePath(pristinePath)
        , m_options(options)
        , m_setup(workPath, QDir::homePath() + QStringLiteral("/dayledger2.db"))
    {
        m_setup.qmlEngineAvailable(&m_engine);
        QQmlContext *context = m_engine.rootContext();
        // The cast gives null both when the property is absent and when it holds another type, so
        // the check below covers either case.
        m_tasks = qobject_cast<TaskService *>(
            context->contextProperty(QStringLiteral("taskService")).value<QObject *>());
        m_model = qobject_cast<TaskTableModel *>(
            context->contextProperty(QStringLiteral("taskModel")).value<QObject *>());
        if (!m_tasks || !m_model)
            fail("the task service is not in the QML context");
        // These five signals cover the ways the model can announce new content. The counter does
        // not tell them apart, so the measurements keep working if the model changes from a reset
        // to finer updates.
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
        // Needs the loaded window, and has to exist before the waits below because the first one
        // reads its frame counter.
        m_meter = std::make_unique<GuiProbe::ActionMeter>(m_window,
                                                          handleOf(QSqlDatabase::database()));
        m_stack = object(m_window->contentItem(), QStringLiteral("stack"));
        m_window->requestActivate();
        waitFor([this] { return m_window->isExposed() && m_meter->frames() > 0; },
                "the first frame");
        // Later actions send keys to the window and move the active focus, which depend on the
        // window being active.
        waitFor([this] { return m_window->isActive(); }, "the window to become active", 10'000);
    }

    const std::vector<ActionRecord> &records() const { return m_records; }

    // Kept apart from records() because these samples time a bare call, without user input or the
    // frame that follows it.
    const std::vector<ActionRecord> &reactions() const { return m_reactions; }

    // The order matters: sign-in opens the page that the others search for their controls, and the
    // deletion comes last because it changes the most rows and has to restore them from the
    // pristine file.
    void runAll()
    {
        const int reps = m_options.reps;
        signIn(reps); // also signs in for the actions after it
        // At most 5 repetitions here, since each one is repeated for every parameterless signal
        // and for the two extra calls.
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
    // Asked anew at each use, because signing in and out replaces the page on the stack.
    QObject *currentPage() const { return objectProperty(m_stack, "currentItem"); }
    bool stackSettled() const { return !m_stack->property("busy").toBool(); }

    // Waits for the stack's transition first and idles afterwards, so the pause counts from the
    // end of the transition and not from its start.
    void settle()
    {
        waitFor([this] { return stackSettled(); }, "the page stack");
        idle(m_options.settleMs);
    }

    QQuickItem *tasksPage() { return item(currentPage(), QStringLiteral("tasksPage")); }

    // Measures `input`; the action is over when the task model changed and `done` holds.
    Sample measure(const std::function<void()> &input, const std::function<bool()> &done)
    {
        // Read before the input is sent and compared with "greater than", so changes from the
        // preparation do not count. With 7 changes so far, the action can end at the 8th at the
        // earliest. An input that leaves the model untouched therefore does not end, even if
        // `done` already holds.
        const qint64 before = m_modelChanges;
        return m_meter->measure(input,
                                [this, before, done] { return m_modelChanges > before && done(); });
    }

    // Takes the samples by value and moves them into m_records, then prints a short progress line
    // from the stored record. The reference `r` is valid until the next push_back.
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
        // Row numbers are positions on the loaded page and go stale with the next reload, so
        // callers ask again for each repetition. The result is empty when no row fits; callers
        // treat that as a failure.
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
        // Each setter may reload the list by itself. The closing settle() lets those changes pass
        // before a measurement reads the counter.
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
        // Runs once even when sign-in is not wanted, because the other actions need the signed-in
        // page. That single sample is then dropped.
        for (int rep = 0; rep < (measured ? reps : 1); ++rep) {
            settle();
            // True from the second repetition on: the previous one ended signed in, so it has to
            // log out to reach the login page again.
            if (currentPage()->objectName() == QLatin1String("homePage")) {
                click(item(currentPage(), QStringLiteral("logoutButton")));
                waitFor(
                    [this] { return currentPage()->objectName() == QLatin1String("loginPage"); },
                    "the login page");
            }
            // The login page is current as soon as its name matches, while the transition may
            // still be running. The fields are filled and the button clicked after it has ended.
            settle();
            QObject *login = currentPage();
            item(login, QStringLiteral("userField"))->setProperty("text", kUser);
            item(login, QStringLiteral("passField"))->setProperty("text", kPassword);
            QQuickItem *button = item(login, QStringLiteral("signInButton"));
            idle(m_options.settleMs);
            // The first frame in which the new Tasks page has drawn a row.
            QPointer<QQuickItem> table;
            // The condition is tested repeatedly while the page is being built. The table is
            // looked up once and then remembered, which keeps the search through the item tree out
            // of the later tests.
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
        // Starting at methodOffset() leaves out the signals inherited from QObject. Signals with
        // parameters are skipped, as there are no arguments to send with them.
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
                // A bare call has no frame to wait for, so the one clock reading fills all three
                // times. Work that the call merely queues runs in settle() below, after the clock
                // was read, and is not part of the sample.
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
            // One cycle is 10 keystrokes for the 5 letters: steps 0 to 4 type "o" to "offer",
            // steps 5 to 9 erase to "offe" and on to the empty text. Step 6 gives left(10 - 6 -
            // 1), which is "off". 20 repetitions make two whole cycles.
            const int step = rep % (2 * kSearchText.size());
            const bool typing = step < kSearchText.size();
            text = typing ? kSearchText.left(step + 1)
                          : kSearchText.left(2 * kSearchText.size() - step - 1);
            const QString expected = text;
            // Zero marks an erasing step, for which the input below sends Backspace.
            const char key = typing ? kSearchText.at(step).toLatin1() : 0;
            samples.push_back(measure(
                [this, key] {
                    if (key)
                        QTest::keyClick(m_window, key);
                    else
                        QTest::keyClick(m_window, Qt::Key_Backspace);
                },
                [this, field, expected] {
                    // Both sides are compared: the field shows the text at once, while the
                    // service's filter may follow later. Ending on the field alone would miss the
                    // search itself.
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
            // The page moves on with each repetition and is not set back, so the list needs at
            // least reps + 1 pages: 20 repetitions end on page 21.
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
            // Back to the first page before each key press, since End on the last page would have
            // nothing to load. settle() lets this reload finish before the counter is read.
            m_tasks->loadPage(1);
            table->forceActiveFocus();
            settle();
            samples.push_back(measure([this] { QTest::keyClick(m_window, Qt::Key_End); },
                                      [this] {
                                          // With a single page the first page is also the last
                                          // one, and the second test alone would hold before the
                                          // key did anything.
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
            // The cycle starts at Low because resetList() has just chosen All, and no entry is
            // picked twice in a row. Each pick thus changes the filter. Band 3 is All, for which
            // the service uses -1.
            const int band = rep % 4;
            const int value = band < 3 ? m_tasks->levelFilterValue(band) : -1;
            click(box);
            waitFor([popup] { return popup->property("opened").toBool(); }, "the filter list");
            settle();
            // Looked up after the list has opened and settled, so that the entry exists and stands
            // where the click goes.
            QQuickItem *entry = itemWithText(objectProperty(popup, "contentItem"), names[band]);
            samples.push_back(measure([entry] { click(entry); },
                                      [this, value] {
                                          return m_tasks->filterLevel() == value
                                              && m_tasks->filterActive() == -1;
                                      }));
            // The next repetition clicks the box to open the list; with the list still showing,
            // that click would meet an open popup.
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
            // activeAt() is true for a done task, so the negation selects the pending ones.
            const std::vector<int> rows =
                shownRows(table, [this](int row) { return !m_model->activeAt(row); });
            if (rows.empty())
                fail("no pending task in sight on the first page");
            // Walks through the rows in sight and starts over at the end: with 12 rows, repetition
            // 13 takes the entry at index 1.
            const int row = rows[size_t(rep) % rows.size()];
            // The id is kept because the reload may move the task to another row. The end
            // condition finds it again by id and also requires it to be on the loaded page still.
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
            // Puts the task back to pending, so the supply of pending rows does not shrink and
            // each repetition meets the same kind of list.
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
            // Adds the suffix or takes it off, so each save really changes the name and repeated
            // saves do not make it longer: "Call" becomes "Call (edited)", and the next save of
            // that row makes it "Call" again.
            const QString renamed = name.endsWith(kEdited) ? name.chopped(kEdited.size())
                                                           : name + kEdited;
            doubleClick(visibleCellAt(table, 1, row));
            waitFor([dialog] { return dialog->property("opened").toBool(); }, "the task dialog");
            // Set after the dialog has opened, so that filling the dialog from the row cannot
            // overwrite it. The text is assigned and not typed because the save is what gets
            // timed.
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
            // activeCount() counts the done tasks here. At zero the end condition would hold
            // before the click and there would be nothing to delete.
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
            // Writes the rows back into the working file from the pristine one, outside the
            // service. The service has to load again afterwards for the list and its counts to
            // show them, which the next repetition's check depends on.
            restoreDoneTasks(m_workPath, m_pristinePath);
            m_tasks->loadPage(1);
            settle();
        }
        record(QStringLiteral("deletedone"),
               QStringLiteral("Delete Done (about 30 % of the tasks)"), std::move(samples));
    }

    QString m_workPath;
    QString m_pristinePath;
    // A reference, not a copy: the caller's Options must outlive the session.
    const Options &m_options;
    QmlTestSetup m_setup;
    // Declared after m_setup, so it is destroyed first, and the QML objects go while m_setup still
    // exists. Keep this order.
    QQmlApplicationEngine m_engine;
    TaskService *m_tasks = nullptr;
    TaskTableModel *m_model = nullptr;
    // Belongs to the engine, which deletes its root objects; the session does not delete it.
    QQuickWindow *m_window = nullptr;
    QObject *m_stack = nullptr;
    // Created in the constructor once the window exists. As a later member than the engine it is
    // destroyed before the window it watches.
    std::unique_ptr<GuiProbe::ActionMeter> m_meter;
    qint64 m_modelChanges = 0;
    std::vector<ActionRecord> m_records;
    std::vector<ActionRecord> m_reactions;
};

} // namespace Responsiveness
