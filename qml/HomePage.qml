pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    id: root
    objectName: "homePage"
    // What a screen reader names the page by.
    title: qsTr("Dayledger")

    required property StackView stackView
    property int initialTabIndex: 0
    property int focusTaskId: -1
    // A reminded task waiting for the open forms to close; -1 for none.
    property int pendingTaskId: -1

    // The one way into the task dialog for every page of the home screen.
    function forceOpenTask(taskId, expire_at = null, showCustomerButton = true) {
        if (tasksPageId.isTaskDialogOpen())
            return;
        if (Number(taskId) === 0)
            tasksPageId.openNewTask(expire_at);
        else
            tasksPageId.openTask(taskId, showCustomerButton);
    }

    // The forms that are open, innermost first: what a reminder would cover.
    function openForms() {
        const taskForm = tasksPageId.taskForm;
        const open = [];
        for (const form of [taskForm.customerForm, taskForm, customersPageId.customerForm]) {
            if (form.visible)
                open.push(form);
        }
        return open;
    }

    // A reminder's Show: the task opens at once unless a form holds typed input, which is
    // not lost without the user's word; then it opens once the forms are closed.
    function openReminderTask(taskId) {
        pendingTaskId = taskId;
        const forms = openForms();
        if (forms.some(form => form.dirty)) {
            unsavedPrompt.open();
            return;
        }
        for (const form of forms)
            form.close();
        openPendingTask();
    }

    function openPendingTask() {
        if (pendingTaskId <= 0 || openForms().length > 0)
            return;
        const taskId = pendingTaskId;
        pendingTaskId = -1;
        forceOpenTask(taskId);
    }

    function saveOpenForms() {
        for (const form of openForms()) {
            if (form.dirty)
                form.submit();
            else
                form.close();
        }
    }

    function discardOpenForms() {
        for (const form of openForms())
            form.close();
    }

    function logout() {
        auth.logout();
        root.stackView.replace(Qt.resolvedUrl("LoginPage.qml"), {
                "stackView": root.stackView
            });
    }

    background: Rectangle {
        color: Theme.page
    }

    Component.onCompleted: topTabs.currentIndex = root.initialTabIndex

    SettingsDialog {
        id: settingsDialog
        objectName: "settingsDialog"
    }

    // Above the pages and the dialogs, whichever page deleted.
    UndoBar {
        parent: Overlay.overlay
    }

    UnsavedPrompt {
        id: unsavedPrompt
        objectName: "unsavedPrompt"
        title: qsTr("Unsaved changes")
        message: qsTr("A reminded task is waiting. Save the changes in the open form first, or discard them?")
        closePolicy: Popup.NoAutoClose
        // Like Keep editing, a form that refuses to save keeps the task waiting until the
        // forms are closed.
        onSaveChosen: root.saveOpenForms()
        onDiscardChosen: root.discardOpenForms()
    }

    // Each form that closes may be the last one in the way of a waiting task.
    Connections {
        target: tasksPageId.taskForm
        function onClosed() {
            root.openPendingTask();
        }
    }
    Connections {
        target: tasksPageId.taskForm.customerForm
        function onClosed() {
            root.openPendingTask();
        }
    }
    Connections {
        target: customersPageId.customerForm
        function onClosed() {
            root.openPendingTask();
        }
    }

    Shortcut {
        sequence: "Alt+1"
        onActivated: topTabs.currentIndex = 0
    }
    Shortcut {
        sequence: "Alt+2"
        onActivated: topTabs.currentIndex = 1
    }
    Shortcut {
        sequence: "Alt+3"
        onActivated: topTabs.currentIndex = 2
    }
    Shortcut {
        sequence: "Alt+4"
        onActivated: topTabs.currentIndex = 3
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Theme.headerTop
                }
                GradientStop {
                    position: 1
                    color: Theme.headerBottom
                }
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 12

                Label {
                    text: qsTr("Dayledger")
                    color: "white"
                    font.bold: true
                }
                Label {
                    objectName: "syncStatus"
                    Layout.fillWidth: true
                    text: syncService.status
                    color: "#dddddd"
                    elide: Text.ElideRight
                    // The state itself is what a screen reader reads.
                    Accessible.name: text
                    Accessible.description: qsTr("Sync status")
                    Accessible.ignored: text.length === 0
                }
                TabBar {
                    id: topTabs
                    objectName: "topTabs"
                    Layout.fillHeight: true
                    font.pixelSize: 16
                    spacing: 4
                    background: Item {
                    }

                    PageTab {
                        text: qsTr("Tasks")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                    PageTab {
                        text: qsTr("Calendar")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                    PageTab {
                        text: qsTr("Customers")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                    PageTab {
                        text: qsTr("Task chart")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                }
                Button {
                    objectName: "settingsButton"
                    text: qsTr("Settings")
                    onClicked: settingsDialog.open()
                }
                Button {
                    objectName: "logoutButton"
                    text: qsTr("Logout")
                    onClicked: root.logout()
                }
            }
        }

        StackLayout {
            objectName: "homePages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: topTabs.currentIndex

            TasksPage {
                id: tasksPageId
                objectName: "tasksPage"
                stackView: root.stackView
                focusTaskId: root.focusTaskId
            }
            CalendarPage {
                objectName: "calendarPage"
            }
            CustomersPage {
                id: customersPageId
                objectName: "customersPage"
                stackView: root.stackView
                homePageRef: root
            }
            ChartPage {
                objectName: "chartPage"
            }
        }
    }
}
