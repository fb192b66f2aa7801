pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The Open / Set Done / Delete menu of a task, shared by the pages that list tasks.
// The host opens it for a task and opens the task dialog when asked; the done toggle
// and the delete go to the task service from here.
Menu {
    id: menu
    objectName: "taskActionDialog"

    property int taskId: -1
    // As the host last saw it: it names the toggle only, the stored flag decides.
    property bool taskDone: false
    property string taskName: ""
    readonly property bool hasTask: taskId > 0

    signal openRequested(int taskId)
    signal doneToggled(int taskId)
    signal deleted(int taskId)

    // Beside `at` (the row or entry the task was chosen on) when given, for a menu opened
    // by the keyboard; otherwise at the pointer.
    function openFor(id, done, at) {
        taskId = id;
        taskDone = done;
        const task = id > 0 ? taskService.taskById(id) : null;
        taskName = task && task.name !== undefined ? task.name : "";
        // Qt 6.4 does not name a menu by its title: the screen reader's name goes on the
        // item that stands for the menu.
        if (contentItem && contentItem.parent)
            contentItem.parent.Accessible.name = taskName;
        if (at)
            popup(at, 0, at.height);
        else
            popup();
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
    dim: false
    title: taskName
    // The keyboard lands on the first action, so that the arrows and Return work at once.
    onOpened: currentIndex = 1

    Label {
        objectName: "actionTaskName"
        width: menu.availableWidth
        padding: 8
        font.bold: true
        elide: Text.ElideRight
        // Names are user text: never read as markup.
        textFormat: Text.PlainText
        text: menu.taskName
        Accessible.ignored: true
    }
    MenuItem {
        objectName: "actionOpen"
        text: qsTr("Open")
        Accessible.name: text
        enabled: menu.hasTask
        Accessible.onPressAction: menu.openTask()
        onTriggered: menu.openTask()
    }
    MenuItem {
        objectName: "actionToggle"
        text: menu.taskDone ? qsTr("Set pending") : qsTr("Set done")
        Accessible.name: text
        enabled: menu.hasTask
        Accessible.onPressAction: menu.toggleDone()
        onTriggered: menu.toggleDone()
    }
    MenuItem {
        objectName: "actionDelete"
        text: qsTr("Delete")
        Accessible.name: text
        enabled: menu.hasTask
        Accessible.onPressAction: menu.deleteTask()
        onTriggered: menu.deleteTask()
    }
}
