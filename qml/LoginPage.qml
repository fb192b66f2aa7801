pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    id: page
    objectName: "loginPage"
    // What a screen reader names the page by.
    title: qsTr("Login")

    required property StackView stackView

    // The maker's credit in the footer.
    readonly property string creditText: qsTr("Dayledger by Brisvale")
    readonly property string linkText: qsTr("brisvale.example")
    readonly property string makerUrl: "https://brisvale.example/"

    function doLogin() {
        err.text = "";
        notice.text = "";
        if (auth.login(userField.text, passField.text))
            page.stackView.replace(Qt.resolvedUrl("HomePage.qml"), {
                    "stackView": page.stackView
                });
        else
            err.text = qsTr("Invalid credentials (or user inactive).");
    }

    function openRegistration() {
        const registration = page.stackView.push(Qt.resolvedUrl("RegisterPage.qml"), {
                "stackView": page.stackView
            });
        registration.registered.connect(page.showRegistered);
    }

    // Back from a registration: its account is ready to sign in, nothing of before is in the way.
    function showRegistered(userName) {
        err.text = "";
        passField.text = "";
        userField.text = userName;
        notice.text = qsTr("Account created. You can login now.");
        passField.forceActiveFocus();
        focusPassword = true;
    }

    // The stack gives the focus back to what had it before the registration (its button) once
    // the page is shown again; the password is what the user types next.
    property bool focusPassword: false
    StackView.onActivated: {
        if (focusPassword)
            passField.forceActiveFocus();
        focusPassword = false;
    }

    Component.onCompleted: userField.forceActiveFocus()

    ColumnLayout {
        anchors.centerIn: parent
        width: 360
        spacing: 12

        Label {
            text: qsTr("Login")
            color: "white"
            font.pixelSize: 22
        }
        TextField {
            id: userField
            objectName: "userField"
            Layout.fillWidth: true
            placeholderText: qsTr("Username")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            focus: true
            // A changed name is a new attempt: the old verdict goes.
            onTextEdited: err.text = ""
            onAccepted: page.doLogin()
        }
        TextField {
            id: passField
            objectName: "passField"
            Layout.fillWidth: true
            placeholderText: qsTr("Password")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            echoMode: TextInput.Password
            onTextEdited: err.text = ""
            onAccepted: page.doLogin()
        }
        Label {
            id: notice
            objectName: "notice"
            visible: text !== ""
            text: ""
            color: "lightgreen"
        }
        Label {
            id: err
            objectName: "err"
            text: ""
            color: "tomato"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Button {
                objectName: "signInButton"
                text: qsTr("Sign in")
                onClicked: page.doLogin()
            }
            Button {
                objectName: "createAccountButton"
                text: qsTr("Create account")
                onClicked: page.openRegistration()
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 13
        spacing: 6

        Label {
            text: page.creditText
            color: "#aaaaaa"
            font.pixelSize: 14
        }
        MouseArea {
            id: linkArea
            implicitWidth: link.implicitWidth
            implicitHeight: link.implicitHeight
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            activeFocusOnTab: true
            Accessible.role: Accessible.Link
            Accessible.name: page.linkText
            Accessible.onPressAction: Qt.openUrlExternally(page.makerUrl)
            onClicked: Qt.openUrlExternally(page.makerUrl)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    Qt.openUrlExternally(page.makerUrl);
                    event.accepted = true;
                }
            }

            Label {
                id: link
                font.pixelSize: 14
                // Styled text, as rich text draws its links in the palette's blue, not linkColor.
                textFormat: Text.StyledText
                color: linkArea.containsMouse ? Theme.linkHover : Theme.link
                linkColor: color
                font.underline: linkArea.activeFocus
                // The area around it is the link for a screen reader, not this markup.
                Accessible.ignored: true
                text: "<a href=\"" + page.makerUrl + "\">" + page.linkText + "</a>"
                onLinkActivated: url => Qt.openUrlExternally(url)
            }
        }
    }
}
