pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal

ApplicationWindow {
    id: win
    width: 1300
    height: 700
    visible: true
    title: qsTr("Dayledger")

    Universal.theme: Universal.Dark
    Universal.accent: Universal.Violet

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        Component.onCompleted: push(Qt.resolvedUrl("LoginPage.qml"), {
                "stackView": stack
            }, StackView.Immediate)
    }

    // Above the page stack and above dialogs, and across page changes.
    Toast {
        id: toast
        objectName: "toast"
        parent: Overlay.overlay
        z: 9999
    }

    Connections {
        target: notifier
        function onTaskDueSoon(taskId, name, expireAtText) {
            toast.showToast(taskId, qsTr("Task expiring soon: ") + name, qsTr("Expire at: ") + expireAtText);
        }
    }

    // A reminder is its user's: it goes with him.
    Connections {
        target: auth
        function onLoggedOut() {
            toast.close();
        }
    }

    // Said once, at start; the forms' Save stays disabled.
    Dialog {
        id: readOnlyNotice
        objectName: "readOnlyNotice"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Read-only database")
        standardButtons: Dialog.Ok
        Label {
            objectName: "readOnlyText"
            text: database.readOnlyMessage
            wrapMode: Text.Wrap
        }
    }

    Component.onCompleted: {
        if (database.readOnly)
            readOnlyNotice.open();
    }

    Connections {
        target: toast
        function onActivated(taskId) {
            win.showNormal();
            win.raise();
            win.requestActivate();
            stack.replace(Qt.resolvedUrl("HomePage.qml"), {
                    "stackView": stack,
                    "focusTaskId": taskId
                });
        }
    }
}
