pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TextUtil.js" as TextUtil

// The tasks due on one day, as the task service's day cache holds them. The hosting
// page refreshes the list after a change, once the cache has been loaded again.
Dialog {
    id: tasksDialog

    property string dialogDateKey: ""
    property var dialogTasks: []

    signal taskOpenRequested(var task)
    signal taskActionsRequested(var task)

    readonly property list<string> weekdayNames: [qsTr("Sunday"), qsTr("Monday"), qsTr("Tuesday"), qsTr("Wednesday"), qsTr("Thursday"), qsTr("Friday"), qsTr("Saturday")]

    function showDay(key) {
        dialogDateKey = key;
        dialogTasks = taskService.tasksForDate(key);
        open();
    }

    function refresh() {
        if (visible && dialogDateKey !== "")
            dialogTasks = taskService.tasksForDate(dialogDateKey);
    }

    function weekdayOf(key) {
        const day = DateText.parseDay(key);
        return day ? weekdayNames[day.getDay()] : "";
    }

    modal: true
    width: 420
    anchors.centerIn: Overlay.overlay
    standardButtons: Dialog.Close
    title: weekdayOf(dialogDateKey) + " " + dialogDateKey

    // The content area; its size decides the dialog's.
    Item {
        implicitWidth: 380
        implicitHeight: 320

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            Label {
                id: countLabel
                objectName: "countLabel"
                color: "#d0d0d0"
                font.pixelSize: 13
                text: tasksDialog.dialogTasks && tasksDialog.dialogTasks.length > 0 ? tasksDialog.dialogTasks.length + qsTr(" task") : qsTr("No tasks for this date")
            }

            ListView {
                id: entryList
                objectName: "entryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 6
                clip: true
                model: tasksDialog.dialogTasks
                ScrollBar.vertical: ScrollBar {
                }

                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    width: entryList.width
                    height: entryText.implicitHeight + 18
                    radius: 6
                    color: "#5f5f5f"
                    border.width: 1
                    border.color: entry.modelData.active ? "#721675" : "#424242"

                    Text {
                        id: entryText
                        objectName: "entryText"
                        anchors.fill: parent
                        anchors.margins: 9
                        color: "white"
                        wrapMode: Text.Wrap
                        textFormat: Text.RichText
                        text: TextUtil.taskLabelHtml(taskService.levelBand(entry.modelData.level), entry.modelData.label)
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        cursorShape: Qt.PointingHandCursor
                        Accessible.role: Accessible.Button
                        Accessible.name: entry.modelData.label || ""
                        onClicked: function (mouse) {
                            if (mouse.button === Qt.RightButton)
                                tasksDialog.taskActionsRequested(entry.modelData);
                            else
                                tasksDialog.taskOpenRequested(entry.modelData);
                        }
                    }
                }
            }
        }
    }
}
