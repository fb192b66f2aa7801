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
        id: dialogComponent
        TaskDialog {
        }
    }
    Component {
        id: dayListComponent
        TasksDialog {
        }
    }
    Component {
        id: richTextComponent
        TextEdit {
            textFormat: TextEdit.RichText
        }
    }
    Component {
        id: spyComponent
        SignalSpy {
        }
    }

    TestCase {
        id: testCase
        name: "TaskDialog"
        when: windowShown

        property var dialog: null

        function init() {
            verify(TestUtil.signIn(auth, "task_dialog_user", "password1"));
            taskService.sort(0, 1); // newest id first
            dialog = createTemporaryObject(dialogComponent, top);
        }

        function cleanup() {
            auth.logout();
        }

        function part(name) {
            const item = TestUtil.findByName(dialog, name);
            verify(item, name);
            return item;
        }

        function savedSpy() {
            return createTemporaryObject(spyComponent, testCase, {
                    "target": dialog,
                    "signalName": "taskSaved"
                });
        }

        function newestTaskId() {
            taskService.loadPage(1);
            return taskModel.taskIdAt(0);
        }

        function makeCustomer(name) {
            verify(customerService.createCustomer(name, "", []));
            customerService.filterName = name;
            customerService.loadPage(1);
            const id = customerModel.customerIdAt(0);
            customerService.filterName = "";
            verify(id > 0);
            return id;
        }

        // Due 2026-03-22 18:50 local time, stored as UTC text like the dialog stores it.
        function makeTask(name, level, done, customerId) {
            verify(taskService.createTask(name, new Date(2026, 2, 22, 18, 50).toISOString(), done, level, customerId, "some notes"));
            return newestTaskId();
        }

        // Opened and laid out, so that clicks land where the user sees the controls.
        function settled(popup) {
            tryCompare(popup, "opened", true);
            waitForRendering(popup.contentItem);
        }

        function openedCreate(expireText) {
            dialog.openForCreate(expireText);
            settled(dialog);
        }

        function test_open_for_create_takes_only_the_picker_form_data() {
            return [{
                    "tag": "picker form",
                    "text": "2026-03-22 18:50",
                    "shown": "2026-03-22 18:50"
                }, {
                    "tag": "ISO form",
                    "text": "2026-03-22T18:50",
                    "shown": ""
                }, {
                    "tag": "other form",
                    "text": "22.03.2026 18:50",
                    "shown": ""
                }, {
                    "tag": "none",
                    "text": null,
                    "shown": ""
                }];
        }

        function test_open_for_create_takes_only_the_picker_form(data) {
            openedCreate(data.text);
            compare(dialog.title, "New task");
            compare(part("expireField").text, data.shown);
            compare(dialog.expireAtLocal === null, data.shown === "");
            verify(!part("deleteButton").visible);
            verify(part("nameField").activeFocus);
        }

        function test_create_requires_name_and_expiry_data() {
            return [{
                    "tag": "no name",
                    "name": "",
                    "expire": "2026-03-22 18:50"
                }, {
                    "tag": "blank name",
                    "name": "   ",
                    "expire": "2026-03-22 18:50"
                }, {
                    "tag": "no expiry",
                    "name": "Call",
                    "expire": null
                }];
        }

        function test_create_requires_name_and_expiry(data) {
            taskService.loadPage(1);
            const before = taskService.totalCount;
            const spy = savedSpy();
            openedCreate(data.expire);
            TestUtil.fillField(testCase, part("nameField"), data.name);
            mouseClick(part("saveButton"));
            verify(dialog.visible);
            compare(part("dlgErr").text, "task name and expire date are required");
            compare(part("nameField").text, data.name);
            compare(spy.count, 0);
            taskService.loadPage(1);
            compare(taskService.totalCount, before);
        }

        function test_create_with_customer_picked_by_search() {
            const acme = makeCustomer("Acmeward Ltd");
            makeCustomer("Zebra Things");
            const spy = savedSpy();
            openedCreate("2026-03-22 18:50");
            mouseClick(part("customerField"));
            const picker = part("customerSelectionDialog");
            settled(picker);
            const list = TestUtil.findByName(picker, "customerResultList");
            TestUtil.typeText(testCase, "cm");
            compare(list.count, 0);
            compare(customerService.filterName, "");
            TestUtil.typeText(testCase, "e");
            compare(customerService.filterName, "cme");
            tryCompare(list, "count", 1);
            const entry = TestUtil.findByText(list, "Acmeward Ltd");
            verify(entry);
            mouseClick(entry);
            tryCompare(picker, "visible", false);
            compare(customerService.filterName, "");
            compare(dialog.selectedCustomerId, acme);
            compare(part("customerField").text, "Acmeward Ltd");
            verify(part("unlinkCustomerButton").visible);
            verify(part("openCustomerButton").visible);
            TestUtil.fillField(testCase, part("nameField"), "  Call Acme ");
            part("level").value = 42;
            mouseClick(part("activeCheck"));
            mouseClick(part("saveButton"));
            tryCompare(dialog, "visible", false);
            compare(spy.count, 1);
            const stored = taskService.taskById(newestTaskId());
            compare(stored.name, "Call Acme");
            compare(stored.customerId, acme);
            compare(stored.customerName, "Acmeward Ltd");
            compare(stored.level, 42);
            compare(stored.active, true);
            compare(Qt.formatDateTime(stored.expireAt, "yyyy-MM-dd HH:mm"), "2026-03-22 18:50");
        }

        function test_unlinking_the_customer_saves_none() {
            const id = makeTask("Linked", 10, false, makeCustomer("Unlinkable Co"));
            dialog.openForEdit(id);
            settled(dialog);
            mouseClick(part("unlinkCustomerButton"));
            compare(dialog.selectedCustomerId, null);
            compare(part("customerField").text, "");
            mouseClick(part("saveButton"));
            tryCompare(dialog, "visible", false);
            compare(taskService.taskById(id).customerId, 0);
        }

        function test_edit_loads_every_field_data() {
            return [{
                    "tag": "level 0 with customer",
                    "level": 0,
                    "shownLevel": 1,
                    "done": true,
                    "customer": true,
                    "button": true
                }, {
                    "tag": "level 37 without customer",
                    "level": 37,
                    "shownLevel": 37,
                    "done": false,
                    "customer": false,
                    "button": true
                }, {
                    "tag": "from a customer dialog",
                    "level": 80,
                    "shownLevel": 80,
                    "done": false,
                    "customer": true,
                    "button": false
                }];
        }

        function test_edit_loads_every_field(data) {
            const customerId = data.customer ? makeCustomer("Edit Co " + data.level) : 0;
            const id = makeTask("Edit me", data.level, data.done, customerId);
            dialog.openForEdit(id, data.button);
            settled(dialog);
            compare(dialog.title, "Edit task");
            compare(dialog.editingId, id);
            compare(part("nameField").text, "Edit me");
            compare(part("notesArea").text, "some notes");
            compare(part("level").value, data.shownLevel);
            compare(part("activeCheck").checked, data.done);
            compare(part("expireField").text, "2026-03-22 18:50");
            compare(part("txtAddMinutes").text, "");
            compare(part("customerField").text, data.customer ? "Edit Co " + data.level : "");
            compare(dialog.selectedCustomerId, data.customer ? customerId : null);
            compare(part("unlinkCustomerButton").visible, data.customer);
            compare(part("openCustomerButton").visible, data.customer && data.button);
            verify(part("deleteButton").visible);
        }

        function test_edit_of_a_missing_task_does_not_open() {
            dialog.openForEdit(987654);
            wait(0);
            verify(!dialog.visible);
        }

        function test_return_saves_an_edit() {
            const id = makeTask("Before", 5, false, 0);
            const spy = savedSpy();
            dialog.openForEdit(id);
            settled(dialog);
            TestUtil.fillField(testCase, part("nameField"), "After");
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            compare(spy.count, 1);
            compare(taskService.taskById(id).name, "After");
            compare(taskService.taskById(id).level, 5);
        }

        function test_delete_removes_the_task() {
            const id = makeTask("Doomed", 5, false, 0);
            const spy = savedSpy();
            dialog.openForEdit(id);
            settled(dialog);
            mouseClick(part("deleteButton"));
            tryCompare(dialog, "visible", false);
            compare(spy.count, 1);
            compare(taskService.taskById(id).taskId, undefined);
        }

        function test_refused_save_keeps_the_dialog_open_data() {
            return [{
                    "tag": "create",
                    "edit": false
                }, {
                    "tag": "edit",
                    "edit": true
                }];
        }

        function test_refused_save_keeps_the_dialog_open(data) {
            const spy = savedSpy();
            if (data.edit) {
                dialog.openForEdit(makeTask("Kept", 5, false, 0));
                settled(dialog);
            } else {
                openedCreate("2026-03-22 18:50");
            }
            TestUtil.fillField(testCase, part("nameField"), "Typed name");
            auth.logout(); // every write is refused now
            mouseClick(part("saveButton"));
            verify(dialog.visible);
            compare(part("dlgErr").text, "Could not save the task.");
            compare(part("nameField").text, "Typed name");
            compare(spy.count, 0);
            verify(TestUtil.signIn(auth, "task_dialog_user", "password1"));
            mouseClick(part("saveButton"));
            tryCompare(dialog, "visible", false);
            compare(spy.count, 1);
            compare(part("dlgErr").text, "");
        }

        // The dialog stays open and says why: the task was deleted in another window meanwhile,
        // or the text holds what cannot be stored.
        function test_refused_with_a_reason_data() {
            return [{
                    "tag": "save of a deleted task",
                    "vanish": true,
                    "button": "saveButton",
                    "text": "Could not save the task: the task no longer exists."
                }, {
                    "tag": "delete of a deleted task",
                    "vanish": true,
                    "button": "deleteButton",
                    "text": "Could not delete the task: the task no longer exists."
                }, {
                    "tag": "lone surrogate",
                    "name": "Half \uD83D",
                    "button": "saveButton",
                    "text": "Could not save the task: the text contains an invalid character (a lone surrogate)."
                }];
        }

        function test_refused_with_a_reason(data) {
            const id = makeTask("Meanwhile", 5, false, 0);
            const spy = savedSpy();
            dialog.openForEdit(id);
            settled(dialog);
            if (data.vanish)
                verify(taskService.deleteTask(id));
            if (data.name)
                part("nameField").text = data.name;
            mouseClick(part(data.button));
            verify(dialog.visible);
            compare(part("dlgErr").text, data.text);
            compare(spy.count, 0);
        }

        // The minutes move the due time once, when the field is left after typing them; the
        // field empties, so that passing through it again moves nothing.
        function test_add_minutes() {
            openedCreate(null);
            const minutes = part("txtAddMinutes");
            mouseClick(minutes);
            TestUtil.typeText(testCase, "30");
            const before = Date.now();
            keyClick(Qt.Key_Tab); // finishes the editing
            const first = dialog.expireAtLocal;
            verify(first);
            // Now plus 30 minutes, at the minute the field shows.
            verify(Math.abs(first.getTime() - (before + 30 * 60000)) < 60000);
            const shown = Qt.formatDateTime(first, "yyyy-MM-dd HH:mm");
            compare(part("expireField").text, shown);
            compare(minutes.text, "");
            verify(!minutes.activeFocus);
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            verify(minutes.activeFocus);
            keyClick(Qt.Key_Tab);
            compare(part("expireField").text, shown);

            // New minutes count from the due time on show.
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            TestUtil.typeText(testCase, "15");
            keyClick(Qt.Key_Tab);
            compare(part("expireField").text, Qt.formatDateTime(new Date(dialog.parseDateTimeString(shown).getTime() + 15 * 60000), "yyyy-MM-dd HH:mm"));

            // Only whole numbers of zero or more are taken.
            mouseClick(minutes);
            TestUtil.typeText(testCase, "-5");
            compare(minutes.text, "5");
        }

        function test_typed_number_then_return_data() {
            return [{
                    "tag": "level, new task",
                    "field": "level",
                    "keys": [Qt.Key_7],
                    "level": 7,
                    "expiry": "2026-03-22 18:50"
                }, {
                    "tag": "level, edit",
                    "edit": true,
                    "field": "level",
                    "keys": [Qt.Key_4, Qt.Key_2],
                    "level": 42,
                    "expiry": "2026-03-22 18:50"
                }, {
                    "tag": "level above 100 not taken",
                    "field": "level",
                    "keys": [Qt.Key_1, Qt.Key_5, Qt.Key_0],
                    "level": 1,
                    "expiry": "2026-03-22 18:50"
                }, {
                    "tag": "minutes, new task",
                    "field": "txtAddMinutes",
                    "keys": [Qt.Key_3, Qt.Key_0],
                    "level": 1,
                    "expiry": "2026-03-22 19:20"
                }, {
                    "tag": "minutes, edit",
                    "edit": true,
                    "field": "txtAddMinutes",
                    "keys": [Qt.Key_9, Qt.Key_0],
                    "level": 5,
                    "expiry": "2026-03-22 20:20"
                }];
        }

        // Return saves while the typed digits are still only in the field's editor.
        function test_typed_number_then_return(data) {
            let id = -1;
            if (data.edit) {
                id = makeTask("Typed", 5, false, 0);
                dialog.openForEdit(id);
                settled(dialog);
            } else {
                openedCreate("2026-03-22 18:50");
                TestUtil.typeText(testCase, "Typed");
            }
            const field = part(data.field);
            const editor = data.field === "level" ? field.contentItem : field;
            mouseClick(editor);
            editor.selectAll();
            for (const k of data.keys)
                keyClick(k);
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            const stored = taskService.taskById(data.edit ? id : newestTaskId());
            compare(stored.name, "Typed");
            compare(stored.level, data.level);
            compare(Qt.formatDateTime(stored.expireAt, "yyyy-MM-dd HH:mm"), data.expiry);
        }

        // A Return that is refused has added the typed minutes already: leaving the field
        // afterwards must not add them again.
        function test_minutes_taken_by_a_refused_return_count_once() {
            openedCreate("2026-03-22 18:50");
            mouseClick(part("txtAddMinutes"));
            TestUtil.typeText(testCase, "30");
            keyClick(Qt.Key_Return);
            verify(dialog.visible);
            compare(part("dlgErr").text, "task name and expire date are required");
            compare(part("expireField").text, "2026-03-22 19:20");
            TestUtil.fillField(testCase, part("nameField"), "Named late");
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            compare(Qt.formatDateTime(taskService.taskById(newestTaskId()).expireAt, "yyyy-MM-dd HH:mm"), "2026-03-22 19:20");
        }

        // A message goes as soon as its cause is put right.
        function test_message_goes_once_mended_data() {
            return [{
                    "tag": "name typed",
                    "expiry": "2026-03-22 18:50",
                    "fix": "name"
                }, {
                    "tag": "name typed, still no due time",
                    "expiry": null,
                    "fix": "name",
                    "stays": true
                }, {
                    "tag": "due time given after the name",
                    "expiry": null,
                    "fix": "name and minutes"
                }];
        }

        function test_message_goes_once_mended(data) {
            openedCreate(data.expiry);
            mouseClick(part("saveButton"));
            compare(part("dlgErr").text, "task name and expire date are required");
            TestUtil.fillField(testCase, part("nameField"), "Named");
            if (data.fix === "name and minutes") {
                compare(part("dlgErr").text, "task name and expire date are required");
                mouseClick(part("txtAddMinutes"));
                TestUtil.typeText(testCase, "10");
                keyClick(Qt.Key_Tab);
            }
            compare(part("dlgErr").text, data.stays ? "task name and expire date are required" : "");
        }

        // Escape closes an untouched form at once; typed input goes only on the user's word,
        // and a popup over the form takes Escape for itself.
        function test_escape_data() {
            return [{
                    "tag": "untouched",
                    "change": "",
                    "answer": "",
                    "open": false,
                    "name": "Stored"
                }, {
                    "tag": "typed, keep editing",
                    "change": "name",
                    "answer": "promptKeepEditing",
                    "open": true,
                    "name": "Stored"
                }, {
                    "tag": "typed, discard",
                    "change": "name",
                    "answer": "promptDiscard",
                    "open": false,
                    "name": "Stored"
                }, {
                    "tag": "typed, save",
                    "change": "name",
                    "answer": "promptSave",
                    "open": false,
                    "name": "Retyped"
                }, {
                    "tag": "done key, discard",
                    "change": "done",
                    "answer": "promptDiscard",
                    "open": false,
                    "name": "Stored"
                }, {
                    "tag": "the date picker open",
                    "change": "picker",
                    "answer": "",
                    "open": true,
                    "name": "Stored"
                }];
        }

        function test_escape(data) {
            const id = makeTask("Stored", 5, false, 0);
            dialog.openForEdit(id);
            settled(dialog);
            const prompt = part("discardPrompt");
            if (data.change === "name")
                TestUtil.fillField(testCase, part("nameField"), "Retyped");
            else if (data.change === "done")
                keyClick(Qt.Key_D, Qt.ControlModifier);
            else if (data.change === "picker") {
                keyClick(Qt.Key_G, Qt.ControlModifier);
                settled(part("expirePicker"));
            }
            keyClick(Qt.Key_Escape);
            if (data.change === "picker") {
                tryCompare(part("expirePicker"), "visible", false);
                verify(dialog.visible);
                verify(!prompt.visible);
                return;
            }
            if (data.answer !== "") {
                tryCompare(prompt, "opened", true);
                compare(prompt.title, "Discard changes?");
                waitForRendering(prompt.footer);
                mouseClick(TestUtil.findByName(prompt, data.answer));
                tryCompare(prompt, "visible", false);
            }
            tryCompare(dialog, "visible", data.open);
            if (data.open) {
                compare(part("nameField").text, "Retyped");
                verify(part("nameField").activeFocus);
            }
            compare(taskService.taskById(id).name, data.name);
        }

        function test_level_and_done_keys_data() {
            return [{
                    "tag": "Ctrl+W below 100",
                    "start": 99,
                    "key": Qt.Key_W,
                    "level": 100
                }, {
                    "tag": "Ctrl+W at 100",
                    "start": 100,
                    "key": Qt.Key_W,
                    "level": 100
                }, {
                    "tag": "Ctrl+Q above 1",
                    "start": 2,
                    "key": Qt.Key_Q,
                    "level": 1
                }, {
                    "tag": "Ctrl+Q at 1",
                    "start": 1,
                    "key": Qt.Key_Q,
                    "level": 1
                }];
        }

        function test_level_and_done_keys(data) {
            openedCreate(null);
            part("level").value = data.start;
            keyClick(data.key, Qt.ControlModifier);
            compare(part("level").value, data.level);
            keyClick(Qt.Key_D, Qt.ControlModifier);
            verify(part("activeCheck").checked);
            keyClick(Qt.Key_D, Qt.ControlModifier);
            verify(!part("activeCheck").checked);
        }

        function test_picker_sets_the_expiry_without_saving() {
            const id = makeTask("Picked", 5, false, 0);
            const spy = savedSpy();
            dialog.openForEdit(id);
            settled(dialog);
            const picker = part("expirePicker");
            keyClick(Qt.Key_G, Qt.ControlModifier);
            settled(picker);
            compare(Qt.formatDateTime(picker.tmpDate, "yyyy-MM-dd HH:mm"), "2026-03-22 18:50");
            keyClick(Qt.Key_Up, Qt.ControlModifier);
            keyClick(Qt.Key_Return); // confirms the picker, does not save the task
            tryCompare(picker, "visible", false);
            verify(dialog.visible);
            compare(spy.count, 0);
            compare(part("expireField").text, "2026-03-22 19:50");
            keyClick(Qt.Key_G, Qt.ControlModifier);
            settled(picker);
            keyClick(Qt.Key_G, Qt.ControlModifier); // closes it again
            tryCompare(picker, "visible", false);
            compare(part("expireField").text, "2026-03-22 19:50");
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            compare(Qt.formatDateTime(taskService.taskById(id).expireAt, "yyyy-MM-dd HH:mm"), "2026-03-22 19:50");
        }

        function test_linked_customer_opens_and_renames() {
            const customerId = makeCustomer("Rename Me Inc");
            const id = makeTask("With customer", 5, false, customerId);
            dialog.openForEdit(id);
            settled(dialog);
            mouseClick(part("openCustomerButton"));
            const customerDialog = part("customerDialog");
            settled(customerDialog);
            compare(customerDialog.id, customerId);
            compare(customerDialog.name, "Rename Me Inc");
            // The customer's tasks are listed but cannot be opened from here.
            compare(customerDialog.customerTasks.length, 1);
            customerDialog.openTaskDialog(id);
            const nameField = TestUtil.findByName(customerDialog, "customerNameField");
            TestUtil.fillField(testCase, nameField, "Renamed Inc");
            mouseClick(TestUtil.findByName(customerDialog, "customerSaveButton"));
            tryCompare(customerDialog, "visible", false);
            compare(customerService.customerById(customerId).name, "Renamed Inc");
            compare(part("customerField").text, "Renamed Inc");
            verify(dialog.visible);

            // A customer deleted meanwhile is reported, not opened.
            verify(customerService.deleteCustomer(customerId));
            mouseClick(part("openCustomerButton"));
            compare(part("dlgErr").text, "Selected customer not found");
            verify(!customerDialog.visible);
        }

        // Typed input that Save has not stored, as the home page asks before leaving a form.
        function test_dirty_data() {
            return [{
                    "tag": "edit, untouched",
                    "mode": "edit",
                    "change": "",
                    "dirty": false
                }, {
                    "tag": "edit, name typed",
                    "mode": "edit",
                    "change": "name",
                    "dirty": true
                }, {
                    "tag": "edit, name typed back",
                    "mode": "edit",
                    "change": "name back",
                    "dirty": false
                }, {
                    "tag": "edit, notes typed",
                    "mode": "edit",
                    "change": "notes",
                    "dirty": true
                }, {
                    "tag": "edit, minutes typed",
                    "mode": "edit",
                    "change": "minutes",
                    "dirty": true
                }, {
                    "tag": "edit, level key",
                    "mode": "edit",
                    "change": "level",
                    "dirty": true
                }, {
                    "tag": "edit, done key",
                    "mode": "edit",
                    "change": "done",
                    "dirty": true
                }, {
                    "tag": "edit, customer unlinked",
                    "mode": "edit",
                    "change": "unlink",
                    "dirty": true
                }, {
                    "tag": "new, untouched",
                    "mode": "create",
                    "change": "",
                    "dirty": false
                }, {
                    "tag": "new, name typed",
                    "mode": "create",
                    "change": "name",
                    "dirty": true
                }];
        }

        function test_dirty(data) {
            if (data.mode === "edit") {
                dialog.openForEdit(makeTask("Stored", 5, false, makeCustomer("Dirty Co")));
                settled(dialog);
            } else {
                openedCreate("2026-03-22 18:50");
            }
            compare(dialog.dirty, false);
            switch (data.change) {
            case "name":
                TestUtil.fillField(testCase, part("nameField"), "Typed");
                break;
            case "name back":
                TestUtil.fillField(testCase, part("nameField"), "Typed");
                TestUtil.fillField(testCase, part("nameField"), "Stored");
                break;
            case "notes":
                mouseClick(part("notesArea"));
                TestUtil.typeText(testCase, "more");
                break;
            case "minutes":
                mouseClick(part("txtAddMinutes"));
                TestUtil.typeText(testCase, "30");
                break;
            case "level":
                mouseClick(part("nameField"));
                keyClick(Qt.Key_W, Qt.ControlModifier);
                break;
            case "done":
                keyClick(Qt.Key_D, Qt.ControlModifier);
                break;
            case "unlink":
                mouseClick(part("unlinkCustomerButton"));
                break;
            }
            compare(dialog.dirty, data.dirty);
            dialog.close();
            tryCompare(dialog, "visible", false);
            compare(dialog.dirty, false);
        }

        function test_day_list_shows_names_literally() {
            const customerId = makeCustomer("A&B <i>Co</i>");
            verify(taskService.createTask("<b>Call</b> & co", new Date(2026, 2, 23, 9, 5).toISOString(), false, 60, customerId, ""));
            taskService.loadTasksForRange("2026-03-01", "2026-03-31");
            const list = createTemporaryObject(dayListComponent, top, {
                    "dialogDateKey": "2026-03-23",
                    "dialogTasks": taskService.tasksForDate("2026-03-23")
                });
            list.open();
            settled(list);
            compare(list.title, "Monday 2026-03-23");
            compare(TestUtil.findByName(list, "countLabel").text, "1 task");
            const entryText = TestUtil.findByName(list, "entryText");
            verify(entryText);
            verify(entryText.text.startsWith("<font color='#b266ff'>&#9632;</font> "));
            // What the user reads is the names as typed, with the level square in front.
            const shown = createTemporaryObject(richTextComponent, top, {
                    "text": entryText.text
                });
            compare(shown.getText(0, shown.length), "\u25a0 09:05 - [\u2068A&B <i>Co</i>\u2069] \u2068<b>Call</b> & co\u2069");
            const spy = createTemporaryObject(spyComponent, testCase, {
                    "target": list,
                    "signalName": "taskActionsRequested"
                });
            mouseClick(entryText, 5, 5, Qt.RightButton);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0].label, "09:05 - [\u2068A&B <i>Co</i>\u2069] \u2068<b>Call</b> & co\u2069");
            list.dialogTasks = [];
            compare(TestUtil.findByName(list, "countLabel").text, "No tasks for this date");
        }
    }
}
