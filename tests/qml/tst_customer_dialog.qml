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
        CustomerDialog {
        }
    }
    Component {
        id: pickerComponent
        CustomerSelectionDialog {
        }
    }
    Component {
        id: spyComponent
        SignalSpy {
        }
    }
    Component {
        id: plainTextComponent
        Text {
            textFormat: Text.PlainText
        }
    }
    // Stands in for the home page: records what the dialog asks it to open.
    Component {
        id: homeStub
        QtObject {
            property var calls: []
            function forceOpenTask(taskId, expireAt, showCustomerButton) {
                calls = calls.concat([[taskId, expireAt, showCustomerButton]]);
            }
        }
    }

    TestCase {
        id: testCase
        name: "CustomerDialog"
        when: windowShown

        property var dialog: null

        function init() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("customer_dialog"), "password1"));
            customerService.filterName = "";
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
                    "signalName": "customerSaved"
                });
        }

        function rows(name) {
            return TestUtil.findAll(dialog, item => item.objectName === name && item.visible);
        }

        // A name shows as typed when it is as wide as the same text laid out plain.
        function verifyLiteral(label, text) {
            compare(label.text, text);
            const plain = createTemporaryObject(plainTextComponent, top, {
                    "text": text,
                    "font": label.font
                });
            compare(label.implicitWidth, plain.implicitWidth);
        }

        function onlyCustomerId() {
            customerService.loadPage(1);
            compare(customerModel.rowCountQml(), 1);
            return customerModel.customerIdAt(0);
        }

        // Opened and laid out, so that clicks land where the user sees the controls.
        function settled(popup) {
            tryCompare(popup, "opened", true);
            waitForRendering(popup.contentItem);
        }

        function openNew() {
            dialog.id = null;
            dialog.name = "";
            dialog.notes = "";
            dialog.contactsModel.clear();
            dialog.open();
            settled(dialog);
        }

        function addContact(type, value, label) {
            mouseClick(part("addContactButton"));
            const values = rows("contactValue");
            const index = values.length - 1;
            if (type !== "phone") {
                const box = rows("contactType")[index];
                mouseClick(box);
                tryCompare(box.popup, "opened", true);
                mouseClick(TestUtil.findByText(box.popup.contentItem, type));
                tryCompare(box.popup, "visible", false);
            }
            TestUtil.fillField(testCase, values[index], value);
            TestUtil.fillField(testCase, rows("contactLabel")[index], label);
        }

        function test_blank_name_is_refused_until_filled_data() {
            return [{
                    "tag": "empty",
                    "name": ""
                }, {
                    "tag": "spaces",
                    "name": "   "
                }];
        }

        function test_blank_name_is_refused_until_filled(data) {
            const spy = savedSpy();
            openNew();
            compare(dialog.title, "New customer");
            TestUtil.fillField(testCase, part("customerNameField"), data.name);
            mouseClick(part("customerSaveButton"));
            verify(dialog.visible);
            compare(part("errorLabel").text, "Name is required");
            compare(spy.count, 0);
            TestUtil.fillField(testCase, part("customerNameField"), "Filled In");
            // The message goes as soon as there is a name.
            compare(part("errorLabel").text, "");
            mouseClick(part("customerSaveButton"));
            tryCompare(dialog, "visible", false);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], null);
            compare(spy.signalArguments[0][1], "Filled In");
        }

        // Escape closes an untouched form at once; typed input goes only on the user's word.
        function test_escape_data() {
            return [{
                    "tag": "untouched",
                    "typed": false,
                    "answer": "",
                    "open": false,
                    "stored": 0
                }, {
                    "tag": "typed, keep editing",
                    "typed": true,
                    "answer": "promptKeepEditing",
                    "open": true,
                    "stored": 0
                }, {
                    "tag": "typed, Escape in the question",
                    "typed": true,
                    "answer": "escape",
                    "open": true,
                    "stored": 0
                }, {
                    "tag": "typed, discard",
                    "typed": true,
                    "answer": "promptDiscard",
                    "open": false,
                    "stored": 0
                }, {
                    "tag": "typed, save",
                    "typed": true,
                    "answer": "promptSave",
                    "open": false,
                    "stored": 1
                }];
        }

        function test_escape(data) {
            openNew();
            const name = part("customerNameField");
            if (data.typed)
                TestUtil.fillField(testCase, name, "Half Typed");
            keyClick(Qt.Key_Escape);
            const prompt = part("discardPrompt");
            if (!data.typed) {
                tryCompare(dialog, "visible", false);
                verify(!prompt.visible);
                return;
            }
            tryCompare(prompt, "opened", true);
            compare(prompt.title, "Discard changes?");
            verify(dialog.visible);
            waitForRendering(prompt.footer);
            if (data.answer === "escape")
                keyClick(Qt.Key_Escape);
            else
                mouseClick(TestUtil.findByName(prompt, data.answer));
            tryCompare(prompt, "visible", false);
            tryCompare(dialog, "visible", data.open);
            if (data.open) {
                compare(name.text, "Half Typed");
                verify(name.activeFocus);
            }
            customerService.loadPage(1);
            compare(customerModel.rowCountQml(), data.stored);
        }

        // An open list of contact types takes Escape for itself.
        function test_escape_closes_an_open_list_first() {
            openNew();
            addContact("phone", "+1 555", "desk");
            const box = rows("contactType")[0];
            mouseClick(box);
            tryCompare(box.popup, "opened", true);
            keyClick(Qt.Key_Escape);
            tryCompare(box.popup, "visible", false);
            verify(dialog.visible);
            verify(!part("discardPrompt").visible);
        }

        function test_contacts_with_empty_values_are_dropped() {
            openNew();
            TestUtil.fillField(testCase, part("customerNameField"), "Contact Co");
            addContact("phone", "555-0100", "");
            addContact("email", "   ", "blank");
            addContact("email", "info@example.com", "work");
            mouseClick(part("addContactButton")); // left empty
            addContact("website", "example.com", "site");
            mouseClick(rows("contactRemove")[4]);
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            const stored = customerService.customerById(onlyCustomerId());
            compare(stored.contacts.length, 2);
            compare(stored.contacts[0].type, "phone");
            compare(stored.contacts[0].value, "555-0100");
            compare(stored.contacts[0].label, "");
            compare(stored.contacts[1].type, "email");
            compare(stored.contacts[1].value, "info@example.com");
            compare(stored.contacts[1].label, "work");
        }

        function test_unknown_contact_type_is_kept_unless_picked_data() {
            return [{
                    "tag": "kept",
                    "pick": "",
                    "saved": "fax"
                }, {
                    "tag": "picked",
                    "pick": "other",
                    "saved": "other"
                }];
        }

        function test_unknown_contact_type_is_kept_unless_picked(data) {
            verify(customerService.createCustomer("Fax Co", "old notes", [{
                            "type": "fax",
                            "value": "123",
                            "label": ""
                        }]));
            const id = onlyCustomerId();
            const spy = savedSpy();
            const stored = customerService.customerById(id);
            dialog.resetAndShow(stored.id, stored.name, stored.notes, stored.contacts);
            settled(dialog);
            compare(dialog.title, "Edit customer");
            compare(part("customerNotesArea").text, "old notes");
            const box = rows("contactType")[0];
            compare(box.displayText, "phone");
            if (data.pick !== "") {
                mouseClick(box);
                tryCompare(box.popup, "opened", true);
                mouseClick(TestUtil.findByText(box.popup.contentItem, data.pick));
                tryCompare(box.popup, "visible", false);
            }
            mouseClick(part("customerSaveButton"));
            tryCompare(dialog, "visible", false);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], id);
            compare(customerService.customerById(id).contacts[0].type, data.saved);
        }

        function test_removing_every_contact_saves_none() {
            verify(customerService.createCustomer("Many Co", "", [{
                            "type": "phone",
                            "value": "1",
                            "label": ""
                        }, {
                            "type": "email",
                            "value": "a@b",
                            "label": ""
                        }]));
            const id = onlyCustomerId();
            const stored = customerService.customerById(id);
            dialog.resetAndShow(stored.id, stored.name, stored.notes, stored.contacts);
            settled(dialog);
            compare(rows("contactValue").length, 2);
            mouseClick(rows("contactRemove")[1]);
            mouseClick(rows("contactRemove")[0]);
            compare(dialog.contactsModel.count, 0);
            mouseClick(part("customerSaveButton"));
            tryCompare(dialog, "visible", false);
            compare(customerService.customerById(id).contacts.length, 0);
        }

        function test_refused_save_keeps_the_dialog_open() {
            const spy = savedSpy();
            openNew();
            TestUtil.fillField(testCase, part("customerNameField"), "Never Stored");
            auth.logout(); // every write is refused now
            mouseClick(part("customerSaveButton"));
            verify(dialog.visible);
            compare(part("errorLabel").text, "Could not save the customer.");
            compare(dialog.name, "Never Stored");
            compare(spy.count, 0);
            dialog.close();
            tryCompare(dialog, "visible", false);
            compare(part("errorLabel").text, "");
        }

        function test_refused_with_a_reason_data() {
            return [{
                    "tag": "customer deleted meanwhile",
                    "vanish": true,
                    "text": "Could not save the customer: the customer no longer exists."
                }, {
                    "tag": "lone surrogate",
                    "name": "\uDC00cme",
                    "text": "Could not save the customer: the text contains an invalid character (a lone surrogate)."
                }];
        }

        function test_refused_with_a_reason(data) {
            verify(customerService.createCustomer("Meanwhile", "", []));
            const id = onlyCustomerId();
            const spy = savedSpy();
            dialog.resetAndShow(id, "Meanwhile", "", []);
            settled(dialog);
            if (data.vanish)
                verify(customerService.deleteCustomer(id));
            if (data.name)
                dialog.name = data.name;
            mouseClick(part("customerSaveButton"));
            verify(dialog.visible);
            compare(part("errorLabel").text, data.text);
            compare(spy.count, 0);
            dialog.close();
        }

        // Typed input that Save has not stored, as the home page asks before leaving a form.
        function test_dirty_data() {
            return [{
                    "tag": "untouched",
                    "change": "",
                    "dirty": false
                }, {
                    "tag": "name typed",
                    "change": "name",
                    "dirty": true
                }, {
                    "tag": "name typed back",
                    "change": "name back",
                    "dirty": false
                }, {
                    "tag": "notes typed",
                    "change": "notes",
                    "dirty": true
                }, {
                    "tag": "contact added",
                    "change": "add",
                    "dirty": true
                }, {
                    "tag": "contact value typed",
                    "change": "value",
                    "dirty": true
                }, {
                    "tag": "contact removed",
                    "change": "remove",
                    "dirty": true
                }];
        }

        function test_dirty(data) {
            verify(customerService.createCustomer("Dirty Co", "notes", [{
                            "type": "phone",
                            "value": "1",
                            "label": ""
                        }]));
            const stored = customerService.customerById(onlyCustomerId());
            dialog.resetAndShow(stored.id, stored.name, stored.notes, stored.contacts);
            settled(dialog);
            compare(dialog.dirty, false);
            switch (data.change) {
            case "name":
                TestUtil.fillField(testCase, part("customerNameField"), "Typed");
                break;
            case "name back":
                TestUtil.fillField(testCase, part("customerNameField"), "Typed");
                TestUtil.fillField(testCase, part("customerNameField"), "Dirty Co");
                break;
            case "notes":
                mouseClick(part("customerNotesArea"));
                TestUtil.typeText(testCase, "more");
                break;
            case "add":
                mouseClick(part("addContactButton"));
                break;
            case "value":
                TestUtil.fillField(testCase, rows("contactValue")[0], "2");
                break;
            case "remove":
                mouseClick(rows("contactRemove")[0]);
                break;
            }
            compare(dialog.dirty, data.dirty);
            dialog.close();
            tryCompare(dialog, "visible", false);
            compare(dialog.dirty, false);
        }

        function test_tasks_tab() {
            openNew();
            const tabs = part("customerTabs");
            verify(!tabs.itemAt(1).enabled);
            dialog.close();
            tryCompare(dialog, "visible", false);
            verify(customerService.createCustomer("Busy Co", "", []));
            const id = onlyCustomerId();
            verify(taskService.createTask("later", "2026-05-01T10:00:00.000Z", false, 1, id, ""));
            verify(taskService.createTask("<i>sooner</i> & co", "2026-04-01T10:00:00.000Z", true, 1, id, ""));
            const home = createTemporaryObject(homeStub, testCase);
            dialog.homePageRef = home;
            dialog.resetAndShow(id, "Busy Co", "", []);
            settled(dialog);
            compare(tabs.currentIndex, 0);
            verify(tabs.itemAt(1).enabled);
            mouseClick(tabs.itemAt(1));
            const list = part("customerTaskList");
            tryCompare(list, "visible", true);
            compare(list.count, 2);
            list.forceLayout();
            const first = list.itemAtIndex(0);
            verifyLiteral(TestUtil.findByName(first, "taskNameLabel"), "<i>sooner</i> & co");
            verify(TestUtil.findByText(first, "2026-04-01 10:00"));
            compare(first.border.color, Theme.chipDoneBorder);
            compare(list.itemAtIndex(1).border.color, Theme.chipPendingBorder);

            // A task added while the dialog is open is listed at once.
            verify(taskService.createTask("latest", "2026-06-01T10:00:00.000Z", false, 1, id, ""));
            compare(list.count, 3);
            list.forceLayout();
            mouseClick(list.itemAtIndex(0));
            compare(home.calls.length, 1);
            compare(home.calls[0][0], dialog.customerTasks[0].taskId);
            compare(home.calls[0][2], false);
            // By the keyboard too, in the list's order though the newest entry came last:
            // Tab from the first entry reaches the second, Return opens it.
            list.itemAtIndex(0).forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Tab);
            verify(list.itemAtIndex(1).activeFocus);
            compare(list.itemAtIndex(1).Accessible.role, Accessible.Button);
            keyClick(Qt.Key_Return);
            compare(home.calls.length, 2);
            compare(home.calls[1][0], dialog.customerTasks[1].taskId);

            // Every opening starts on the first tab.
            dialog.close();
            tryCompare(dialog, "visible", false);
            dialog.open();
            settled(dialog);
            compare(tabs.currentIndex, 0);
        }

        function test_picker_searches_from_three_characters() {
            verify(customerService.createCustomer("Northwind", "", []));
            verify(customerService.createCustomer("Norway & <b>Fish</b>", "", [{
                            "type": "email",
                            "value": "sales@fjord.no",
                            "label": ""
                        }]));
            verify(customerService.createCustomer("Southwind", "", []));
            customerService.filterName = "left over";
            const picker = createTemporaryObject(pickerComponent, top);
            const spy = createTemporaryObject(spyComponent, testCase, {
                    "target": picker,
                    "signalName": "customerSelected"
                });
            picker.open();
            settled(picker);
            compare(customerService.filterName, "");
            const list = TestUtil.findByName(picker, "customerResultList");
            verify(TestUtil.findByName(picker, "customerSearchField").activeFocus);
            TestUtil.typeText(testCase, "no");
            compare(list.count, 0);
            TestUtil.typeText(testCase, "r");
            compare(customerService.filterName, "nor");
            tryCompare(list, "count", 2);
            TestUtil.typeText(testCase, "w");
            tryCompare(list, "count", 1);
            keyClick(Qt.Key_Backspace);
            keyClick(Qt.Key_Backspace);
            compare(list.count, 0);
            compare(customerService.filterName, "");
            const field = TestUtil.findByName(picker, "customerSearchField");
            TestUtil.fillField(testCase, field, "fjo"); // a contact value matches too
            tryCompare(list, "count", 1);
            const match = TestUtil.findByText(list, "Norway & <b>Fish</b>");
            verifyLiteral(TestUtil.findByName(match, "customerNameLabel"), "Norway & <b>Fish</b>");
            mouseClick(match);
            tryCompare(picker, "visible", false);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][1], "Norway & <b>Fish</b>");
            compare(customerService.filterName, "");

            // Cancelling leaves the filter empty as well.
            picker.open();
            settled(picker);
            TestUtil.typeText(testCase, "wind");
            compare(customerService.filterName, "wind");
            mouseClick(TestUtil.findByText(picker.footer, "Cancel"));
            tryCompare(picker, "visible", false);
            compare(customerService.filterName, "");
            compare(spy.count, 1);
        }
    }
}
