import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// Run under a German locale (see CMakeLists.txt): the application's translator and Qt's own
// German texts are installed as at start, plural forms included.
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
        id: loginComponent
        LoginPage {
        }
    }
    Component {
        id: homeComponent
        HomePage {
        }
    }

    TestCase {
        id: testCase
        name: "German"
        when: windowShown

        property StackView stack: null

        function init() {
            stack = createTemporaryObject(stackComponent, top);
        }

        function cleanup() {
            auth.logout();
        }

        function push(component) {
            stack.push(component, {
                    "stackView": stack
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            return stack.currentItem;
        }

        function part(root, name) {
            const item = TestUtil.findByName(root, name);
            verify(item, name);
            return item;
        }

        function test_sign_in_and_registration() {
            const login = push(loginComponent);
            compare(part(login, "signInButton").text, "Anmelden");
            const create = part(login, "createAccountButton");
            compare(create.text, "Konto anlegen");
            mouseClick(create);
            tryCompare(stack, "busy", false);
            const register = stack.currentItem;
            compare(register.objectName, "registerPage");
            mouseClick(part(register, "registerButton"));
            tryCompare(part(register, "msg"), "text", "Geben Sie Ihren vollständigen Namen ein.");
        }

        function test_home_page_and_task_list() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("german"), "password1"));
            for (const name of ["offen", "erledigt eins", "erledigt zwei"])
                verify(taskService.createTask(name, "2099-01-01T10:00:00.000Z", name !== "offen", 1, 0, ""));
            const home = push(homeComponent);
            for (const tab of ["Aufgaben", "Kalender", "Kunden", "Aufgabendiagramm", "Abmelden"])
                verify(TestUtil.findByText(home, tab), tab);
            // The column names come from the C++ model.
            verify(TestUtil.findByText(part(part(home, "tasksPage"), "headerView"), "Fällig am"));
            mouseClick(part(home, "deleteDoneButton"));
            const confirm = part(home, "confirmDeleteInactive");
            tryCompare(confirm, "opened", true);
            compare(confirm.title, "Löschen bestätigen");
            verify(TestUtil.findByText(confirm, "Alle 2 erledigten Aufgaben löschen?\nMit „Rückgängig“ lassen sie sich 10 Sekunden lang zurückholen."));
            // The dialog's buttons are Qt's own texts.
            verify(TestUtil.findByText(confirm.footer, "Ja"));
            mouseClick(TestUtil.findByText(confirm.footer, "Nein"));
            tryCompare(confirm, "visible", false);
            compare(taskService.totalCount, 3);
        }
    }
}
