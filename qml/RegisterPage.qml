pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    id: page
    objectName: "registerPage"
    // What a screen reader names the page by.
    title: qsTr("Create account")

    required property StackView stackView
    // What the message on show is about ("name", "user", "password", "match", "taken"), so
    // that it goes as soon as that is put right; "" for none.
    property string messageCause: ""
    // The user name that was refused as taken.
    property string refusedUser: ""

    // The account is made; the sign-in page takes over with its name.
    signal registered(string userName)

    function refuse(cause, text) {
        messageCause = cause;
        msg.text = text;
    }

    function mended() {
        switch (messageCause) {
        case "name":
            return nameField.text.trim().length > 0;
        case "user":
            return userField.text.trim().length >= 3;
        case "password":
            return passField.text.length >= 8;
        case "match":
            return passField.text === pass2Field.text;
        case "taken":
            return userField.text !== refusedUser;
        }
        return false;
    }

    function recheck() {
        if (messageCause !== "" && mended())
            refuse("", "");
    }

    function doRegister() {
        refuse("", "");
        if (nameField.text.trim().length === 0) {
            refuse("name", qsTr("Enter your full name."));
            return;
        }
        if (userField.text.trim().length < 3) {
            refuse("user", qsTr("Username too short."));
            return;
        }
        if (passField.text.length < 8) {
            refuse("password", qsTr("Password must be at least 8 characters."));
            return;
        }
        if (passField.text !== pass2Field.text) {
            refuse("match", qsTr("Passwords do not match."));
            return;
        }
        // The service trims the user name and the full name itself.
        if (auth.registerUser(userField.text, passField.text, nameField.text)) {
            page.registered(userField.text.trim());
            page.stackView.pop();
        } else {
            refusedUser = userField.text;
            // A reason the service knows (a read-only database, a text it cannot store) is said.
            refuse("taken", auth.lastError !== "" ? auth.lastError : qsTr("Registration failed (username already exists or DB error)."));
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
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            onTextChanged: page.recheck()
            onAccepted: page.doRegister()
        }
        TextField {
            id: userField
            objectName: "userField"
            Layout.fillWidth: true
            placeholderText: qsTr("Username")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            onTextChanged: page.recheck()
            onAccepted: page.doRegister()
        }
        TextField {
            id: passField
            objectName: "passField"
            Layout.fillWidth: true
            placeholderText: qsTr("Password (min 8 chars)")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            echoMode: TextInput.Password
            onTextChanged: page.recheck()
            onAccepted: page.doRegister()
        }
        TextField {
            id: pass2Field
            objectName: "pass2Field"
            Layout.fillWidth: true
            placeholderText: qsTr("Confirm password")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            echoMode: TextInput.Password
            onTextChanged: page.recheck()
            onAccepted: page.doRegister()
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
