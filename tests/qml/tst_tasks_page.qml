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
        id: pageComponent
        TasksPage {
        }
    }
    Component {
        id: plainTextComponent
        Text {
            textFormat: Text.PlainText
        }
    }

    SignalSpy {
        id: filterSpy
        target: taskService
        signalName: "filterNameChanged"
    }

    TestCase {
        id: testCase
        name: "TasksPage"
        when: windowShown

        property StackView stack: null
        property var page: null

        function init() {
            // A fresh account per test: an empty task list to start from.
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("tasks_page"), "password1"));
            taskService.filterName = "";
            taskService.filterActive = -1;
            taskService.filterLevel = -1;
            taskService.filterExpireFrom = "";
            taskService.filterExpireTo = "";
            taskService.pageSize = 25;
            taskService.sort(0, 0);
            stack = createTemporaryObject(stackComponent, top);
        }

        function cleanup() {
            auth.logout();
        }

        function openPage(properties) {
            stack.push(pageComponent, Object.assign({
                        "stackView": stack
                    }, properties || {}), StackView.Immediate);
            page = stack.currentItem;
            waitForRendering(page);
            return page;
        }

        function part(name) {
            const item = TestUtil.findByName(page, name);
            verify(item, name);
            return item;
        }

        // Tasks in id order; due texts are UTC ISO as the task dialog stores them.
        function seed(tasks) {
            for (const t of tasks)
                verify(taskService.createTask(t.name, t.due || "2099-01-01T10:00:00.000Z", !!t.done, t.level || 1, 0, ""));
            taskService.loadPage(1);
        }

        function cell(column, row) {
            const table = part("table");
            table.forceLayout();
            const item = table.itemAtCell(Qt.point(column, row));
            verify(item, "cell " + column + "," + row);
            return item;
        }

        // A name in a right-to-left script starts at the column's start edge like the
        // others; it is the layout's direction that aligns it, not the name's.
        function test_names_start_at_the_start_edge() {
            seed([{
                        "name": "Send invoice"
                    }, {
                        "name": "\u0623\u062d\u0645\u062f \u0627\u0644\u0641\u0627\u0631\u0633\u064a"
                    }]);
            openPage();
            for (const row of [0, 1]) {
                const text = TestUtil.findByName(cell(1, row), "cellText");
                compare(text.effectiveHorizontalAlignment, Text.AlignLeft, text.text);
            }
        }

        function pick(combo, text) {
            mouseClick(combo);
            tryCompare(combo.popup, "opened", true);
            const entry = TestUtil.findByText(combo.popup.contentItem, text);
            verify(entry, text);
            mouseClick(entry);
            tryCompare(combo.popup, "visible", false);
        }

        function test_filter_box_shows_the_service_filter_data() {
            return [{
                    "tag": "all",
                    "active": -1,
                    "level": -1,
                    "shown": "All"
                }, {
                    "tag": "done",
                    "active": 1,
                    "level": -1,
                    "shown": "Done"
                }, {
                    "tag": "pending",
                    "active": 0,
                    "level": -1,
                    "shown": "Pending"
                }, {
                    "tag": "low",
                    "active": -1,
                    "level": 20,
                    "shown": "Low"
                }, {
                    "tag": "medium",
                    "active": -1,
                    "level": 50,
                    "shown": "Medium"
                }, {
                    "tag": "stored high",
                    "active": -1,
                    "level": 51,
                    "shown": "High"
                }];
        }

        function test_filter_box_shows_the_service_filter(data) {
            taskService.filterActive = data.active;
            taskService.filterLevel = data.level;
            openPage();
            compare(part("activeFilter").displayText, data.shown);
        }

        function test_filter_box_sets_the_service_filter_data() {
            return [{
                    "tag": "High after Done",
                    "fromActive": 1,
                    "fromLevel": -1,
                    "pick": "High",
                    "active": -1,
                    "level": 51,
                    "names": ["hot"],
                    "loads": 2
                }, {
                    "tag": "High after Low",
                    "fromActive": -1,
                    "fromLevel": 20,
                    "pick": "High",
                    "active": -1,
                    "level": 51,
                    "names": ["hot"],
                    "loads": 1
                }, {
                    "tag": "Done after Low",
                    "fromActive": -1,
                    "fromLevel": 20,
                    "pick": "Done",
                    "active": 1,
                    "level": -1,
                    "names": ["finished"],
                    "loads": 2
                }, {
                    "tag": "Pending",
                    "fromActive": -1,
                    "fromLevel": -1,
                    "pick": "Pending",
                    "active": 0,
                    "level": -1,
                    "names": ["cold", "warm", "hot"],
                    "loads": 1
                }, {
                    "tag": "Medium",
                    "fromActive": 0,
                    "fromLevel": -1,
                    "pick": "Medium",
                    "active": -1,
                    "level": 50,
                    "names": ["warm"],
                    "loads": 2
                }, {
                    "tag": "All after Pending",
                    "fromActive": 0,
                    "fromLevel": -1,
                    "pick": "All",
                    "active": -1,
                    "level": -1,
                    "names": ["cold", "warm", "hot", "finished"],
                    "loads": 1
                }];
        }

        function test_filter_box_sets_the_service_filter(data) {
            seed([{
                        "name": "cold",
                        "level": 5
                    }, {
                        "name": "warm",
                        "level": 30
                    }, {
                        "name": "hot",
                        "level": 70
                    }, {
                        "name": "finished",
                        "level": 10,
                        "done": true
                    }]);
            taskService.filterActive = data.fromActive;
            taskService.filterLevel = data.fromLevel;
            openPage();
            const box = part("activeFilter");
            verify(testDatabase.traceStatements());
            pick(box, data.pick);
            // A list load per filter that changed.
            compare(testDatabase.statementCount("AS page_id"), data.loads);
            testDatabase.stopTracing();
            compare(taskService.filterActive, data.active);
            compare(taskService.filterLevel, data.level);
            compare(box.displayText, data.pick);
            const names = [];
            for (let r = 0; r < taskModel.rowCountQml(); ++r)
                names.push(taskModel.nameAt(r));
            compare(names, data.names);
            // The box keeps following the service after a pick.
            taskService.filterActive = -1;
            taskService.filterLevel = 20;
            compare(box.displayText, "Low");
        }

        function test_clear_empties_every_filter() {
            openPage();
            TestUtil.fillField(testCase, part("searchName"), "needle");
            tryCompare(taskService, "filterName", "needle");
            pick(part("activeFilter"), "Pending");
            taskService.filterExpireFrom = "2026-03-01 00:00";
            taskService.filterExpireTo = "2026-03-31 23:59";
            compare(part("expireFieldFrom").text, "2026-03-01 00:00");
            mouseClick(part("clearButton"));
            compare(part("searchName").text, "");
            compare(part("activeFilter").displayText, "All");
            compare(part("expireFieldFrom").text, "");
            compare(part("expireFieldTo").text, "");
            compare(taskService.filterName, "");
            compare(taskService.filterActive, -1);
            compare(taskService.filterLevel, -1);
            compare(taskService.filterExpireFrom, "");
            compare(taskService.filterExpireTo, "");
        }

        // A refused search says why on the page, until one goes through.
        function test_message_line() {
            seed([{
                        "name": "alpha"
                    }]);
            openPage();
            const line = part("messageLine");
            verify(!line.visible);
            TestUtil.fillField(testCase, part("searchName"), "al");
            tryCompare(taskService, "filterName", "al");
            part("searchName").insert(2, "\uD800");
            tryCompare(line, "visible", true);
            compare(line.text, "Could not search: the text contains an invalid character (a lone surrogate).");
            compare(taskService.filterName, "al");
            TestUtil.fillField(testCase, part("searchName"), "alp");
            tryCompare(line, "visible", false);
            compare(taskModel.rowCountQml(), 1);
        }

        function test_search_field_writes_the_filter() {
            seed([{
                        "name": "alpha"
                    }, {
                        "name": "beta"
                    }]);
            openPage();
            TestUtil.fillField(testCase, part("searchName"), "bet");
            tryCompare(taskService, "filterName", "bet");
            compare(taskModel.rowCountQml(), 1);
            compare(taskModel.nameAt(0), "beta");
        }

        // A word typed quickly is one search, once typing pauses; Return searches at once. The
        // pause is long here so that a slow machine cannot split the typing.
        function test_typing_runs_one_search_data() {
            return [{
                    "tag": "pause"
                }, {
                    "tag": "Return",
                    "key": Qt.Key_Return
                }];
        }

        function test_typing_runs_one_search(data) {
            seed([{
                        "name": "offer one"
                    }, {
                        "name": "offers two"
                    }, {
                        "name": "other"
                    }]);
            openPage();
            const field = part("searchName");
            field.pauseInterval = 1500;
            mouseClick(field);
            filterSpy.clear();
            verify(testDatabase.traceStatements());
            TestUtil.typeText(testCase, "offer");
            compare(taskService.filterName, "");
            if (data.key) {
                keyClick(data.key);
                compare(taskService.filterName, "offer");
            }
            tryCompare(taskService, "filterName", "offer");
            compare(filterSpy.count, 1);
            compare(testDatabase.statementCount("AS page_id"), 1);
            testDatabase.stopTracing();
            compare(taskModel.rowCountQml(), 2);
            compare(field.text, "offer");
        }

        function test_page_size_box_data() {
            return [{
                    "tag": "an entry",
                    "size": 50,
                    "shown": "50"
                }, {
                    "tag": "none of the entries",
                    "size": 7,
                    "shown": "25"
                }];
        }

        function test_page_size_box(data) {
            seed([{
                        "name": "a"
                    }, {
                        "name": "b"
                    }, {
                        "name": "c"
                    }]);
            taskService.pageSize = data.size;
            openPage();
            const box = part("pageSizeBox");
            compare(box.displayText, data.shown);
            compare(taskService.pageSize, data.size);
            pick(box, "10");
            compare(taskService.pageSize, 10);
            compare(box.displayText, "10");
            compare(taskService.currentPage, 1);
        }

        function test_typed_page_size_then_return_data() {
            return [{
                    "tag": "25 from 10",
                    "start": 10,
                    "keys": [Qt.Key_2, Qt.Key_5],
                    "size": 25
                }, {
                    "tag": "10 from 25",
                    "start": 25,
                    "keys": [Qt.Key_1, Qt.Key_0],
                    "size": 10
                }, {
                    "tag": "100 from 25",
                    "start": 25,
                    "keys": [Qt.Key_1, Qt.Key_0, Qt.Key_0],
                    "size": 100
                }, {
                    "tag": "a digit that continues no entry starts over",
                    "start": 10,
                    "keys": [Qt.Key_5, Qt.Key_2, Qt.Key_5],
                    "size": 25
                }, {
                    "tag": "a digit that starts no entry",
                    "start": 50,
                    "keys": [Qt.Key_7],
                    "size": 50
                }, {
                    "tag": "typed into the open list",
                    "start": 10,
                    "open": true,
                    "keys": [Qt.Key_2, Qt.Key_5],
                    "size": 25
                }];
        }

        function test_typed_page_size_then_return(data) {
            const tasks = [];
            for (let i = 0; i < 12; ++i)
                tasks.push({
                        "name": "t" + i
                    });
            seed(tasks);
            taskService.pageSize = data.start;
            openPage();
            const box = part("pageSizeBox");
            if (data.open) {
                mouseClick(box);
                tryCompare(box.popup, "opened", true);
            } else {
                box.forceActiveFocus();
            }
            for (const k of data.keys)
                keyClick(k);
            keyClick(Qt.Key_Return);
            tryCompare(box.popup, "visible", false);
            compare(taskService.pageSize, data.size);
            compare(box.displayText, String(data.size));
            compare(taskModel.rowCountQml(), Math.min(12, data.size));
            compare(taskService.currentPage, 1);
        }

        function test_pager_and_counters() {
            seed([{
                        "name": "a",
                        "level": 5
                    }, {
                        "name": "b",
                        "level": 30
                    }, {
                        "name": "c",
                        "level": 80
                    }, {
                        "name": "d",
                        "level": 90,
                        "done": true
                    }]);
            taskService.pageSize = 3;
            openPage();
            compare(part("pageLabel").text, "Page 1 / 2");
            verify(!part("prevButton").enabled);
            mouseClick(part("nextButton"));
            compare(taskService.currentPage, 2);
            compare(part("pageLabel").text, "Page 2 / 2");
            verify(!part("nextButton").enabled);
            for (const text of ["Low: 1", "Medium: 1", "High: 1", "Done: 1", "Pending: 3", "Total: 4"])
                verify(TestUtil.findByText(page, text), text);
            mouseClick(part("prevButton"));
            compare(taskService.currentPage, 1);
        }

        function test_header_click_data() {
            return [{
                    "tag": "sort column ascending flips",
                    "column": 2,
                    "order": 0,
                    "click": 2,
                    "toColumn": 2,
                    "toOrder": 1,
                    "arrow": "▼"
                }, {
                    "tag": "sort column descending flips",
                    "column": 2,
                    "order": 1,
                    "click": 2,
                    "toColumn": 2,
                    "toOrder": 0,
                    "arrow": "▲"
                }, {
                    "tag": "other column starts ascending",
                    "column": 1,
                    "order": 1,
                    "click": 4,
                    "toColumn": 4,
                    "toOrder": 0,
                    "arrow": "▲"
                }];
        }

        function test_header_click(data) {
            seed([{
                        "name": "b",
                        "level": 50
                    }, {
                        "name": "a",
                        "level": 10
                    }, {
                        "name": "c",
                        "level": 90
                    }]);
            taskService.sort(data.column, data.order);
            openPage();
            const header = part("headerView");
            compare(header.height, 40); // on show above the rows, not squeezed away
            header.forceLayout();
            mouseClick(header.itemAtCell(Qt.point(data.click, 0)));
            compare(taskService.sortColumn, data.toColumn);
            compare(taskService.sortOrder, data.toOrder);
            header.forceLayout();
            const sorted = header.itemAtCell(Qt.point(data.toColumn, 0));
            compare(sorted.color, Qt.color("#666"));
            verify(TestUtil.findByText(sorted, data.arrow));
            const other = header.itemAtCell(Qt.point(data.toColumn === 0 ? 1 : 0, 0));
            compare(other.color, Qt.color("#444"));
            verify(!TestUtil.findByText(other, "▲") && !TestUtil.findByText(other, "▼"));
        }

        function test_header_click_twice_returns_to_the_first_order() {
            seed([{
                        "name": "b"
                    }, {
                        "name": "a"
                    }, {
                        "name": "c"
                    }]);
            taskService.sort(1, 0);
            openPage();
            const header = part("headerView");
            header.forceLayout();
            mouseClick(header.itemAtCell(Qt.point(1, 0)));
            compare(taskModel.nameAt(0), "c");
            header.forceLayout();
            mouseClick(header.itemAtCell(Qt.point(1, 0)));
            compare(taskService.sortOrder, 0);
            compare(taskModel.nameAt(0), "a");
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

        // Overdue is a colour of its own, not the grey of done; each reads at 4.5:1 or more,
        // on a plain and on the selected row.
        function test_cells_data() {
            return [{
                    "tag": "low, future, pending",
                    "level": 10,
                    "due": "2099-01-01T10:00:00.000Z",
                    "done": false,
                    "square": "#ffffff",
                    "text": "white"
                }, {
                    "tag": "medium, overdue",
                    "level": 50,
                    "due": "2001-01-01T10:00:00.000Z",
                    "done": false,
                    "square": "#4da6ff",
                    "text": "#ffab91"
                }, {
                    "tag": "high, done",
                    "level": 51,
                    "due": "2099-01-01T10:00:00.000Z",
                    "done": true,
                    "square": "#b266ff",
                    "text": "#b0b0b0"
                }, {
                    "tag": "done after its due time",
                    "level": 51,
                    "due": "2001-01-01T10:00:00.000Z",
                    "done": true,
                    "square": "#b266ff",
                    "text": "#b0b0b0"
                }];
        }

        function test_cells(data) {
            seed([{
                        "name": "<b>the task</b> & co",
                        "level": data.level,
                        "due": data.due,
                        "done": data.done
                    }]);
            openPage();
            compare(TestUtil.findByName(cell(2, 0), "levelSquare").color, Qt.color(data.square));
            for (const column of [0, 1, 2, 4, 5])
                compare(cell(column, 0).textColor, Qt.color(data.text));
            // The name shows as typed: as wide as the same text laid out plain.
            const name = TestUtil.findByName(cell(1, 0), "cellText");
            compare(name.text, "<b>the task</b> & co");
            const plain = createTemporaryObject(plainTextComponent, top, {
                    "text": name.text,
                    "font": name.font
                });
            compare(name.implicitWidth, plain.implicitWidth);
            const circle = TestUtil.findByName(cell(3, 0), "doneCircle");
            compare(circle.color, data.done ? Qt.color("#8bc34a") : cell(3, 0).color);
            compare(cell(0, 0).color, Qt.color("#1b1b1b"));
            verify(contrast(cell(1, 0).textColor, cell(1, 0).color) >= 4.5);
            mouseClick(cell(1, 0));
            compare(cell(1, 0).color, Qt.color("#721675"));
            verify(contrast(cell(1, 0).textColor, cell(1, 0).color) >= 4.5);
        }

        function test_selection_and_action_menu_data() {
            return [{
                    "tag": "pending task",
                    "done": false,
                    "label": "Set done"
                }, {
                    "tag": "done task",
                    "done": true,
                    "label": "Set pending"
                }];
        }

        function test_selection_and_action_menu(data) {
            seed([{
                        "name": "first"
                    }, {
                        "name": "second",
                        "done": data.done
                    }]);
            openPage();
            const edit = part("editButton");
            const del = part("deleteSelectedButton");
            verify(!edit.enabled);
            verify(!del.enabled);
            // With nothing selected the keys do nothing as well.
            keyClick(Qt.Key_E, Qt.ControlModifier);
            keyClick(Qt.Key_Delete);
            verify(!page.isTaskDialogOpen());
            compare(taskModel.rowCountQml(), 2);
            mouseClick(cell(1, 0));
            compare(page.selectedRow, 0);
            verify(edit.enabled && del.enabled);
            compare(cell(1, 0).color, Qt.color("#721675"));
            mouseClick(cell(4, 1), 5, 5, Qt.RightButton);
            compare(page.selectedRow, 1);
            compare(page.selectedTaskActive, data.done);
            const menu = part("taskActionDialog");
            tryCompare(menu, "opened", true);
            const toggle = TestUtil.findByName(menu, "actionToggle");
            compare(toggle.text, data.label);
            mouseClick(toggle);
            tryCompare(menu, "visible", false);
            compare(taskModel.activeAt(1), !data.done);
            compare(page.selectedTaskActive, !data.done);
            compare(page.selectedRow, 1);

            // Opening the selected task and closing its dialog clears the selection.
            mouseDoubleClickSequence(cell(1, 1));
            const dialog = part("taskDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.editingId, taskModel.taskIdAt(1));
            dialog.close();
            tryCompare(dialog, "visible", false);
            compare(page.selectedRow, -1);
            verify(!edit.enabled);
        }

        // The selection is the task: it stays on it while it is listed, wherever its row goes,
        // and is gone once it is not, also when the list shows it again.
        function test_selection_follows_the_task_data() {
            return [{
                    "tag": "sorted by name",
                    "act": "sort",
                    "kept": true,
                    "row": 1
                }, {
                    "tag": "a search that finds it",
                    "act": "search bet",
                    "kept": true,
                    "row": 0
                }, {
                    "tag": "a search that does not",
                    "act": "search alp",
                    "kept": false
                }, {
                    "tag": "another page",
                    "act": "next page",
                    "kept": false
                }, {
                    "tag": "a task added above it",
                    "act": "add",
                    "kept": true,
                    "row": 3
                }];
        }

        function test_selection_follows_the_task(data) {
            seed([{
                        "name": "alpha"
                    }, {
                        "name": "beta"
                    }, {
                        "name": "gamma"
                    }, {
                        "name": "delta"
                    }]);
            taskService.pageSize = data.act === "next page" ? 3 : 25;
            taskService.sort(0, 1); // newest first: delta, gamma, beta, alpha
            openPage();
            mouseClick(cell(1, 2));
            const id = taskModel.taskIdAt(2);
            compare(taskModel.nameAt(2), "beta");
            switch (data.act) {
            case "sort":
                mouseClick(part("headerView").itemAtCell(Qt.point(1, 0)));
                compare(taskService.sortColumn, 1);
                break;
            case "search bet":
            case "search alp":
                TestUtil.fillField(testCase, part("searchName"), data.act.substring(7));
                keyClick(Qt.Key_Return);
                break;
            case "next page":
                mouseClick(part("nextButton"));
                mouseClick(part("prevButton"));
                break;
            case "add":
                verify(taskService.createTask("epsilon", "2099-01-01T10:00:00.000Z", false, 1, 0, ""));
                break;
            }
            if (!data.kept) {
                compare(page.selectedRow, -1);
                compare(page.selectedTaskId, -1);
                verify(!part("editButton").enabled && !part("deleteSelectedButton").enabled);
                // Listed again, it is not selected again: Delete removes nothing.
                mouseClick(part("clearButton"));
                compare(taskModel.rowForId(id), 2);
                compare(page.selectedRow, -1);
                keyClick(Qt.Key_Delete);
                compare(taskService.totalCount, 4);
                return;
            }
            compare(page.selectedRow, data.row);
            compare(taskModel.taskIdAt(page.selectedRow), id);
            compare(cell(1, data.row).color, Qt.color("#721675"));
            mouseClick(part("editButton"));
            const dialog = part("taskDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.editingId, id);
        }

        // Marked done elsewhere while the menu is open: the menu and the selection still
        // read pending, the toggle flips the stored flag and so sets the task pending.
        function test_action_menu_toggles_the_stored_flag() {
            seed([{
                        "name": "only"
                    }]);
            openPage();
            const id = taskModel.taskIdAt(0);
            mouseClick(cell(1, 0), 5, 5, Qt.RightButton);
            const menu = part("taskActionDialog");
            tryCompare(menu, "opened", true);
            const toggle = TestUtil.findByName(menu, "actionToggle");
            compare(toggle.text, "Set done");
            verify(taskService.updateTaskDone(id, true));
            compare(toggle.text, "Set done");
            // The selection reads the stored flag, as the reload left it.
            compare(page.selectedTaskActive, true);
            mouseClick(toggle);
            tryCompare(menu, "visible", false);
            compare(taskService.taskById(id).active, false);
            compare(taskModel.activeAt(0), false);
            compare(page.selectedTaskActive, false);
        }

        function test_delete_selected_and_keys() {
            seed([{
                        "name": "first"
                    }, {
                        "name": "second"
                    }, {
                        "name": "third"
                    }]);
            openPage();
            keyClick(Qt.Key_Down);
            compare(page.selectedRow, 0);
            keyClick(Qt.Key_Down);
            compare(page.selectedRow, 1);
            keyClick(Qt.Key_E, Qt.ControlModifier);
            const dialog = part("taskDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.editingId, taskModel.taskIdAt(1));
            // The list keys are off while the dialog is open.
            keyClick(Qt.Key_Down);
            compare(page.selectedRow, 1);
            dialog.close();
            tryCompare(dialog, "visible", false);
            mouseClick(cell(1, 1));
            mouseClick(part("deleteSelectedButton"));
            compare(page.selectedRow, -1);
            compare(taskModel.rowCountQml(), 2);
            compare([taskModel.nameAt(0), taskModel.nameAt(1)], ["first", "third"]);
            mouseClick(cell(1, 0));
            keyClick(Qt.Key_Delete);
            compare(taskModel.rowCountQml(), 1);
            compare(taskModel.nameAt(0), "third");
            // Not moved to the neighbour: one more press deletes nothing.
            compare(page.selectedRow, -1);
            keyClick(Qt.Key_Delete);
            compare(taskModel.rowCountQml(), 1);
        }

        function test_delete_done_asks_first_data() {
            return [{
                    "tag": "No",
                    "answer": "No",
                    "names": ["open one", "done one", "open two", "done two"]
                }, {
                    "tag": "Yes",
                    "answer": "Yes",
                    "names": ["open one", "open two"]
                }];
        }

        function test_delete_done_asks_first(data) {
            seed([{
                        "name": "open one"
                    }, {
                        "name": "done one",
                        "done": true
                    }, {
                        "name": "open two"
                    }, {
                        "name": "done two",
                        "done": true
                    }]);
            openPage();
            mouseClick(part("deleteDoneButton"));
            const confirm = part("confirmDeleteInactive");
            tryCompare(confirm, "opened", true);
            compare(confirm.title, "Confirm deletion");
            verify(TestUtil.findByText(confirm, "Delete all 2 done tasks?\nUndo brings them back for 10 seconds."));
            mouseClick(TestUtil.findByText(confirm.footer, data.answer));
            tryCompare(confirm, "visible", false);
            tryCompare(taskService, "working", false);
            const names = [];
            for (let r = 0; r < taskModel.rowCountQml(); ++r)
                names.push(taskModel.nameAt(r));
            compare(names, data.names);
        }

        function test_delete_done_names_the_count_data() {
            return [{
                    "tag": "one",
                    "done": 1,
                    "question": "Delete 1 done task?"
                }, {
                    "tag": "three, beside a pending one",
                    "done": 3,
                    "question": "Delete all 3 done tasks?"
                }];
        }

        function test_delete_done_names_the_count(data) {
            const tasks = [{
                    "name": "open"
                }];
            for (let i = 0; i < data.done; ++i)
                tasks.push({
                        "name": "done " + i,
                        "done": true
                    });
            seed(tasks);
            openPage();
            mouseClick(part("deleteDoneButton"));
            const confirm = part("confirmDeleteInactive");
            tryCompare(confirm, "opened", true);
            verify(TestUtil.findByText(confirm, data.question + "\nUndo brings them back for 10 seconds."));
            mouseClick(TestUtil.findByText(confirm.footer, "No"));
            tryCompare(confirm, "visible", false);
        }

        function test_expiry_picker_data() {
            return [{
                    "tag": "from a filled field",
                    "field": "expireFieldFrom",
                    "stored": "2026-03-22 18:50"
                }, {
                    "tag": "from an empty field",
                    "field": "expireFieldTo",
                    "stored": ""
                }];
        }

        function test_expiry_picker(data) {
            if (data.stored !== "")
                taskService.filterExpireFrom = data.stored;
            openPage();
            const field = part(data.field);
            const picker = part("expirePicker");
            const before = new Date();
            before.setSeconds(0, 0);
            mouseClick(field);
            tryCompare(picker, "opened", true);
            const start = data.stored !== "" ? page.parseDateTimeString(data.stored) : before;
            verify(Math.abs(picker.tmpDate.getTime() - start.getTime()) < 120000);

            // Cancel leaves the field as it was.
            mouseClick(TestUtil.findByName(picker, "cancelButton"));
            tryCompare(picker, "visible", false);
            compare(field.text, data.stored);
            mouseClick(field);
            tryCompare(picker, "opened", true);
            picker.tmpDate = page.parseDateTimeString("2026-04-01 07:30");
            keyClick(Qt.Key_Return);
            tryCompare(picker, "visible", false);
            compare(field.text, "2026-04-01 07:30");
            compare(data.field === "expireFieldFrom" ? taskService.filterExpireFrom : taskService.filterExpireTo, "2026-04-01 07:30");
            verify(!page.isTaskDialogOpen());
        }

        function test_functions_other_pages_call() {
            seed([{
                        "name": "focused"
                    }]);
            const id = taskModel.taskIdAt(0);
            openPage({
                    "focusTaskId": id
                });
            const dialog = part("taskDialog");
            tryCompare(dialog, "opened", true);
            compare(dialog.editingId, id);
            verify(page.isTaskDialogOpen());
            dialog.close();
            tryCompare(dialog, "visible", false);
            verify(!page.isTaskDialogOpen());
            page.openNewTask("2026-05-01 12:00");
            tryCompare(dialog, "opened", true);
            compare(dialog.editMode, "create");
            compare(TestUtil.findByName(dialog, "expireField").text, "2026-05-01 12:00");
            dialog.close();
            tryCompare(dialog, "visible", false);
            page.openTask(id, false);
            tryCompare(dialog, "opened", true);
            verify(!dialog.showCustomerButton);
        }

        function test_ctrl_l_signs_out_unless_the_dialog_is_open() {
            openPage();
            page.openNewTask();
            const dialog = part("taskDialog");
            tryCompare(dialog, "opened", true);
            keyClick(Qt.Key_L, Qt.ControlModifier);
            verify(auth.loggedIn);
            dialog.close();
            tryCompare(dialog, "visible", false);
            keyClick(Qt.Key_L, Qt.ControlModifier);
            verify(!auth.loggedIn);
            tryCompare(stack, "busy", false);
            compare(stack.currentItem.objectName, "loginPage");
            compare(stack.currentItem.stackView, stack);
        }
    }
}
