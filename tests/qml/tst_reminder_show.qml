import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// A reminder's Show in the running window: the home page stays as it is, a form with typed
// input asks first, and closing the window hides it when the user keeps reminders running.
Item {
    id: top
    width: 400
    height: 300

    Component {
        id: mainComponent
        Main {
        }
    }

    TestCase {
        id: testCase
        name: "ReminderShow"
        when: windowShown

        property var win: null
        property var home: null

        function init() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("show"), "password1"));
            taskService.sort(0, 1); // newest id first
            win = createTemporaryObject(mainComponent, null);
            const stack = findChild(win, "stack");
            tryCompare(stack, "busy", false);
            // Onto the home page the way a first Show gets there, with no task to open.
            win.showTask(0);
            tryCompare(stack, "busy", false);
            home = stack.currentItem;
            compare(home.objectName, "homePage");
        }

        function cleanup() {
            settings.keepRemindingWhenClosed = false;
            for (const name of ["unsavedPrompt", "customerDialog", "taskDialog"]) {
                for (const popup of TestUtil.findAll(home, item => item.objectName === name))
                    popup.close();
            }
            auth.logout();
            home = null;
        }

        function part(name) {
            const item = TestUtil.findByName(home, name);
            verify(item, name);
            return item;
        }

        function addTask(name, due) {
            verify(taskService.createTask(name, due.toISOString(), false, 10, -1, ""));
            taskService.loadPage(1);
            compare(taskModel.nameAt(0), name);
            return taskModel.taskIdAt(0);
        }

        function soon() {
            return new Date(Date.now() + 5 * 60000);
        }

        function taskForm() {
            return TestUtil.findByName(part("tasksPage"), "taskDialog");
        }

        function verifyShowsTask(taskId) {
            const dialog = taskForm();
            tryVerify(() => dialog.opened && dialog.editingId === taskId, 3000, "the reminded task " + taskId + " is not open");
        }

        function test_show_keeps_the_calendar_month() {
            part("topTabs").currentIndex = 1;
            const calendar = part("calendarPage");
            calendar.nextMonth();
            const month = calendar.month;
            const year = calendar.year;
            const dayKey = calendar.formatDateKey(new Date(year, month, 15));
            addTask("Next month", new Date(year, month, 15, 10, 0));
            const cell = TestUtil.findByName(calendar, "dayCell_" + dayKey);
            tryCompare(cell, "count", 1);
            const reminded = addTask("Due soon", soon());
            reminderBubble.showRequested(reminded);
            verifyShowsTask(reminded);
            verify(findChild(win, "stack").currentItem === home);
            compare(part("topTabs").currentIndex, 1);
            compare(calendar.month, month);
            compare(calendar.year, year);
            compare(TestUtil.findByName(calendar, "dayCell_" + dayKey).count, 1);
            compare(TestUtil.findByName(calendar, "dayCell_" + dayKey).chipEntries[0].title, "Next month");
        }

        // "edit" changes a stored task's name (empty: a change Save refuses); "customer" types a
        // new customer's name. The reminded task opens once the forms are closed.
        function test_show_over_a_form_data() {
            return [{
                    "tag": "untouched task form",
                    "form": "edit",
                    "typed": null
                }, {
                    "tag": "typed task form, Save",
                    "form": "edit",
                    "typed": "Draft typed",
                    "answer": "promptSave",
                    "stored": "Draft typed"
                }, {
                    "tag": "typed task form, Discard",
                    "form": "edit",
                    "typed": "Draft typed",
                    "answer": "promptDiscard",
                    "stored": "Draft"
                }, {
                    "tag": "typed task form, Keep editing",
                    "form": "edit",
                    "typed": "Draft typed",
                    "answer": "promptKeepEditing",
                    "stored": "Draft",
                    "stays": true
                }, {
                    "tag": "typed task form Save refuses",
                    "form": "edit",
                    "typed": "",
                    "answer": "promptSave",
                    "stored": "Draft",
                    "stays": true
                }, {
                    "tag": "typed customer form, Save",
                    "form": "customer",
                    "typed": "Acme",
                    "answer": "promptSave",
                    "stored": "Acme"
                }, {
                    "tag": "typed customer form, Discard",
                    "form": "customer",
                    "typed": "Acme",
                    "answer": "promptDiscard",
                    "stored": ""
                }];
        }

        function test_show_over_a_form(data) {
            const draft = addTask("Draft", new Date(2030, 0, 1, 9, 0));
            const reminded = addTask("Due soon", soon());
            let form;
            if (data.form === "edit") {
                home.forceOpenTask(draft);
                form = taskForm();
            } else {
                part("topTabs").currentIndex = 2;
                part("customersPage").openNewTask();
                form = TestUtil.findByName(part("customersPage"), "customerDialog");
            }
            tryCompare(form, "opened", true);
            waitForRendering(form.contentItem);
            if (data.typed !== null) {
                const field = TestUtil.findByName(form, data.form === "edit" ? "nameField" : "customerNameField");
                TestUtil.fillField(testCase, field, data.typed);
            }
            compare(form.dirty, data.typed !== null);
            reminderBubble.showRequested(reminded);
            const prompt = part("unsavedPrompt");
            if (data.typed === null) {
                verifyShowsTask(reminded);
                verify(!prompt.visible);
                return;
            }
            tryCompare(prompt, "opened", true);
            waitForRendering(prompt.footer);
            verify(form.visible);
            mouseClick(TestUtil.findByName(prompt, data.answer));
            tryCompare(prompt, "visible", false);
            if (data.stays) {
                verify(form.opened);
                compare(TestUtil.findByName(form, "nameField").text, data.typed);
                form.close();
            }
            verifyShowsTask(reminded);
            if (data.form === "edit") {
                compare(taskService.taskById(draft).name, data.stored);
            } else {
                customerService.loadPage(1);
                compare(customerModel.rowCountQml(), data.stored === "" ? 0 : 1);
                if (data.stored !== "")
                    compare(customerModel.nameAt(0), data.stored);
            }
        }

        function test_close_window_data() {
            return [{
                    "tag": "kept reminding",
                    "keep": true,
                    "signedIn": true,
                    "hides": true
                }, {
                    "tag": "setting off",
                    "keep": false,
                    "signedIn": true,
                    "hides": false
                }, {
                    "tag": "signed out",
                    "keep": true,
                    "signedIn": false,
                    "hides": false
                }];
        }

        function test_close_window(data) {
            settings.keepRemindingWhenClosed = data.keep;
            if (!data.signedIn)
                auth.logout();
            verify(win.visible);
            win.close();
            tryCompare(win, "visible", false);
            compare(backgroundMode.windowHidden, data.hides);
            if (!data.hides)
                return;
            backgroundMode.showWindow();
            tryCompare(win, "visible", true);
            compare(backgroundMode.windowHidden, false);
        }
    }
}
