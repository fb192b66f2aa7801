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

    TestCase {
        id: testCase
        name: "ChartPage"
        when: windowShown

        property var home: null
        property var page: null
        property var chart: null

        function init() {
            // A user of his own per test; the stored range starts empty.
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("chart"), "password1"));
            taskService.loadStatistics();
        }

        function openChart() {
            const stack = createTemporaryObject(stackComponent, top);
            stack.push(homeComponent, {
                    "stackView": stack,
                    "initialTabIndex": 3
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            home = stack.currentItem;
            page = TestUtil.findByName(home, "chartPage");
            chart = TestUtil.findByName(page, "dailyChart");
            verify(page.visible);
            tryVerify(() => chart.width > 0 && chart.height > 0);
        }

        function cleanup() {
            if (page) {
                for (const name of ["tasksDialog", "taskActionDialog", "expirePicker"])
                    TestUtil.findByName(page, name).close();
            }
            auth.logout();
            home = null;
            page = null;
            chart = null;
        }

        function dayAt(offset, h, m) {
            const d = new Date();
            d.setHours(0, 0, 0, 0);
            d.setDate(d.getDate() + offset);
            d.setHours(h || 0, m || 0, 0, 0);
            return d;
        }

        function keyOf(d) {
            return Qt.formatDate(d, "yyyy-MM-dd");
        }

        // Stores a task the way the task dialog does: its due time as UTC text.
        function addTask(name, due, done) {
            verify(taskService.createTask(name, due.toISOString(), done === true, 1, -1, ""));
        }

        function totalSet() {
            return chart.series(0).at(0);
        }

        function doneSet() {
            return chart.series(0).at(1);
        }

        function setRange(fromText, toText) {
            page.expireFromText = fromText;
            page.expireToText = toText;
            mouseClick(TestUtil.findByName(page, "filterButton"));
        }

        // The middle of a bar: two sets share each category, "Total" left of its
        // centre and "Done" right of it.
        function barPoint(index, setIndex) {
            const value = (setIndex === 0 ? taskService.dailyTotals : taskService.dailyCompleted)[index];
            const series = chart.series(0);
            const x = index + (setIndex === 0 ? -1 : 1) * series.barWidth / 4;
            return chart.mapToPosition(Qt.point(x, value / 2), series);
        }

        // WCAG's contrast ratio of two colours.
        function contrast(a, b) {
            const lum = c => {
                const f = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
                return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
            };
            const la = lum(a);
            const lb = lum(b);
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }

        function shownLabels() {
            return TestUtil.findAll(chart, item => item.objectName === "dayLabel" && item.visible);
        }

        function test_compute_chart_max_data() {
            return [{
                    "tag": "no values",
                    "values": [],
                    "max": 5
                }, {
                    "tag": "no list",
                    "values": null,
                    "max": 5
                }, {
                    "tag": "7",
                    "values": [3, 7],
                    "max": 8
                }, {
                    "tag": "25",
                    "values": [25],
                    "max": 28
                }, {
                    "tag": "30",
                    "values": [30, 12],
                    "max": 33
                }, {
                    "tag": "zero and below",
                    "values": [0, -4],
                    "max": 5
                }, {
                    "tag": "non-numbers skipped",
                    "values": ["x", null, undefined, {}, "", 4],
                    "max": 5
                }, {
                    "tag": "numeric text",
                    "values": ["12", "abc"],
                    "max": 14
                }];
        }

        function test_compute_chart_max(data) {
            openChart();
            compare(page.computeChartMax(data.values), data.max);
        }

        function test_picker_start_and_result_data() {
            return [{
                    "tag": "from, empty",
                    "field": "expireFieldFrom",
                    "property": "expireFromText",
                    "text": "",
                    "offset": 0,
                    "hour": 0,
                    "minute": 0
                }, {
                    "tag": "to, empty",
                    "field": "expireFieldTo",
                    "property": "expireToText",
                    "text": "",
                    "offset": 0,
                    "hour": 23,
                    "minute": 59
                }, {
                    "tag": "to, a date-time",
                    "field": "expireFieldTo",
                    "property": "expireToText",
                    "text": "2026-03-22 18:50",
                    "date": "2026-03-22",
                    "hour": 18,
                    "minute": 50
                }, {
                    "tag": "from, not a date-time",
                    "field": "expireFieldFrom",
                    "property": "expireFromText",
                    "text": "2026-02-30 10:00",
                    "offset": 0,
                    "hour": 0,
                    "minute": 0
                }];
        }

        function test_picker_start_and_result(data) {
            openChart();
            page[data.property] = data.text;
            const field = TestUtil.findByName(page, data.field);
            mouseClick(field);
            const picker = TestUtil.findByName(page, "expirePicker");
            tryCompare(picker, "opened", true);
            compare(picker.hourBox.value, data.hour);
            compare(picker.minuteBox.value, data.minute);
            const day = data.date || keyOf(dayAt(data.offset));
            compare(Qt.formatDateTime(picker.tmpDate, "yyyy-MM-dd HH:mm"), day + " " + (data.hour < 10 ? "0" : "") + data.hour + ":" + (data.minute < 10 ? "0" : "") + data.minute);
            mouseClick(TestUtil.findByName(picker, "okButton"));
            tryCompare(picker, "visible", false);
            compare(page[data.property], Qt.formatDateTime(picker.tmpDate, "yyyy-MM-dd HH:mm"));
            compare(field.text, page[data.property]);
            compare(picker.opener, null);
        }

        function test_clear_loads_default_window() {
            addTask("Today", dayAt(0, 12, 0));
            addTask("Long ago", dayAt(-100, 12, 0));
            openChart();
            compare(taskService.dailyLabels, [keyOf(dayAt(0))]);
            setRange(keyOf(dayAt(-101)) + " 00:00", keyOf(dayAt(-99)) + " 23:59");
            compare(taskService.dailyLabels, [keyOf(dayAt(-100))]);
            compare(taskService.statsExpireFrom(), page.expireFromText);
            mouseClick(TestUtil.findByName(page, "clearButton"));
            compare(TestUtil.findByName(page, "expireFieldFrom").text, "");
            compare(TestUtil.findByName(page, "expireFieldTo").text, "");
            compare(taskService.statsExpireFrom(), "");
            compare(taskService.statsExpireTo(), "");
            compare(taskService.dailyLabels, [keyOf(dayAt(0))]);
            compare(chart.axisX(chart.series(0)).categories, [keyOf(dayAt(0))]);
        }

        function test_done_elsewhere_raises_done_bar() {
            openChart();
            // The theme must not repaint what the page sets: bars in their colours,
            // everything else black.
            compare(Qt.colorEqual(chart.backgroundColor, "#000000"), true);
            compare(Qt.colorEqual(chart.plotAreaColor, "#000000"), true);
            compare(Qt.colorEqual(chart.axisY(chart.series(0)).gridLineColor, "#000000"), true);
            // Bars stand at 3:1 or more against the black.
            verify(contrast(totalSet().color, chart.plotAreaColor) >= 3);
            verify(contrast(doneSet().color, chart.plotAreaColor) >= 3);
            compare(totalSet().label, "Total");
            compare(doneSet().label, "Done");
            // Nothing due: no category, the axis up to 5, and a word instead of a black area.
            compare(chart.axisX(chart.series(0)).categories.length, 0);
            compare(chart.axisY(chart.series(0)).max, 5);
            const empty = TestUtil.findByName(chart, "emptyRange");
            verify(empty.visible);
            compare(empty.text, "No tasks in this range");
            addTask("One", dayAt(0, 9, 0), false);
            addTask("Two", dayAt(0, 10, 0), false);
            const i = taskService.dailyLabels.indexOf(keyOf(dayAt(0)));
            verify(i >= 0);
            verify(!empty.visible);
            compare(totalSet().at(i), 2);
            compare(doneSet().at(i), 0);
            compare(chart.axisY(chart.series(0)).max, 3);

            // What the Tasks page or the calendar calls.
            const id = taskService.tasksOnDay(keyOf(dayAt(0)))[0].id;
            verify(taskService.updateTaskDone(id, true));
            compare(doneSet().at(i), 1);
            compare(totalSet().at(i), 2);
        }

        function test_bar_click_opens_day_list_data() {
            return [{
                    "tag": "Total bar, day on the calendar",
                    "offset": 0,
                    "done": false,
                    "set": 0,
                    "text": "1 task",
                    "entries": 1
                }, {
                    "tag": "Done bar, day on the calendar",
                    "offset": 0,
                    "done": true,
                    "set": 1,
                    "text": "1 task",
                    "entries": 1
                }, {
                    "tag": "Total bar, day beyond the calendar",
                    "offset": 100,
                    "done": false,
                    "set": 0,
                    "text": "1 task",
                    "entries": 1
                }];
        }

        function test_bar_click_opens_day_list(data) {
            // Half past midnight: its UTC date differs from the local one east of UTC.
            const due = dayAt(data.offset, 0, 30);
            addTask("Morning call", due, data.done);
            openChart();
            setRange(keyOf(dayAt(data.offset - 1)) + " 00:00", keyOf(dayAt(data.offset + 1)) + " 23:59");
            compare(taskService.dailyLabels, [keyOf(due)]);
            const p = barPoint(0, data.set);
            mouseMove(chart, p.x, p.y);
            tryCompare(chart, "barHovered", true);
            mouseClick(chart, p.x, p.y);
            const list = TestUtil.findByName(page, "tasksDialog");
            tryCompare(list, "opened", true);
            compare(page.dialogDateKey, keyOf(due));
            compare(list.dialogDateKey, keyOf(due));
            compare(list.dialogTasks.length, data.entries);
            verify(TestUtil.findByText(list, data.text));
        }

        // The default window is today − 10 to today + 30, whole local days, and the days
        // between bars are there, empty, so that the axis keeps the distance in time.
        function test_default_window_and_continuous_days() {
            addTask("First minute", dayAt(-10, 0, 5), true);
            addTask("Day before", dayAt(-11, 23, 55));
            addTask("Last minute", dayAt(30, 23, 55));
            addTask("Day after", dayAt(31, 0, 5));
            openChart();
            const labels = taskService.dailyLabels;
            compare(labels.length, 41);
            compare(labels[0], keyOf(dayAt(-10)));
            compare(labels[40], keyOf(dayAt(30)));
            compare(labels[10], keyOf(dayAt(0)));
            compare(taskService.dailyTotals[0], 1);
            compare(taskService.dailyCompleted[0], 1);
            compare(taskService.dailyTotals[40], 1);
            compare(taskService.dailyTotals.slice(1, 40).every(v => v === 0), true);
            compare(chart.axisX(chart.series(0)).categories, labels);
            const series = chart.series(0);
            const step = chart.mapToPosition(Qt.point(1, 0), series).x - chart.mapToPosition(Qt.point(0, 0), series).x;
            verify(step > 0);
            compare(Math.round(chart.mapToPosition(Qt.point(40, 0), series).x - chart.mapToPosition(Qt.point(0, 0), series).x), Math.round(40 * step));
        }

        // A bar's day is the local day, as on the calendar: the chart counts what the day's
        // list shows, for tasks either side of local midnight.
        function test_counts_equal_the_day_lists() {
            for (let offset = -2; offset <= 2; ++offset) {
                addTask("Late " + offset, dayAt(offset, 23, 50), offset % 2 === 0);
                addTask("Early " + offset, dayAt(offset, 0, 10));
                addTask("Noon " + offset, dayAt(offset, 12, 0), true);
            }
            openChart();
            const labels = taskService.dailyLabels;
            compare(labels.length, 5);
            for (let i = 0; i < labels.length; ++i) {
                const day = taskService.tasksOnDay(labels[i]);
                compare(taskService.dailyTotals[i], day.length, labels[i]);
                compare(taskService.dailyCompleted[i], day.filter(t => t.active === 1).length, labels[i]);
                compare(taskService.dailyTotals[i], 3);
            }
        }

        // At 1024 pixels the day labels ("21 Dec") stand side by side, every n-th day when
        // all would crowd, none cut short and none on another.
        function test_day_labels_do_not_overlap_data() {
            return [{
                    "tag": "1024 wide, default window",
                    "width": 1024,
                    "days": 41
                }, {
                    "tag": "1024 wide, a week",
                    "width": 1024,
                    "days": 7
                }, {
                    "tag": "1920 wide, default window",
                    "width": 1920,
                    "days": 41
                }];
        }

        function test_day_labels_do_not_overlap(data) {
            top.width = data.width;
            addTask("Start", dayAt(-10, 12, 0));
            addTask("End", dayAt(-10 + data.days - 1, 12, 0));
            openChart();
            compare(taskService.dailyLabels.length, data.days);
            tryVerify(() => chart.plotArea.width > 0 && chart.plotArea.width < data.width);
            const labels = shownLabels();
            verify(labels.length >= Math.min(data.days, 5), String(labels.length));
            const rects = labels.map(l => l.mapToItem(chart, 0, 0, l.width, l.height));
            for (let i = 0; i < labels.length; ++i) {
                verify(labels[i].text.indexOf("…") < 0, labels[i].text);
                compare(labels[i].text, Qt.formatDate(DateText.parseDay(taskService.dailyLabels[labels[i].index]), "d MMM"));
                verify(rects[i].x >= 0 && rects[i].x + rects[i].width <= chart.width, labels[i].text);
                if (i > 0)
                    verify(rects[i - 1].x + rects[i - 1].width <= rects[i].x, labels[i - 1].text + " / " + labels[i].text);
            }
            // Thinned evenly from the first day.
            compare(labels[0].index, 0);
            if (labels.length > 1)
                compare(labels[1].index, chart.labelStep);
            top.width = 1300;
        }

        function test_hover_shows_the_day_and_counts() {
            addTask("Morning", dayAt(2, 9, 0), true);
            addTask("Evening", dayAt(2, 19, 0), false);
            openChart();
            const index = taskService.dailyLabels.indexOf(keyOf(dayAt(2)));
            verify(index >= 0);
            const p = barPoint(index, 0);
            mouseMove(chart, p.x, p.y);
            const tip = TestUtil.findByName(chart, "barTip");
            tryCompare(tip, "visible", true);
            compare(tip.text, Qt.formatDate(dayAt(2), "ddd d MMM yyyy") + "\nTotal: 2, Done: 1");
            mouseMove(chart, 2, 2);
            tryCompare(tip, "visible", false);
        }

        function test_bar_index_outside_labels_does_nothing_data() {
            return [{
                    "tag": "negative",
                    "index": -1
                }, {
                    "tag": "past the end",
                    "index": 1
                }];
        }

        function test_bar_index_outside_labels_does_nothing(data) {
            addTask("Only", dayAt(0, 12, 0));
            openChart();
            page.openTaskDialogForBar(data.index);
            const list = TestUtil.findByName(page, "tasksDialog");
            wait(50);
            verify(!list.visible);
            compare(page.dialogDateKey, "");
        }

        function test_action_menu_uses_stored_state() {
            addTask("Water plants", dayAt(0, 12, 0), false);
            openChart();
            page.openTaskDialogForBar(taskService.dailyLabels.indexOf(keyOf(dayAt(0))));
            const list = TestUtil.findByName(page, "tasksDialog");
            tryCompare(list, "opened", true);
            const entry = list.dialogTasks[0];
            list.taskActionsRequested(entry, null);
            const menu = TestUtil.findByName(page, "taskActionDialog");
            tryCompare(menu, "opened", true);
            compare(TestUtil.findByName(menu, "actionToggle").text, "Set done");

            // Done elsewhere meanwhile: the stale entry still reads pending, the
            // toggle goes by the stored flag and sets it pending again.
            verify(taskService.updateTaskDone(entry.id, true));
            compare(list.dialogTasks[0].active, 1);
            mouseClick(TestUtil.findByName(menu, "actionToggle"));
            tryCompare(menu, "visible", false);
            compare(taskService.taskById(entry.id).active, false);
            compare(list.dialogTasks[0].active, 0);
            page.openTaskActionDialog(list.dialogTasks[0]);
            tryCompare(menu, "opened", true);
            mouseClick(TestUtil.findByName(menu, "actionDelete"));
            tryCompare(menu, "visible", false);
            compare(page.selectedChartTask, null);
            compare(taskService.taskById(entry.id).taskId, undefined);
            compare(list.dialogTasks.length, 0);
            compare(taskService.dailyLabels.length, 0);
        }
    }
}
