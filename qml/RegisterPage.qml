pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    id: page
    objectName: "registerPage"

    required property StackView stackView

    function doRegister() {
        msg.color = "tomato";
        msg.text = "";
        if (nameField.text.trim().length === 0) {
            msg.text = qsTr("Insert full name.");
            return;
        }
        if (userField.text.trim().length < 3) {
            msg.text = qsTr("Username too short.");
            return;
        }
        if (passField.text.length < 8) {
            msg.text = qsTr("Password must be at least 8 characters.");
            return;
        }
        if (passField.text !== pass2Field.text) {
            msg.text = qsTr("Passwords do not match.");
            return;
        }
        // The service trims the user name and the full name itself.
        if (auth.registerUser(userField.text, passField.text, nameField.text)) {
            msg.color = "lightgreen";
            msg.text = qsTr("Account created. You can login now.");
            page.stackView.pop();
        } else {
            // A reason the service knows (a read-only database, a text it cannot store) is said.
            msg.text = auth.lastError !== "" ? auth.lastError : qsTr("Registration failed (username already exists or DB error).");
        }
    }

    Component.onCompleted: nameField.forceActiveFocus()

    ColumnLayout {
        anchors.centerIn: parent
        width: 420
        spacing: 12

        Label {
            text: qsTr("Create account")
            color: "white"
            font.pixelSize: 22
        }
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: qsTr("Full name")
            Accessible.name: placeholderText
        }
        TextField {
            id: userField
            objectName: "userField"
            Layout.fillWidth: true
            placeholderText: qsTr("Username")
            Accessible.name: placeholderText
        }
        TextField {
            id: passField
            objectName: "passField"
            Layout.fillWidth: true
            placeholderText: qsTr("Password (min 8 chars)")
            Accessible.name: placeholderText
            echoMode: TextInput.Password
        }
        TextField {
            id: pass2Field
            objectName: "pass2Field"
            Layout.fillWidth: true
            placeholderText: qsTr("Confirm password")
            Accessible.name: placeholderText
            echoMode: TextInput.Password
        }
        Label {
            id: msg
            objectName: "msg"
            Layout.fillWidth: true
            text: ""
            color: "tomato"
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true

            Button {
                objectName: "backButton"
                text: qsTr("Back")
                onClicked: page.stackView.pop()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "registerButton"
                text: qsTr("Register")
                onClicked: page.doRegister()
            }
        }
    }
}
