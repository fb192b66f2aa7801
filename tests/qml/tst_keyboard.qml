import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// The window on the keyboard alone: Tab reaches every control in reading order, and the
// lists, pickers and menus answer their keys.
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
    Component {
        id: loginComponent
        LoginPage {
        }
    }

    TestCase {
        id: testCase
        name: "Keyboard"
        when: windowShown

        property StackView stack: null
        property var home: null

        function init() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("keys"), "password1"));
            taskService.filterName = "";
            taskService.filterActive = -1;
            taskService.filterLevel = -1;
            taskService.filterExpireFrom = "";
            taskService.filterExpireTo = "";
            taskService.pageSize = 25;
            taskService.sort(0, 0);
            customerService.filterName = "";
            stack = createTemporaryObject(stackComponent, top);
        }

        function cleanup() {
            if (home) {
                for (const name of ["taskActionDialog", "tasksDialog", "customerSelectionDialog", "taskDialog", "customerDialog", "settingsDialog", "monthDialog"]) {
                    for (const popup of TestUtil.findAll(home, item => item.objectName === name))
                        popup.close();
                }
            }
            home = null;
            top.height = 700;
            auth.logout();
        }

        // The tasks are due tomorrow, so that the calendar's day list and the chart hold them.
        function seed(names) {
            const due = new Date();
            due.setDate(due.getDate() + 1);
            due.setHours(10, 0, 0, 0);
            for (const name of names)
                verify(taskService.createTask(name, due.toISOString(), false, 1, 0, ""));
            taskService.loadPage(1);
            return due;
        }

        function openHome(tab) {
            stack.push(homeComponent, {
                    "stackView": stack,
                    "initialTabIndex": tab || 0
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            home = stack.currentItem;
            waitForRendering(home);
            return home;
        }

        function part(root, name) {
            const item = TestUtil.findByName(root, name);
            verify(item, name);
            return item;
        }

        function focused() {
            return top.Window.activeFocusItem;
        }

        function opened(popup) {
            tryCompare(popup, "opened", true);
            return popup;
        }

        // Whatever the user can act on: what Tab may stop at, and every button (one that Tab
        // does not reach is a fault too).
        function isControl(item) {
            if (!item.visible || !item.enabled)
                return false;
            if (item.activeFocusOnTab)
                return true;
            // The entries of a list are reached with the arrows once Tab is in the list.
            const inList = item.parent && item.parent.parent && item.parent.parent.highlightRangeMode !== undefined;
            return !inList && typeof item.toggle === "function" && item.autoRepeat !== undefined;
        }

        // The control the keyboard is on: the focused item or the control it belongs to (the
        // text input inside a spin box).
        function controlOf(item, root) {
            for (let p = item; p && p !== root; p = p.parent) {
                if (isControl(p))
                    return p;
            }
            return item;
        }

        function describe(item) {
            if (!item)
                return "nothing";
            const name = item.objectName || item.text || item.placeholderText || item.Accessible.name || String(item);
            const at = item.mapToItem(null, 0, 0);
            return "'" + name + "' at " + Math.round(at.x) + "," + Math.round(at.y);
        }

        function scroller(item) {
            for (let p = item.parent; p; p = p.parent) {
                if (p.flickableDirection !== undefined)
                    return p;
            }
            return null;
        }

        function holds(outer, item) {
            for (let p = item; p; p = p.parent) {
                if (p === outer)
                    return true;
            }
            return false;
        }

        // What stands for the item beside `other`: a scrolled view that holds the item and not
        // the other reads as a whole.
        function standIn(item, other) {
            let stand = item;
            for (let view = scroller(item); view; view = scroller(view)) {
                if (!holds(view, other))
                    stand = view;
            }
            return stand;
        }

        // Reading order: a control further down, or on the same line further right; within a
        // scrolled view by its place in the content, wherever it is scrolled to.
        function readsAfter(a, b) {
            const first = standIn(a, b), second = standIn(b, a);
            let frame = scroller(first);
            while (frame && !holds(frame, second))
                frame = scroller(frame);
            const space = frame ? frame.contentItem : null;
            const ra = first.mapToItem(space, 0, 0);
            const rb = second.mapToItem(space, 0, 0);
            // A control holding others, as the date picker its buttons, reads before them.
            if (holds(first, second))
                return true;
            if (holds(second, first))
                return false;
            const sameLine = rb.y < ra.y + first.height - 1 && ra.y < rb.y + second.height - 1;
            return sameLine ? rb.x > ra.x : rb.y > ra.y;
        }

        function tabCycle(root, backwards) {
            const start = controlOf(focused(), root);
            const seen = [start];
            for (let i = 0; i < 150; ++i) {
                keyClick(Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier);
                const now = controlOf(focused(), root);
                if (now === start)
                    return seen;
                seen.push(now);
            }
            fail("Tab never came back to " + describe(start) + " after " + seen.map(describe).join(", "));
        }

        function openTaskForm() {
            keyClick(Qt.Key_N, Qt.ControlModifier);
            return opened(part(home, "taskDialog"));
        }

        function openDayList() {
            const page = part(home, "calendarPage");
            const due = new Date();
            due.setDate(due.getDate() + 1);
            page.selectDate(due);
            keyClick(Qt.Key_Return);
            return opened(part(page, "tasksDialog"));
        }

        // Each entry opens the window where the row starts and returns what Tab should cycle
        // through: the page with the home page's header, or the popup.
        function test_tab_reaches_every_control_in_reading_order_data() {
            return [{
                    "tag": "tasks page",
                    "tab": 0
                }, {
                    "tag": "calendar page",
                    "tab": 1
                }, {
                    "tag": "customers page",
                    "tab": 2
                }, {
                    "tag": "chart page",
                    "tab": 3
                }, {
                    "tag": "task form",
                    "tab": 0,
                    "open": () => openTaskForm()
                }, {
                    "tag": "date-time picker",
                    "tab": 0,
                    "open": () => {
                        const form = openTaskForm();
                        keyClick(Qt.Key_G, Qt.ControlModifier);
                        return opened(part(form, "expirePicker"));
                    }
                }, {
                    "tag": "customer picker",
                    "tab": 0,
                    "open": () => {
                        const form = openTaskForm();
                        form.openSelectedCustomerDialog();
                        const picker = part(form, "customerSelectionDialog");
                        picker.open();
                        opened(picker);
                        TestUtil.typeText(testCase, "Pri");
                        return picker;
                    }
                }, {
                    "tag": "customer form",
                    "tab": 2,
                    "open": () => {
                        keyClick(Qt.Key_N, Qt.ControlModifier);
                        return opened(part(home, "customerDialog"));
                    }
                }, {
                    "tag": "settings",
                    "tab": 0,
                    "open": () => {
                        const settings = part(home, "settingsDialog");
                        settings.open();
                        return opened(settings);
                    }
                }, {
                    "tag": "day list",
                    "tab": 1,
                    "open": () => openDayList()
                }, {
                    "tag": "month dialog",
                    "tab": 1,
                    "open": () => {
                        const page = part(home, "calendarPage");
                        page.openMonthDialog();
                        return opened(part(page, "monthDialog"));
                    }
                }, {
                    "tag": "login page",
                    "login": true
                }];
        }

        function test_tab_reaches_every_control_in_reading_order(data) {
            let root;
            if (data.login) {
                auth.logout();
                stack.push(loginComponent, {
                        "stackView": stack
                    }, StackView.Immediate);
                root = stack.currentItem;
                waitForRendering(root);
            } else {
                seed(["alpha", "beta"]);
                verify(customerService.createCustomer("Printworks Ltd", "", []));
                openHome(data.tab);
                root = data.open ? data.open().contentItem.parent : home;
                waitForRendering(root);
            }
            const controls = TestUtil.findAll(root, isControl);
            verify(controls.length > 0);
            if (!root.activeFocus)
                controls[0].forceActiveFocus(Qt.TabFocusReason);
            else if (!isControl(controlOf(focused(), root))) {
                // A dialog opened with nothing focused: its first Tab goes to what reads first.
                keyClick(Qt.Key_Tab);
                const first = controlOf(focused(), root);
                const before = controls.filter(c => c !== first && !readsAfter(first, c));
                verify(before.length === 0, "the first Tab goes to " + describe(first) + ", not to " + before.map(describe).join(", "));
            }
            const forth = tabCycle(root, false);
            const missing = controls.filter(c => !forth.some(f => TestUtil.findAll(c, i => i === f).length > 0 || f === c));
            verify(missing.length === 0, "Tab does not reach " + missing.map(describe).join(", "));
            const strays = forth.filter(c => controls.indexOf(c) < 0);
            verify(strays.length === 0, "Tab stops at " + strays.map(describe).join(", "));
            // Once round, the order goes back up exactly once: from the last control to the first.
            const backSteps = [];
            for (let i = 0; i < forth.length; ++i) {
                const a = forth[i], b = forth[(i + 1) % forth.length];
                if (!readsAfter(a, b))
                    backSteps.push(describe(a) + " -> " + describe(b));
            }
            verify(backSteps.length === 1, "out of reading order: " + backSteps.join("; "));
            const back = tabCycle(root, true);
            compare(back.map(describe), [forth[0]].concat(forth.slice(1).reverse()).map(describe));
        }

        // The notes fields let Tab and Shift+Tab go; Ctrl+Tab types the tab character.
        function test_notes_field_lets_tab_go_data() {
            return [{
                    "tag": "task form",
                    "tab": 0,
                    "form": "taskDialog",
                    "notes": "notesArea"
                }, {
                    "tag": "customer form",
                    "tab": 2,
                    "form": "customerDialog",
                    "notes": "customerNotesArea"
                }];
        }

        function test_notes_field_lets_tab_go(data) {
            openHome(data.tab);
            keyClick(Qt.Key_N, Qt.ControlModifier);
            const form = opened(part(home, data.form));
            const notes = part(form, data.notes);
            notes.forceActiveFocus(Qt.TabFocusReason);
            TestUtil.typeText(testCase, "ab");
            keyClick(Qt.Key_Tab, Qt.ControlModifier);
            TestUtil.typeText(testCase, "c");
            compare(notes.text, "ab\tc");
            keyClick(Qt.Key_Tab);
            verify(!notes.activeFocus);
            const after = controlOf(focused(), form.contentItem.parent);
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            verify(notes.activeFocus);
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            verify(!notes.activeFocus);
            verify(controlOf(focused(), form.contentItem.parent) !== after);
            compare(notes.text, "ab\tc");
        }

        // A customer is linked with the keyboard alone: the key opens the picker, Down goes
        // into the results, Return chooses; the form stays open until its own Return saves.
        function test_customer_linked_by_keyboard_data() {
            return [{
                    "tag": "Return",
                    "key": Qt.Key_Return,
                    "modifiers": Qt.NoModifier
                }, {
                    "tag": "Space",
                    "key": Qt.Key_Space,
                    "modifiers": Qt.NoModifier
                }, {
                    "tag": "Alt+Down",
                    "key": Qt.Key_Down,
                    "modifiers": Qt.AltModifier
                }];
        }

        function test_customer_linked_by_keyboard(data) {
            verify(customerService.createCustomer("Printmakers", "", []));
            verify(customerService.createCustomer("Printworks Ltd", "", []));
            openHome(0);
            const form = openTaskForm();
            TestUtil.typeText(testCase, "Invoice");
            form.expireAtLocal = new Date(2099, 0, 1, 10, 0);
            const field = part(form, "customerField");
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            verify(field.activeFocus);
            keyClick(data.key, data.modifiers);
            const picker = opened(part(form, "customerSelectionDialog"));
            verify(form.visible, "the key opened the picker, it did not save");
            TestUtil.typeText(testCase, "Print");
            const results = part(picker, "customerResultList");
            tryCompare(results, "count", 2);
            const wanted = customerModel.nameAt(1);
            keyClick(Qt.Key_Down);
            verify(results.activeFocus);
            compare(results.currentIndex, 0);
            keyClick(Qt.Key_Down);
            compare(results.currentIndex, 1);
            keyClick(Qt.Key_Return);
            tryCompare(picker, "visible", false);
            compare(field.text, wanted);
            verify(form.visible);
            verify(field.activeFocus);
            // Return on the field would open the picker again; on the next one it saves.
            keyClick(Qt.Key_Tab);
            keyClick(Qt.Key_Return);
            tryCompare(form, "visible", false);
            taskService.loadPage(1);
            compare(taskModel.rowCountQml(), 1);
            compare(taskService.taskById(taskModel.taskIdAt(0)).customerName, wanted);
        }

        // A focused header sorts by its column, again the other way.
        function test_header_sorts_by_keyboard_data() {
            return [{
                    "tag": "tasks, Return",
                    "tab": 0,
                    "page": "tasksPage",
                    "service": taskService,
                    "key": Qt.Key_Return
                }, {
                    "tag": "tasks, Space",
                    "tab": 0,
                    "page": "tasksPage",
                    "service": taskService,
                    "key": Qt.Key_Space
                }, {
                    "tag": "customers, Return",
                    "tab": 2,
                    "page": "customersPage",
                    "service": customerService,
                    "key": Qt.Key_Return
                }, {
                    "tag": "customers, Space",
                    "tab": 2,
                    "page": "customersPage",
                    "service": customerService,
                    "key": Qt.Key_Space
                }];
        }

        function test_header_sorts_by_keyboard(data) {
            data.service.sort(0, Qt.AscendingOrder);
            openHome(data.tab);
            const page = part(home, data.page);
            const headers = part(page, "headerView");
            // The headers are made again by a sort: the one of a column is looked up each time.
            const headerOf = column => headers.itemAtCell(Qt.point(column, 0));
            headerOf(0).forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            verify(headerOf(1).activeFocus, "Tab goes from one header to the next");
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            verify(headerOf(0).activeFocus);
            keyClick(Qt.Key_Tab);
            compare(headerOf(1).Accessible.role, Accessible.ColumnHeader);
            keyClick(data.key);
            compare(data.service.sortColumn, 1);
            compare(data.service.sortOrder, Qt.AscendingOrder);
            tryVerify(() => headerOf(1).activeFocus, 2000, "the keyboard stays on the sorted column");
            keyClick(data.key);
            compare(data.service.sortColumn, 1);
            compare(data.service.sortOrder, Qt.DescendingOrder);
            tryVerify(() => headerOf(1).activeFocus, 2000, "the keyboard stays on the sorted column");
        }

        // Down in the search field goes into the table, not past its first row; Up and Down
        // there move the selection, the keyboard with it, and a screen reader hears the row.
        function test_search_field_and_rows() {
            seed(["alpha", "beta", "gamma"]);
            openHome(0);
            const page = part(home, "tasksPage");
            const search = part(page, "searchName");
            search.forceActiveFocus();
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Down);
            compare(page.selectedRow, 0, "Down leaves the field for the first row");
            verify(!search.activeFocus);
            keyClick(Qt.Key_Down);
            compare(page.selectedRow, 1);
            const table = part(page, "table");
            const row = table.itemAtCell(Qt.point(1, 1));
            tryVerify(() => row.activeFocus, 2000, "the keyboard follows the selected row");
            compare(row.Accessible.name, "Name beta, row 2 of 3");
            verify(row.Accessible.selected);
            compare(table.itemAtCell(Qt.point(2, 1)).Accessible.name, "Level 1, row 2 of 3");
            search.forceActiveFocus();
            keyClick(Qt.Key_Up);
            compare(page.selectedRow, 1, "Up in the field leaves the selection alone");
            TestUtil.typeText(testCase, "a");
            keyClick(Qt.Key_Down);
            verify(table.itemAtCell(Qt.point(1, page.selectedRow)).activeFocus);
            compare(taskModel.nameAt(page.selectedRow), "beta");
        }

        // The row's menu by the keyboard: a real menu at the row, named for the task, its first
        // action current; the arrows and Return work in it. Ctrl+D on the row does as the form.
        function test_row_menu_and_done_keys_data() {
            return [{
                    "tag": "Menu key",
                    "key": Qt.Key_Menu,
                    "modifiers": Qt.NoModifier
                }, {
                    "tag": "Shift+F10",
                    "key": Qt.Key_F10,
                    "modifiers": Qt.ShiftModifier
                }];
        }

        function test_row_menu_and_done_keys(data) {
            seed(["alpha", "beta"]);
            openHome(0);
            const page = part(home, "tasksPage");
            part(page, "searchName").forceActiveFocus();
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Down);
            const row = part(page, "table").itemAtCell(Qt.point(1, 1));
            tryVerify(() => row.activeFocus);
            keyClick(data.key, data.modifiers);
            const menu = opened(part(page, "taskActionDialog"));
            verify(menu instanceof Menu);
            compare(menu.title, "beta");
            compare(part(menu, "actionTaskName").text, "beta");
            const rowAt = row.mapToItem(null, 0, 0);
            const menuAt = menu.contentItem.mapToItem(null, 0, 0);
            verify(Math.abs(menuAt.x - rowAt.x) < 40 && menuAt.y >= rowAt.y && menuAt.y < rowAt.y + 3 * row.height, "the menu opens at the row, not in the middle");
            verify(part(menu, "actionOpen").activeFocus);
            keyClick(Qt.Key_Down);
            verify(part(menu, "actionToggle").activeFocus);
            keyClick(Qt.Key_Return);
            tryCompare(menu, "visible", false);
            compare(taskModel.activeAt(1), true);
            compare(page.selectedRow, 1);
            keyClick(Qt.Key_D, Qt.ControlModifier);
            compare(taskModel.activeAt(1), false);
            keyClick(Qt.Key_D, Qt.ControlModifier);
            compare(taskModel.activeAt(1), true);
            compare(taskModel.activeAt(0), false);
        }

        // The day's list by the keyboard: its entries take the keyboard, Return opens one,
        // the menu key offers its actions.
        function test_day_list_entries() {
            seed(["alpha", "beta"]);
            openHome(1);
            const list = openDayList();
            const entries = TestUtil.findAll(list.contentItem, item => item.objectName === "dayEntry");
            compare(entries.length, 2);
            const first = focused();
            verify(entries.indexOf(first) >= 0, "the list opens on an entry, not on " + describe(first));
            compare(first.Accessible.role, Accessible.Button);
            keyClick(Qt.Key_Down);
            const second = focused();
            verify(second !== first && entries.indexOf(second) >= 0);
            keyClick(Qt.Key_Menu);
            const menu = opened(part(part(home, "calendarPage"), "taskActionDialog"));
            compare(menu.title, second.modelData.label.indexOf("beta") >= 0 ? "beta" : "alpha");
            keyClick(Qt.Key_Escape);
            tryCompare(menu, "visible", false);
            second.forceActiveFocus();
            keyClick(Qt.Key_Return);
            const form = opened(part(home, "taskDialog"));
            compare(form.editingId, second.modelData.id);
        }

        // The chart by the keyboard: Tab reaches it, the arrows choose a day, which it names,
        // and Return lists that day's tasks.
        function test_chart_days() {
            const due = seed(["alpha"]);
            // A day before it, so that the arrows have a way to go.
            const before = new Date(due.getTime() - 2 * 86400000);
            verify(taskService.createTask("earlier", before.toISOString(), false, 1, 0, ""));
            openHome(3);
            const page = part(home, "chartPage");
            const chart = part(page, "dailyChart");
            tryVerify(() => chart.labels.length > 1);
            part(page, "clearButton").forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            verify(chart.activeFocus);
            const key = Qt.formatDate(due, "yyyy-MM-dd");
            const index = Array.from(chart.labels).indexOf(key);
            verify(index > 0, key + " is on the chart");
            keyClick(Qt.Key_Home);
            for (let i = 0; i < index; ++i)
                keyClick(Qt.Key_Right);
            compare(chart.keyIndex, index);
            verify(chart.Accessible.name.indexOf("Total: 1") >= 0, chart.Accessible.name);
            keyClick(Qt.Key_Return);
            const list = opened(part(page, "tasksDialog"));
            compare(list.dialogDateKey, key);
            compare(list.dialogTasks.length, 1);
        }

        // Tab through Settings keeps the focused control within the scrolled view.
        function test_settings_follow_focus() {
            top.height = 400;
            openHome(0);
            const settings = part(home, "settingsDialog");
            settings.open();
            opened(settings);
            const scroller = part(settings, "settingsScroller");
            const view = scroller.contentItem;
            verify(view.contentHeight > view.height + 100, "the content is taller than the view");
            const last = part(settings, "useDefaultDb");
            last.forceActiveFocus(Qt.TabFocusReason);
            const inView = item => {
                const y = item.mapToItem(view, 0, 0).y;
                return y >= -1 && y + item.height <= view.height + 1;
            };
            tryVerify(() => inView(last), 2000, "scrolled down to the last button");
            // Round the whole dialog: every control within the scrolled part is in view when it has the keyboard.
            const content = view.contentItem;
            const start = focused();
            do {
                keyClick(Qt.Key_Tab);
                const item = controlOf(focused(), settings.contentItem.parent);
                let inside = item;
                while (inside && inside !== content)
                    inside = inside.parent;
                if (inside)
                    tryVerify(() => inView(item), 2000, describe(item) + " is out of view");
            } while (focused() !== start)
        }
    }
}
