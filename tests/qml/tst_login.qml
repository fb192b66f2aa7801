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
                    "mend": ["nameField", "Anna"],
                    "message": "Enter your full name."
                }, {
                    "tag": "user name of two characters inside spaces",
                    "fullName": "Anna",
                    "user": "  ab  ",
                    "pass": "password1",
                    "pass2": "password1",
                    "mend": ["userField", "abc"],
                    "message": "Username too short."
                }, {
                    "tag": "password of seven characters",
                    "fullName": "Anna",
                    "user": "anna",
                    "pass": "1234567",
                    "pass2": "1234567",
                    "mend": ["passField", "12345678"],
                    "message": "Password must be at least 8 characters."
                }, {
                    "tag": "passwords differ",
                    "fullName": "Anna",
                    "user": "anna",
                    "pass": "password1",
                    "pass2": "password2",
                    "mend": ["pass2Field", "password1"],
                    "message": "Passwords do not match."
                }, {
                    "tag": "all wrong: full name comes first",
                    "fullName": "",
                    "user": "a",
                    "pass": "x",
                    "pass2": "y",
                    "mend": ["nameField", "Anna"],
                    "message": "Enter your full name."
                }, {
                    "tag": "user name before password",
                    "fullName": "Anna",
                    "user": "a",
                    "pass": "x",
                    "pass2": "y",
                    "mend": ["userField", "anna"],
                    "message": "Username too short."
                }, {
                    "tag": "password length before mismatch",
                    "fullName": "Anna",
                    "user": "anna",
                    "pass": "short",
                    "pass2": "other",
                    "mend": ["passField", "password"],
                    "message": "Password must be at least 8 characters."
                }, {
                    "tag": "user name taken",
                    "fullName": "Anna",
                    "user": "taken_user",
                    "pass": "password1",
                    "pass2": "password1",
                    "mend": ["userField", "taken_user2"],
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
            // The message stays through other edits and goes once its cause is put right.
            const other = data.mend[0] === "nameField" ? "userField" : "nameField";
            mouseClick(field(other));
            keyClick(Qt.Key_End);
            TestUtil.typeText(testCase, "x");
            compare(msg.text, data.message);
            TestUtil.fillField(testCase, field(data.mend[0]), data.mend[1]);
            compare(msg.text, "");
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
            // What the user left on the sign-in page is in the way no more.
            TestUtil.fillField(testCase, field("userField"), "typed before");
            TestUtil.fillField(testCase, field("passField"), "secret");
            click("signInButton");
            compare(field("err").text, "Invalid credentials (or user inactive).");
            openRegistration();
            fillRegistration("New Person", data.user, data.pass, data.pass);
            click("registerButton");
            tryCompare(stack, "busy", false);
            compare(stack.depth, 1);
            compare(page().objectName, "loginPage");
            compare(field("notice").text, "Account created. You can login now.");
            compare(field("err").text, "");
            compare(field("userField").text, data.user.trim());
            compare(field("passField").text, "");
            verify(field("passField").activeFocus);
            verify(!auth.loggedIn, "registration does not sign in");
            TestUtil.typeText(testCase, data.pass);
            keyClick(Qt.Key_Return);
            tryCompare(stack, "busy", false);
            verify(auth.loggedIn);
        }

        function test_back_pops_without_checks() {
            openRegistration();
            fillRegistration("", "x", "", "");
            click("backButton");
            tryCompare(stack, "busy", false);
            compare(stack.depth, 1);
            compare(page().objectName, "loginPage");
        }

        function test_return_registers_data() {
            return [{
                    "tag": "Return in the full name",
                    "field": "nameField",
                    "key": Qt.Key_Return
                }, {
                    "tag": "Enter in the user name",
                    "field": "userField",
                    "key": Qt.Key_Enter
                }, {
                    "tag": "Return in the password",
                    "field": "passField",
                    "key": Qt.Key_Return
                }, {
                    "tag": "Return in the confirmation",
                    "field": "pass2Field",
                    "key": Qt.Key_Return
                }];
        }

        function test_return_registers(data) {
            const user = TestUtil.uniqueName("enter");
            openRegistration();
            fillRegistration("Enter Person", user, "password1", "password1");
            mouseClick(field(data.field));
            keyClick(data.key);
            tryCompare(stack, "busy", false);
            compare(page().objectName, "loginPage");
            verify(auth.login(user, "password1"));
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

        function test_return_in_user_name_signs_in() {
            const user = TestUtil.uniqueName("userenter");
            verify(auth.registerUser(user, "password1", "Quick Person"));
            // The user-name field has the focus when the page opens.
            verify(field("userField").activeFocus);
            TestUtil.fillField(testCase, field("passField"), "password1");
            TestUtil.fillField(testCase, field("userField"), user + "x");
            keyClick(Qt.Key_Return);
            compare(field("err").text, "Invalid credentials (or user inactive).");
            // Another try with the name put right: the old verdict goes with the first key.
            keyClick(Qt.Key_Backspace);
            compare(field("err").text, "");
            keyClick(Qt.Key_Enter);
            tryCompare(stack, "busy", false);
            verify(auth.loggedIn);
            compare(page().objectName, "homePage");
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
