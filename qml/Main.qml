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
