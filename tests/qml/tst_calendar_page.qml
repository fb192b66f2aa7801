import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 1300
    height: 700

    Component {
        id: stackComponent
        StackView {
            anchors.fill: parent
        }
    }
    Component {
        id: homeComponent
        HomePage {
        }
    }

    SignalSpy {
        id: changedSpy
        target: taskService
        signalName: "tasksChanged"
    }

    TestCase {
        id: testCase
        name: "CalendarPage"
        when: windowShown

        property var home: null
        property var page: null

        function init() {
            // A user of his own per test, so that no task of another test shows.
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("cal"), "password1"));
            const stack = createTemporaryObject(stackComponent, top);
            stack.push(homeComponent, {
                    "stackView": stack,
                    "initialTabIndex": 1
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            home = stack.currentItem;
            page = TestUtil.findByName(home, "calendarPage");
            verify(page.visible);
        }

        function cleanup() {
            for (const name of ["tasksDialog", "taskActionDialog", "monthDialog"]) {
                const d = TestUtil.findByName(page, name);
                if (d)
                    d.close();
            }
            const taskDialog = TestUtil.findByName(home, "taskDialog");
            if (taskDialog)
                taskDialog.close();
            auth.logout();
            home = null;
            page = null;
        }

        function key(y, m, d) {
            return page.formatDateKey(new Date(y, m, d));
        }

        // Stores a task the way the task dialog does: its due time as UTC text.
        function addTask(name, y, m, d, h, mi, done, level) {
            verify(taskService.createTask(name, new Date(y, m, d, h, mi).toISOString(), done === true, level || 1, -1, ""));
        }

        function idOf(dateKey, title) {
            const list = taskService.tasksForDate(dateKey);
            for (let i = 0; i < list.length; ++i) {
                if (list[i].title === title)
                    return list[i].id;
            }
            return -1;
        }

        // Chooses the month through the month dialog, as the user does.
        function showMonth(y, m) {
            mouseClick(TestUtil.findByName(page, "monthTitle"));
            const dialog = TestUtil.findByName(page, "monthDialog");
            tryCompare(dialog, "opened", true);
            TestUtil.findByName(dialog, "monthCombo").currentIndex = m;
            TestUtil.findByName(dialog, "yearSpin").value = y;
            mouseClick(TestUtil.findByText(dialog, "OK"));
            tryCompare(dialog, "visible", false);
            compare(page.month, m);
            compare(page.year, y);
            settle();
        }

        // New cells get their place and size in the next layout pass; clicks need them.
        function settle() {
            const grid = TestUtil.findByName(page, "calendarGrid");
            tryVerify(() => {
                    const cells = TestUtil.findAll(grid, item => item.objectName.startsWith("dayCell_"));
                    return cells.length === page.rowsCount() * 7 && cells.every(c => c.width > 0 && c.height > 0);
                });
        }

        function cell(dateKey) {
            const c = TestUtil.findByName(page, "dayCell_" + dateKey);
            verify(c, "no cell for " + dateKey);
            return c;
        }

        function chips(c) {
            return TestUtil.findAll(c, item => item.objectName === "taskChip");
        }

        function dayList() {
            return TestUtil.findByName(page, "tasksDialog");
        }

        function test_grid_geometry_data() {
            return [
                // 1 February 2021 is a Monday.
                {
                    "tag": "28 days from a Monday",
                    "y": 2021,
                    "m": 1,
                    "rows": 4,
                    "first": "2021-02-01",
                    "last": "2021-02-28"
                },
                // 1 August 2021 is a Sunday.
                {
                    "tag": "31 days from a Sunday",
                    "y": 2021,
                    "m": 7,
                    "rows": 6,
                    "first": "2021-07-26",
                    "last": "2021-09-05"
                }, {
                    "tag": "30 days from a Wednesday",
                    "y": 2025,
                    "m": 9,
                    "rows": 5,
                    "first": "2025-09-29",
                    "last": "2025-11-02"
                }];
        }

        function test_grid_geometry(data) {
            // Tasks on the first and last cell of the grid, loaded with the month; at
            // the edges of their local days, whose UTC date east or west of UTC lies
            // outside the grid.
            const f = data.first.split("-").map(Number);
            const l = data.last.split("-").map(Number);
            addTask("First cell", f[0], f[1] - 1, f[2], 0, 15);
            addTask("Last cell", l[0], l[1] - 1, l[2], 23, 45);
            showMonth(data.y, data.m);
            compare(page.rowsCount(), data.rows);
            compare(page.monthStartDate, data.first);
            compare(page.monthEndDate, data.last);
            const cells = TestUtil.findAll(page, item => item.objectName.startsWith("dayCell_"));
            compare(cells.length, data.rows * 7);
            // The cells fill the grid in as many rows, each of the same height.
            const rowTops = new Set(cells.map(c => Math.round(c.y)));
            compare(rowTops.size, data.rows);
            const grid = TestUtil.findByName(page, "calendarGrid");
            const bottom = Math.max(...cells.map(c => c.y + c.height));
            verify(Math.abs(bottom - grid.height) <= 1);
            for (const edge of [{
                    "key": data.first,
                    "name": "First cell"
                }, {
                    "key": data.last,
                    "name": "Last cell"
                }]) {
                const c = cell(edge.key);
                const inMonth = Number(edge.key.substr(5, 2)) - 1 === data.m;
                compare(c.inMonth, inMonth);
                compare(Qt.colorEqual(c.color, inMonth ? "#111214" : "#000000"), true);
                const number = TestUtil.findByName(c, "dayNumber");
                compare(Qt.colorEqual(number.color, inMonth ? "white" : "#8c8c8c"), true);
                const shown = chips(c);
                compare(shown.length, 1);
                verify(shown[0].modelData.label.endsWith(Bidi.isolate(edge.name)));
            }
        }

        function test_keyboard_moves_selection_data() {
            return [{
                    "tag": "Right on the last day",
                    "from": [2021, 1, 28],
                    "key": Qt.Key_Right,
                    "to": "2021-03-01",
                    "month": 2,
                    "year": 2021
                }, {
                    "tag": "Left on the first day",
                    "from": [2021, 2, 1],
                    "key": Qt.Key_Left,
                    "to": "2021-02-28",
                    "month": 1,
                    "year": 2021
                }, {
                    "tag": "Down across the year",
                    "from": [2021, 11, 28],
                    "key": Qt.Key_Down,
                    "to": "2022-01-04",
                    "month": 0,
                    "year": 2022
                }, {
                    "tag": "Up within the month",
                    "from": [2021, 11, 28],
                    "key": Qt.Key_Up,
                    "to": "2021-12-21",
                    "month": 11,
                    "year": 2021
                }];
        }

        function test_keyboard_moves_selection(data) {
            addTask("Next month task", 2021, 2, 3, 10, 0);
            showMonth(data.from[0], data.from[1]);
            page.selectDate(new Date(data.from[0], data.from[1], data.from[2]));
            verify(page.activeFocus);
            keyClick(data.key);
            compare(page.formatDateKey(page.selectedDate), data.to);
            compare(page.month, data.month);
            compare(page.year, data.year);
            verify(cell(data.to).selected);
            // The new month's range is loaded: its tasks show at once.
            if (data.month === 2 && data.year === 2021)
                compare(chips(cell("2021-03-03")).length, 1);
        }

        // The chips that fit, in the service's order, then "+N more" for the rest, which opens
        // the whole list. A done task is ticked and struck through, a pending one past its
        // due time in the overdue colour.
        function test_day_list_data() {
            return [{
                    "tag": "more than fit",
                    "count": 5,
                    "text": "5 tasks"
                }, {
                    "tag": "one task",
                    "count": 1,
                    "text": "1 task"
                }, {
                    "tag": "no task",
                    "count": 0,
                    "text": "No tasks for this date"
                }];
        }

        function test_day_list(data) {
            const names = ["Call <b>Acme</b> & co", "Write report", "Ship parcel", "Mail", "Fax"];
            for (let i = 0; i < data.count; ++i)
                addTask(names[i], 2026, 2, 5, 9 + i, 15, i === 1, 10 + 30 * i);
            showMonth(2026, 2);
            const c = cell("2026-03-05");
            compare(c.count, data.count);
            const shown = chips(c);
            const fit = Math.min(data.count, c.chipSlots);
            verify(c.chipSlots >= 2);
            compare(shown.length, fit);
            const more = TestUtil.findByName(c, "moreLink");
            compare(more.visible, data.count > fit);
            if (data.count > 0) {
                // Chips keep the service's order and show markup typed by the user as text.
                compare(shown[0].modelData.title, names[0]);
                const chipText = TestUtil.findByName(shown[0], "chipText");
                verify(chipText.text.indexOf("&lt;b&gt;Acme&lt;/b&gt; &amp; co") >= 0, chipText.text);
                verify(chipText.text.indexOf("<b>") < 0, chipText.text);
                compare(Qt.colorEqual(chipText.color, "#ffab91"), true);
            }
            if (data.count > 1) {
                const doneText = TestUtil.findByName(shown[1], "chipText");
                verify(doneText.text.indexOf("&#10003; <s>") >= 0, doneText.text);
                compare(Qt.colorEqual(doneText.color, "#b0b0b0"), true);
            }
            if (more.visible) {
                compare(more.text, "+" + (data.count - fit) + " more");
                waitForItemPolished(more.parent);
                mouseClick(more);
            } else {
                page.openTasksDialog(new Date(2026, 2, 5));
            }
            const list = dayList();
            tryCompare(list, "opened", true);
            compare(list.dialogDateKey, "2026-03-05");
            compare(list.dialogTasks.length, data.count);
            verify(TestUtil.findByText(list, data.text));
            const entries = TestUtil.findAll(list, item => item.objectName === "entryText");
            if (data.count > 1) {
                verify(entries[1].text.indexOf("&#10003; <s>") >= 0, entries[1].text);
                compare(Qt.colorEqual(entries[0].color, "#ffab91"), true);
            }
        }

        // A cell shows as many chips as its size holds: far more than two on a large screen.
        function test_chips_per_cell_size_data() {
            return [{
                    "tag": "1024 x 600",
                    "width": 1024,
                    "height": 600
                }, {
                    "tag": "1300 x 700",
                    "width": 1300,
                    "height": 700
                }, {
                    "tag": "2560 x 1440",
                    "width": 2560,
                    "height": 1440,
                    "atLeast": 6
                }];
        }

        function test_chips_per_cell_size(data) {
            for (let i = 0; i < 12; ++i)
                addTask("Task " + i, 2026, 2, 11, 8, i, false);
            top.width = data.width;
            top.height = data.height;
            showMonth(2026, 2);
            const c = cell("2026-03-11");
            tryVerify(() => Math.abs(c.width - (TestUtil.findByName(page, "calendarGrid").width - 24) / 7) < 1);
            const shown = chips(c);
            verify(shown.length >= (data.atLeast || 1), String(shown.length));
            // Every chip lies inside its cell, and one more would not.
            const column = TestUtil.findByName(c, "chipColumn");
            waitForItemPolished(column);
            for (const chip of shown) {
                const bottom = chip.mapToItem(c, 0, chip.height).y;
                verify(bottom <= c.height - 8, String(bottom));
            }
            const last = shown[shown.length - 1];
            verify(last.mapToItem(c, 0, 2 * last.height + column.spacing).y > c.height - 8);
            compare(TestUtil.findByName(c, "moreLink").text, "+" + (12 - shown.length) + " more");
            top.width = 1300;
            top.height = 700;
        }

        function test_changes_elsewhere_refresh_once_data() {
            return [{
                    "tag": "create",
                    "action": "create",
                    "count": 3,
                    "done": [0, 0, 0]
                }, {
                    "tag": "toggle",
                    "action": "toggle",
                    "count": 2,
                    "done": [1, 0]
                }, {
                    "tag": "delete",
                    "action": "delete",
                    "count": 1,
                    "done": [0]
                }];
        }

        function test_changes_elsewhere_refresh_once(data) {
            addTask("Alpha", 2026, 2, 10, 8, 0, false);
            addTask("Beta", 2026, 2, 10, 12, 0, false);
            showMonth(2026, 2);
            const c = cell("2026-03-10");
            page.openTasksDialog(new Date(2026, 2, 10));
            const list = dayList();
            tryCompare(list, "opened", true);
            compare(list.dialogTasks.length, 2);
            const tokenBefore = page.reloadToken;
            changedSpy.clear();
            // What the task dialog and the Tasks page call.
            if (data.action === "create")
                addTask("Gamma", 2026, 2, 10, 18, 0, false);
            else if (data.action === "toggle")
                verify(taskService.updateTaskDone(idOf("2026-03-10", "Alpha"), true));
            else
                verify(taskService.deleteTask(idOf("2026-03-10", "Alpha")));

            // The write's own signal and that of one range load, no further load.
            compare(changedSpy.count, 2);
            compare(page.loadingCalendarRange, false);
            verify(page.reloadToken > tokenBefore);
            compare(c.count, data.count);
            compare(list.dialogTasks.length, data.count);
            compare(list.dialogTasks.map(t => t.active), data.done);
            const shown = chips(c);
            compare(shown.length, Math.min(c.chipSlots, data.count));
            // March 2026 lies in the past: a pending task there is overdue.
            compare(Qt.colorEqual(shown[0].border.color, data.done[0] ? Theme.chipDoneBorder : Theme.chipOverdueBorder), true);
        }

        // A new task on a day is proposed at 09:00, today at the next full hour.
        function test_tap_on_empty_part_opens_new_task_data() {
            return [{
                    "tag": "another day",
                    "today": false
                }, {
                    "tag": "today",
                    "today": true
                }];
        }

        function test_tap_on_empty_part_opens_new_task(data) {
            const now = new Date();
            const day = data.today ? now : new Date(2026, 2, 5);
            addTask("Busy", day.getFullYear(), day.getMonth(), day.getDate(), 9, 0);
            showMonth(day.getFullYear(), day.getMonth());
            const key = page.formatDateKey(day);
            const c = cell(key);
            // The lower right corner: below the chips, away from number and "more".
            mouseClick(c, c.width - 4, c.height - 4);
            const dialog = TestUtil.findByName(home, "taskDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.editMode, "create");
            let expected = key + " 09:00";
            if (data.today) {
                const next = new Date(now.getFullYear(), now.getMonth(), now.getDate(), now.getHours() + 1);
                expected = next.getDate() === now.getDate() ? Qt.formatDateTime(next, "yyyy-MM-dd HH:mm") : key + " 23:59";
            }
            const expiry = TestUtil.findByName(dialog, "expireField").text;
            compare(expiry, expected);
            verify(cell(key).selected);
        }

        // The selected day stands out; Today comes back to it; Return lists its tasks and
        // Ctrl+N starts one on it.
        function test_selected_day_keys_data() {
            return [{
                    "tag": "Return",
                    "key": Qt.Key_Return,
                    "modifiers": Qt.NoModifier
                }, {
                    "tag": "Enter",
                    "key": Qt.Key_Enter,
                    "modifiers": Qt.NoModifier
                }, {
                    "tag": "Ctrl+N",
                    "key": Qt.Key_N,
                    "modifiers": Qt.ControlModifier
                }];
        }

        function test_selected_day_keys(data) {
            addTask("Dentist", 2025, 5, 17, 15, 0);
            showMonth(2025, 5);
            page.selectDate(new Date(2025, 5, 17));
            const c = cell("2025-06-17");
            verify(c.selected);
            compare(c.border.width, 3);
            compare(cell("2025-06-18").border.width, 1);
            keyClick(data.key, data.modifiers);
            if (data.key === Qt.Key_N) {
                const dialog = TestUtil.findByName(home, "taskDialog");
                tryCompare(dialog, "opened", true);
                compare(dialog.editMode, "create");
                compare(TestUtil.findByName(dialog, "expireField").text, "2025-06-17 09:00");
                dialog.close();
                tryCompare(dialog, "visible", false);
            } else {
                const list = dayList();
                tryCompare(list, "opened", true);
                compare(list.dialogDateKey, "2025-06-17");
                compare(list.dialogTasks.length, 1);
                list.close();
                tryCompare(list, "visible", false);
            }
            mouseClick(TestUtil.findByName(page, "todayButton"));
            const today = new Date();
            compare(page.month, today.getMonth());
            compare(page.year, today.getFullYear());
            settle();
            verify(cell(page.formatDateKey(today)).selected);
            verify(page.activeFocus);
        }

        function test_chip_clicks() {
            addTask("Pay rent", 2026, 2, 5, 9, 0, false);
            showMonth(2026, 2);
            const id = idOf("2026-03-05", "Pay rent");
            const chip = chips(cell("2026-03-05"))[0];

            // Left: the task opens for editing.
            mouseClick(chip);
            const dialog = TestUtil.findByName(home, "taskDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.editMode, "edit");
            compare(dialog.editingId, id);
            dialog.close();
            tryCompare(dialog, "visible", false);

            // Right: the action menu; its toggle follows the stored state, not the
            // entry's, which went stale when the task was marked done elsewhere.
            mouseClick(chip, chip.width / 2, chip.height / 2, Qt.RightButton);
            const menu = TestUtil.findByName(page, "taskActionDialog");
            tryCompare(menu, "opened", true);
            compare(page.selectedCalendarTask.id, id);
            verify(taskService.updateTaskDone(id, true));
            compare(page.selectedCalendarTask.active, 0);
            mouseClick(TestUtil.findByName(menu, "actionToggle"));
            tryCompare(menu, "visible", false);
            compare(taskService.taskById(id).active, false);

            // Delete needs no confirmation.
            page.openTaskActionDialog(chips(cell("2026-03-05"))[0].modelData);
            tryCompare(menu, "opened", true);
            mouseClick(TestUtil.findByName(menu, "actionDelete"));
            tryCompare(menu, "visible", false);
            compare(taskService.taskById(id).taskId, undefined);
            compare(page.selectedCalendarTask, null);
            compare(chips(cell("2026-03-05")).length, 0);
        }

        // The last month of four-digit years: its last days still show their tasks, and the
        // page goes no further.
        function test_last_month_shows_its_tasks() {
            addTask("Last of all", 9999, 11, 31, 12, 0);
            addTask("Before", 9999, 11, 1, 9, 0);
            page.year = 9999;
            page.month = 10;
            page.updateMonthRange();
            page.nextMonth();
            compare(page.month, 11);
            settle();
            compare(chips(cell("9999-12-31")).length, 1);
            compare(chips(cell("9999-12-01")).length, 1);
            page.nextMonth();
            compare(page.year, 9999);
            compare(page.month, 11);
            compare(page.monthEndDate, "9999-12-31");
        }

        function test_month_dialog_data() {
            return [{
                    "tag": "up at 2100",
                    "start": 2100,
                    "keys": [Qt.Key_Up],
                    "year": 2100
                }, {
                    "tag": "down at 1900",
                    "start": 1900,
                    "keys": [Qt.Key_Down],
                    "year": 1900
                }, {
                    "tag": "typed 2500",
                    "start": 2000,
                    "text": "2500"
                }, {
                    "tag": "typed 1850",
                    "start": 2000,
                    "text": "1850"
                }, {
                    "tag": "cancel",
                    "start": 1950,
                    "month": 4,
                    "cancel": true
                }];
        }

        function test_month_dialog(data) {
            const shownMonth = page.month, shownYear = page.year;
            mouseClick(TestUtil.findByName(page, "monthTitle"));
            const dialog = TestUtil.findByName(page, "monthDialog");
            tryCompare(dialog, "opened", true);
            const combo = TestUtil.findByName(dialog, "monthCombo");
            const spin = TestUtil.findByName(dialog, "yearSpin");
            compare(combo.currentIndex, shownMonth);
            compare(spin.value, shownYear);
            spin.value = data.start;
            if (data.month !== undefined)
                combo.currentIndex = data.month;
            spin.contentItem.forceActiveFocus();
            if (data.keys) {
                for (const k of data.keys)
                    keyClick(k);
            } else if (data.text) {
                spin.contentItem.selectAll();
                TestUtil.typeText(testCase, data.text);
            }
            mouseClick(TestUtil.findByText(dialog, data.cancel ? "Cancel" : "OK"));
            tryCompare(dialog, "visible", false);
            if (data.cancel) {
                compare(page.month, shownMonth);
                compare(page.year, shownYear);
            } else if (data.year !== undefined) {
                compare(page.year, data.year);
            }
            verify(page.year >= 1900 && page.year <= 2100, String(page.year));
            verify(page.activeFocus);
        }
    }
}
