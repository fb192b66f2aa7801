pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    id: page
    objectName: "loginPage"

    required property StackView stackView

    // The maker's credit in the footer.
    readonly property string creditText: qsTr("Dayledger by Brisvale")
    readonly property string linkText: qsTr("brisvale.example")
    readonly property string makerUrl: "https://brisvale.example/"

    function doLogin() {
        err.text = "";
        if (auth.login(userField.text, passField.text))
            page.stackView.replace(Qt.resolvedUrl("HomePage.qml"), {
                    "stackView": page.stackView
                });
        else
            err.text = qsTr("Invalid credentials (or user inactive).");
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
            Accessible.name: placeholderText
            focus: true
        }
        TextField {
            id: passField
            objectName: "passField"
            Layout.fillWidth: true
            placeholderText: qsTr("Password")
            Accessible.name: placeholderText
            echoMode: TextInput.Password
            onAccepted: page.doLogin()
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
                onClicked: page.stackView.push(Qt.resolvedUrl("RegisterPage.qml"), {
                        "stackView": page.stackView
                    })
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
            Accessible.role: Accessible.Link
            Accessible.name: page.linkText
            onClicked: Qt.openUrlExternally(page.makerUrl)

            Label {
                id: link
                font.pixelSize: 14
                textFormat: Text.RichText
                color: linkArea.containsMouse ? '#c1c3d3' : "#3c49bd"
                linkColor: color
                text: "<a href=\"" + page.makerUrl + "\">" + page.linkText + "</a>"
                onLinkActivated: url => Qt.openUrlExternally(url)
            }
        }
    }
}
