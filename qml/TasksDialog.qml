pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TextUtil.js" as TextUtil
import "KeyChord.js" as KeyChord

// The tasks due on one day, read afresh for that day whatever range the calendar holds. The
// hosting page refreshes the list after a change.
Dialog {
    id: tasksDialog

    property string dialogDateKey: ""
    property var dialogTasks: []

    signal taskOpenRequested(var task)
    // `at` is the entry, for a menu opened by the keyboard.
    signal taskActionsRequested(var task, Item at)

    readonly property list<string> weekdayNames: [qsTr("Sunday"), qsTr("Monday"), qsTr("Tuesday"), qsTr("Wednesday"), qsTr("Thursday"), qsTr("Friday"), qsTr("Saturday")]

    function showDay(key) {
        dialogDateKey = key;
        dialogTasks = taskService.tasksOnDay(key);
        open();
    }

    // The keyboard starts on the first entry, as the list was asked for by it.
    onOpened: {
        const first = entryList.itemAtIndex(0);
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason);
    }

    function refresh() {
        if (visible && dialogDateKey !== "")
            dialogTasks = taskService.tasksOnDay(dialogDateKey);
    }

    function weekdayOf(key) {
        const day = DateText.parseDay(key);
        return day ? weekdayNames[day.getDay()] : "";
    }

    modal: true
    width: 420
    anchors.centerIn: Overlay.overlay
    // Tab goes from the title bar through the content to the buttons.
    Component.onCompleted: KeyChord.readingOrder(tasksDialog)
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
                text: {
                    const count = tasksDialog.dialogTasks ? tasksDialog.dialogTasks.length : 0;
                    if (count === 0)
                        return qsTr("No tasks for this date");
                    return qsTr("%n task(s)", "", count);
                }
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
                    required property int index
                    required property var modelData
                    readonly property bool done: !!modelData.active
                    readonly property bool overdue: !done && !!modelData.overdue
                    objectName: "dayEntry"
                    width: entryList.width
                    height: entryText.implicitHeight + 18
                    radius: 6
                    color: Theme.chip
                    border.width: 1
                    border.color: entry.overdue ? Theme.chipOverdueBorder : (entry.done ? Theme.chipDoneBorder : Theme.chipPendingBorder)
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.modelData.label || ""
                    Accessible.description: TextUtil.taskStateText(entry.done, entry.overdue)
                    Accessible.onPressAction: tasksDialog.taskOpenRequested(entry.modelData)

                    function focusNeighbour(step) {
                        const next = entryList.itemAtIndex(index + step);
                        if (next) {
                            entryList.positionViewAtIndex(index + step, ListView.Contain);
                            next.forceActiveFocus(Qt.TabFocusReason);
                        }
                    }

                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            tasksDialog.taskOpenRequested(entry.modelData);
                        else if (KeyChord.opensMenu(event))
                            tasksDialog.taskActionsRequested(entry.modelData, entry);
                        else if (event.key === Qt.Key_Down)
                            entry.focusNeighbour(1);
                        else if (event.key === Qt.Key_Up)
                            entry.focusNeighbour(-1);
                        else if (!KeyChord.stepThroughList(event, entryList, entry.index))
                            return;
                        event.accepted = true;
                    }

                    Text {
                        id: entryText
                        objectName: "entryText"
                        anchors.fill: parent
                        anchors.margins: 9
                        horizontalAlignment: TextUtil.startAlignment()
                        color: Theme.taskTextColor(entry.done, entry.overdue)
                        wrapMode: Text.Wrap
                        textFormat: Text.RichText
                        text: TextUtil.taskLabelHtml(Theme.levelColor(taskService.levelBand(entry.modelData.level)), entry.modelData.label, entry.done)
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        cursorShape: Qt.PointingHandCursor
                        onClicked: function (mouse) {
                            if (mouse.button === Qt.RightButton)
                                tasksDialog.taskActionsRequested(entry.modelData, null);
                            else
                                tasksDialog.taskOpenRequested(entry.modelData);
                        }
                    }
                }
            }
        }
    }
}
