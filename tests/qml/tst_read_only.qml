import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// A database that cannot be written (see QmlTestSetup): said once at start, no Save to
// press, and a registration that says why it fails.
Item {
    id: top
    width: 1300
    height: 700

    Component {
        id: mainComponent
        Main {
        }
    }
    Component {
        id: taskDialogComponent
        TaskDialog {
        }
    }
    Component {
        id: customerDialogComponent
        CustomerDialog {
        }
    }

    TestCase {
        id: testCase
        name: "ReadOnlyDatabase"
        when: windowShown

        readonly property string notice: "This database is read-only: changes cannot be saved."

        function cleanup() {
            auth.logout();
        }

        function test_said_at_start_and_on_registration() {
            verify(database.readOnly);
            const win = createTemporaryObject(mainComponent, null);
            const shown = findChild(win, "readOnlyNotice");
            tryCompare(shown, "opened", true);
            compare(findChild(win, "readOnlyText").text, notice);
            mouseClick(TestUtil.findByText(shown.footer, "OK"));
            tryCompare(shown, "visible", false);
            const stack = findChild(win, "stack");
            mouseClick(TestUtil.findByName(stack.currentItem, "createAccountButton"));
            tryCompare(stack, "busy", false);
            const page = stack.currentItem;
            compare(page.objectName, "registerPage");
            TestUtil.fillField(testCase, TestUtil.findByName(page, "nameField"), "New Person");
            TestUtil.fillField(testCase, TestUtil.findByName(page, "userField"), "newcomer");
            TestUtil.fillField(testCase, TestUtil.findByName(page, "passField"), "password1");
            TestUtil.fillField(testCase, TestUtil.findByName(page, "pass2Field"), "password1");
            mouseClick(TestUtil.findByName(page, "registerButton"));
            compare(TestUtil.findByName(page, "msg").text, notice);
            verify(!shown.visible); // once is enough
        }

        function test_forms_offer_no_save() {
            verify(TestUtil.signIn(auth, "reader", "password1"));
            taskService.loadPage(1);
            compare(taskModel.rowCountQml(), 1);
            const taskDialog = createTemporaryObject(taskDialogComponent, top);
            taskDialog.openForEdit(taskModel.taskIdAt(0));
            tryCompare(taskDialog, "opened", true);
            compare(TestUtil.findByName(taskDialog, "nameField").text, "Kept as it is");
            verify(!TestUtil.findByName(taskDialog, "saveButton").enabled);
            verify(!TestUtil.findByName(taskDialog, "deleteButton").enabled);
            keyClick(Qt.Key_Return);
            verify(taskDialog.visible);
            taskDialog.close();
            customerService.loadPage(1);
            const customerDialog = createTemporaryObject(customerDialogComponent, top);
            customerDialog.resetAndShow(customerModel.customerIdAt(0), "Kept Ltd", "", []);
            tryCompare(customerDialog, "opened", true);
            verify(!TestUtil.findByName(customerDialog, "customerSaveButton").enabled);
            verify(!TestUtil.findByName(customerDialog, "customerDeleteButton").enabled);
            customerDialog.close();
        }
    }
}
