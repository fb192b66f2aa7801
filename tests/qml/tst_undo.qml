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
        name: "Undo"
        when: windowShown

        property var stack: null
        property var home: null
        property int acme: -1

        function init() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("undo"), "password1"));
            taskService.filterName = "";
            taskService.filterActive = -1;
            taskService.filterLevel = -1;
            taskService.filterExpireFrom = "";
            taskService.filterExpireTo = "";
            taskService.sort(0, 0);
            customerService.filterName = "";
            customerService.sort(1, Qt.AscendingOrder);
            verify(customerService.createCustomer("Acme", "Good payer", [{
                            "type": "phone",
                            "value": "+1 555 0100",
                            "label": "desk"
                        }, {
                            "type": "email",
                            "value": "acme@example.com",
                            "label": ""
                        }]));
            verify(customerService.createCustomer("Bolt", "", []));
            customerService.loadPage(1);
            acme = customerModel.customerIdAt(0);
            const due = new Date(2099, 0, 1, 10, 0).toISOString();
            verify(taskService.createTask("Call Acme", due, false, 70, acme, "about the offer"));
            verify(taskService.createTask("Send invoice", due, true, 20, acme, ""));
            verify(taskService.createTask("Water plants", due, true, 1, 0, "weekly"));
            verify(taskService.createTask("Read book", due, false, 40, 0, ""));
            stack = createTemporaryObject(stackComponent, top);
            stack.push(homeComponent, {
                    "stackView": stack
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            home = stack.currentItem;
        }

        function cleanup() {
            deleteUndo.lifetime = 10000;
            for (const name of ["taskDialog", "customerDialog", "taskActionDialog", "confirmDeleteInactive"]) {
                const d = TestUtil.findByName(home, name);
                if (d)
                    d.close();
            }
            auth.logout();
        }

        function part(root, name) {
            const item = TestUtil.findByName(root, name);
            verify(item, name);
            return item;
        }

        function snapshot() {
            return {
                "tasks": testDatabase.rows("tasks"),
                "customers": testDatabase.rows("customers"),
                "contacts": testDatabase.rows("customer_contacts")
            };
        }

        function showTab(index, pageName) {
            part(home, "topTabs").currentIndex = index;
            const page = part(home, pageName);
            tryCompare(page, "visible", true);
            waitForRendering(page);
            return page;
        }

        function cellOf(page, row, column) {
            const table = part(page, "table");
            table.forceLayout();
            const item = table.itemAtCell(Qt.point(column, row));
            verify(item, "cell " + row + "," + column);
            return item;
        }

        function rowOfTask(name) {
            for (let r = 0; r < taskModel.rowCountQml(); ++r) {
                if (taskModel.nameAt(r) === name)
                    return r;
            }
            return -1;
        }

        function settled(popup) {
            tryCompare(popup, "opened", true);
            waitForRendering(popup.contentItem);
        }

        // Every kind of delete, each taken back by the button or by Ctrl+Z: the same rows,
        // with the same ids and every field, contacts and task links included.
        function test_undo_puts_back_every_kind_of_delete_data() {
            return [{
                    "tag": "task, Delete button",
                    "how": "task button",
                    "undo": "button",
                    "message": "Deleted \"Call Acme\""
                }, {
                    "tag": "task, row menu",
                    "how": "task menu",
                    "undo": "keys",
                    "message": "Deleted \"Call Acme\""
                }, {
                    "tag": "task, task form",
                    "how": "task form",
                    "undo": "button",
                    "message": "Deleted \"Call Acme\""
                }, {
                    "tag": "task, Delete key",
                    "how": "task key",
                    "undo": "keys",
                    "message": "Deleted \"Call Acme\""
                }, {
                    "tag": "done tasks",
                    "how": "done",
                    "undo": "button",
                    "message": "Deleted 2 done tasks"
                }, {
                    "tag": "customer, Delete button",
                    "how": "customer button",
                    "undo": "keys",
                    "message": "Deleted \"Acme\" (2 tasks unlinked)"
                }, {
                    "tag": "customer, customer form",
                    "how": "customer form",
                    "undo": "button",
                    "message": "Deleted \"Acme\" (2 tasks unlinked)"
                }, {
                    "tag": "customer, Delete key",
                    "how": "customer key",
                    "undo": "keys",
                    "message": "Deleted \"Acme\" (2 tasks unlinked)"
                }];
        }

        function test_undo_puts_back_every_kind_of_delete(data) {
            const before = snapshot();
            const bar = part(home, "undoBar");
            verify(!bar.visible);
            if (data.how.startsWith("task") || data.how === "done") {
                const page = showTab(0, "tasksPage");
                const row = rowOfTask("Call Acme");
                switch (data.how) {
                case "task button":
                    mouseClick(cellOf(page, row, 1));
                    mouseClick(part(page, "deleteSelectedButton"));
                    break;
                case "task menu":
                    mouseClick(cellOf(page, row, 1), 5, 5, Qt.RightButton);
                    const menu = part(page, "taskActionDialog");
                    settled(menu);
                    mouseClick(part(menu, "actionDelete"));
                    break;
                case "task form":
                    mouseDoubleClickSequence(cellOf(page, row, 1));
                    const form = part(page, "taskDialog");
                    settled(form);
                    mouseClick(part(form, "deleteButton"));
                    tryCompare(form, "visible", false);
                    break;
                case "task key":
                    mouseClick(cellOf(page, row, 1));
                    keyClick(Qt.Key_Delete);
                    break;
                case "done":
                    mouseClick(part(page, "deleteDoneButton"));
                    const confirm = part(page, "confirmDeleteInactive");
                    settled(confirm);
                    mouseClick(TestUtil.findByText(confirm.footer, "Yes"));
                    tryCompare(confirm, "visible", false);
                    tryCompare(taskService, "working", false);
                    break;
                }
                compare(page.selectedRow, -1);
            } else {
                const page = showTab(2, "customersPage");
                compare(customerModel.nameAt(0), "Acme");
                switch (data.how) {
                case "customer button":
                    mouseClick(cellOf(page, 0, 1));
                    mouseClick(part(page, "deleteButton"));
                    break;
                case "customer form":
                    mouseClick(cellOf(page, 0, 1));
                    keyClick(Qt.Key_E, Qt.ControlModifier);
                    const form = part(page, "customerDialog");
                    settled(form);
                    mouseClick(part(form, "customerDeleteButton"));
                    tryCompare(form, "visible", false);
                    break;
                case "customer key":
                    mouseClick(cellOf(page, 0, 1));
                    keyClick(Qt.Key_Delete);
                    break;
                }
                compare(page.selectedRow, -1);
            }
            verify(JSON.stringify(snapshot()) !== JSON.stringify(before));
            tryCompare(bar, "opened", true);
            compare(part(bar, "undoMessage").text, data.message);
            if (data.undo === "button") {
                waitForRendering(bar.contentItem);
                mouseClick(part(bar, "undoButton"));
            } else {
                keyClick(Qt.Key_Z, Qt.ControlModifier);
            }
            tryCompare(bar, "visible", false);
            compare(snapshot(), before);
            // The views list what came back.
            if (data.how.startsWith("customer"))
                compare(customerModel.nameAt(0), "Acme");
            else
                verify(rowOfTask("Call Acme") >= 0 && rowOfTask("Send invoice") >= 0);
        }

        // The offer runs out, or goes with the account that made it.
        function test_offer_ends_data() {
            return [{
                    "tag": "time runs out",
                    "end": "time"
                }, {
                    "tag": "signed out",
                    "end": "logout"
                }];
        }

        function test_offer_ends(data) {
            const page = showTab(0, "tasksPage");
            const bar = part(home, "undoBar");
            deleteUndo.lifetime = data.end === "time" ? 200 : 10000;
            mouseClick(cellOf(page, rowOfTask("Read book"), 1));
            keyClick(Qt.Key_Delete);
            tryCompare(bar, "opened", true);
            if (data.end === "time") {
                tryCompare(bar, "visible", false, 3000);
            } else {
                mouseClick(part(home, "logoutButton"));
                tryCompare(stack, "busy", false);
                compare(stack.currentItem.objectName, "loginPage");
            }
            verify(!deleteUndo.canUndo);
            keyClick(Qt.Key_Z, Qt.ControlModifier);
            compare(testDatabase.rows("tasks", "name = 'Read book'").length, 0);
        }

        // A screen reader hears the bar when it comes; while the pointer rests on it, it stays.
        function test_bar_is_an_alert_and_waits_under_the_pointer() {
            const page = showTab(0, "tasksPage");
            const bar = part(home, "undoBar");
            mouseClick(cellOf(page, rowOfTask("Read book"), 1));
            keyClick(Qt.Key_Delete);
            tryCompare(bar, "opened", true);
            waitForRendering(bar.contentItem);
            const row = part(bar, "undoMessage").parent;
            compare(row.Accessible.role, Accessible.AlertMessage);
            compare(row.Accessible.name, "Deleted \"Read book\"");
            deleteUndo.lifetime = 150;
            mouseMove(part(bar, "undoMessage"));
            tryCompare(deleteUndo, "held", true);
            wait(400);
            verify(bar.visible);
            mouseMove(page, 5, 5);
            tryCompare(bar, "visible", false, 3000);
        }
    }
}
