import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 1000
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

    TestCase {
        id: testCase
        name: "LoginAndRegistration"
        when: windowShown

        property StackView stack: null

        function init() {
            stack = createTemporaryObject(stackComponent, top);
            stack.push(loginComponent, {
                    "stackView": stack
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
        }

        function cleanup() {
            auth.logout();
        }

        function page() {
            return stack.currentItem;
        }

        function field(name) {
            const f = TestUtil.findByName(page(), name);
            verify(f, name);
            return f;
        }

        function click(objectName) {
            const b = TestUtil.findByName(page(), objectName);
            verify(b, objectName);
            mouseClick(b);
        }

        function openRegistration() {
            click("createAccountButton");
            tryCompare(stack, "busy", false);
            compare(stack.depth, 2);
            compare(page().objectName, "registerPage");
        }

        function fillRegistration(fullName, user, pass, pass2) {
            TestUtil.fillField(testCase, field("nameField"), fullName);
            TestUtil.fillField(testCase, field("userField"), user);
            TestUtil.fillField(testCase, field("passField"), pass);
            TestUtil.fillField(testCase, field("pass2Field"), pass2);
        }

        function test_registration_refused_data() {
            return [{
                    "tag": "blank full name",
                    "fullName": "   ",
                    "user": "anna",
                    "pass": "password1",
                    "pass2": "password1",
                    "message": "Insert full name."
                }, {
                    "tag": "user name of two characters inside spaces",
                    "fullName": "Anna",
                    "user": "  ab  ",
                    "pass": "password1",
                    "pass2": "password1",
                    "message": "Username too short."
                }, {
                    "tag": "password of seven characters",
                    "fullName": "Anna",
                    "user": "anna",
                    "pass": "1234567",
                    "pass2": "1234567",
                    "message": "Password must be at least 8 characters."
                }, {
                    "tag": "passwords differ",
                    "fullName": "Anna",
                    "user": "anna",
                    "pass": "password1",
                    "pass2": "password2",
                    "message": "Passwords do not match."
                }, {
                    "tag": "all wrong: full name comes first",
                    "fullName": "",
                    "user": "a",
                    "pass": "x",
                    "pass2": "y",
                    "message": "Insert full name."
                }, {
                    "tag": "user name before password",
                    "fullName": "Anna",
                    "user": "a",
                    "pass": "x",
                    "pass2": "y",
                    "message": "Username too short."
                }, {
                    "tag": "password length before mismatch",
                    "fullName": "Anna",
                    "user": "anna",
                    "pass": "short",
                    "pass2": "other",
                    "message": "Password must be at least 8 characters."
                }, {
                    "tag": "user name taken",
                    "fullName": "Anna",
                    "user": "taken_user",
                    "pass": "password1",
                    "pass2": "password1",
                    "message": "Registration failed (username already exists or DB error).",
                    "taken": true
                }];
        }

        function test_registration_refused(data) {
            if (data.taken)
                verify(auth.registerUser(data.user, "original1", "First Owner"));
            openRegistration();
            fillRegistration(data.fullName, data.user, data.pass, data.pass2);
            click("registerButton");
            compare(page().objectName, "registerPage");
            const msg = field("msg");
            compare(msg.text, data.message);
            compare(String(msg.color), String(Qt.color("tomato")));
            // Nothing was stored (a taken name keeps its first password).
            verify(!auth.login(data.user.trim(), data.pass));
            if (data.taken) {
                verify(auth.login(data.user, "original1"));
                auth.logout();
            }
        }

        function test_registration_success_data() {
            return [{
                    "tag": "plain",
                    "user": TestUtil.uniqueName("reg"),
                    "pass": "password1"
                }, {
                    "tag": "password of eight spaces",
                    "user": TestUtil.uniqueName("spaces"),
                    "pass": "        "
                }, {
                    "tag": "user name with surrounding spaces",
                    "user": "  " + TestUtil.uniqueName("trim") + "  ",
                    "pass": "password1"
                }];
        }

        function test_registration_success(data) {
            // What the user left on the login page stays there.
            TestUtil.fillField(testCase, field("userField"), "typed before");
            TestUtil.fillField(testCase, field("passField"), "secret");
            openRegistration();
            fillRegistration("New Person", data.user, data.pass, data.pass);
            click("registerButton");
            tryCompare(stack, "busy", false);
            compare(stack.depth, 1);
            compare(page().objectName, "loginPage");
            compare(field("userField").text, "typed before");
            compare(field("passField").text, "secret");
            verify(!auth.loggedIn, "registration does not sign in");
            verify(auth.login(data.user.trim(), data.pass));
        }

        function test_back_pops_without_checks() {
            openRegistration();
            fillRegistration("", "x", "", "");
            click("backButton");
            tryCompare(stack, "busy", false);
            compare(stack.depth, 1);
            compare(page().objectName, "loginPage");
        }

        function test_enter_does_not_register() {
            const user = TestUtil.uniqueName("enter");
            openRegistration();
            fillRegistration("Enter Person", user, "password1", "password1");
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            compare(page().objectName, "registerPage");
            verify(!auth.login(user, "password1"));
        }

        function test_failed_sign_in_keeps_fields() {
            const user = TestUtil.uniqueName("fail");
            verify(auth.registerUser(user, "password1", "Fail Person"));
            TestUtil.fillField(testCase, field("userField"), user);
            TestUtil.fillField(testCase, field("passField"), "wrongpass");
            click("signInButton");
            compare(page().objectName, "loginPage");
            compare(field("err").text, "Invalid credentials (or user inactive).");
            compare(field("userField").text, user);
            compare(field("passField").text, "wrongpass");
            verify(!auth.loggedIn);
            TestUtil.fillField(testCase, field("passField"), "password1");
            click("signInButton");
            tryCompare(stack, "busy", false);
            compare(page().objectName, "homePage");
        }

        function test_sign_in_data() {
            return [{
                    "tag": "Sign in button",
                    "how": "button"
                }, {
                    "tag": "Return in the password field",
                    "how": "key",
                    "key": Qt.Key_Return
                }, {
                    "tag": "Enter in the password field",
                    "how": "key",
                    "key": Qt.Key_Enter
                }];
        }

        function test_sign_in(data) {
            const user = TestUtil.uniqueName("in");
            verify(auth.registerUser(user, "password1", "Signed Person"));
            TestUtil.fillField(testCase, field("userField"), user);
            TestUtil.fillField(testCase, field("passField"), "password1");
            if (data.how === "button")
                click("signInButton");
            else
                keyClick(data.key);
            tryCompare(stack, "busy", false);
            verify(auth.loggedIn);
            compare(stack.depth, 1);
            compare(page().objectName, "homePage");
            compare(page().stackView, stack);
        }

        function test_enter_in_user_name_does_nothing() {
            const user = TestUtil.uniqueName("noenter");
            verify(auth.registerUser(user, "password1", "Quiet Person"));
            // The user-name field has the focus when the page opens.
            verify(field("userField").activeFocus);
            TestUtil.fillField(testCase, field("passField"), "password1");
            TestUtil.fillField(testCase, field("userField"), user);
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            verify(!auth.loggedIn);
            compare(page().objectName, "loginPage");
            compare(field("err").text, "");
        }

        function test_sign_in_does_not_trim() {
            const user = TestUtil.uniqueName("exact");
            verify(auth.registerUser(user, "password1", "Exact Person"));
            TestUtil.fillField(testCase, field("userField"), " " + user);
            TestUtil.fillField(testCase, field("passField"), "password1");
            click("signInButton");
            verify(!auth.loggedIn);
            compare(field("err").text, "Invalid credentials (or user inactive).");
        }
    }
}
