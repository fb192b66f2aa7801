pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The reminder panel at the bottom right, above the pages' pager rows; stays until the
// user answers it.
Popup {
    id: toast

    property int taskId: -1
    // The user the reminder was raised for: only he can be taken to the task.
    property int userId: -1
    property string message: ""
    property string subMessage: ""
    // Clear of the pager row and the page-size box at the foot of the Tasks and Customers pages.
    property real pagerClearance: 72

    signal activated(int taskId)
    signal dismissed(int taskId)
    signal snoozed(int taskId)

    // A newer reminder replaces the one on show.
    function showToast(taskId, msg, sub) {
        toast.taskId = taskId;
        toast.userId = auth.userId;
        toast.message = msg;
        toast.subMessage = sub;
        open();
    }

    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    width: 360
    padding: 12
    x: parent ? parent.width - width - 20 : 20
    y: parent ? parent.height - height - pagerClearance : 20

    background: Rectangle {
        radius: 1
        color: "#202020"
        border.color: Theme.toastBorder
    }

    contentItem: ColumnLayout {
        spacing: 6
        // Announced by screen readers when it appears, like a notification.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: toast.subMessage !== "" ? toast.message + " " + toast.subMessage : toast.message

        Label {
            objectName: "toastMessage"
            Layout.fillWidth: true
            text: toast.message
            // Task names are user text: never read as markup.
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }

        Label {
            objectName: "toastSubMessage"
            Layout.fillWidth: true
            text: toast.subMessage
            textFormat: Text.PlainText
            color: "#cfcfcf"
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            visible: toast.subMessage !== ""
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Item {
                Layout.fillWidth: true
            }

            Button {
                objectName: "toastShow"
                text: qsTr("Show")
                Accessible.name: text
                onClicked: {
                    notifier.stopSound();
                    toast.close();
                    if (auth.loggedIn && auth.userId === toast.userId)
                        toast.activated(toast.taskId);
                }
            }

            Button {
                objectName: "toastSnooze"
                text: qsTr("Snooze 10 min")
                Accessible.name: text
                onClicked: {
                    notifier.stopSound();
                    notifier.snooze(toast.taskId);
                    toast.close();
                    toast.snoozed(toast.taskId);
                }
            }

            Button {
                objectName: "toastDismiss"
                text: qsTr("Dismiss")
                Accessible.name: text
                onClicked: {
                    notifier.stopSound();
                    toast.close();
                    toast.dismissed(toast.taskId);
                }
            }
        }
    }
}
