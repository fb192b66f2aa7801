pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Open / Set Done / Delete menu of a task, shared by the pages that list tasks.
// The host opens it for a task and opens the task dialog when asked; the done toggle
// and the delete go to the task service from here.
Dialog {
    id: menu
    objectName: "taskActionDialog"

    property int taskId: -1
    // As the host last saw it: it names the toggle only, the stored flag decides.
    property bool taskDone: false
    readonly property bool hasTask: taskId > 0

    signal openRequested(int taskId)
    signal doneToggled(int taskId)
    signal deleted(int taskId)

    function openFor(id, done) {
        taskId = id;
        taskDone = done;
        open();
    }

    function openTask() {
        close();
        if (hasTask)
            openRequested(taskId);
    }

    function toggleDone() {
        if (hasTask && taskService.toggleDone(taskId))
            doneToggled(taskId);
        close();
    }

    function deleteTask() {
        close();
        if (!hasTask)
            return;
        const id = taskId;
        taskService.deleteTask(id);
        taskId = -1;
        // Also when the task had gone already: the host lets go of it either way.
        deleted(id);
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 150
    title: ""

    contentItem: ColumnLayout {
        spacing: 8
        Button {
            objectName: "actionOpen"
            Layout.fillWidth: true
            text: qsTr("Open")
            Accessible.name: text
            enabled: menu.hasTask
            onClicked: menu.openTask()
        }
        Button {
            objectName: "actionToggle"
            Layout.fillWidth: true
            text: menu.taskDone ? qsTr("Set pending") : qsTr("Set done")
            Accessible.name: text
            enabled: menu.hasTask
            onClicked: menu.toggleDone()
        }
        Button {
            objectName: "actionDelete"
            Layout.fillWidth: true
            text: qsTr("Delete")
            Accessible.name: text
            enabled: menu.hasTask
            onClicked: menu.deleteTask()
        }
    }
}
