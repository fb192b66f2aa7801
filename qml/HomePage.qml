pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    id: root
    objectName: "homePage"

    required property StackView stackView
    property int initialTabIndex: 0
    property int focusTaskId: -1

    // The one way into the task dialog for every page of the home screen.
    function forceOpenTask(taskId, expire_at = null, showCustomerButton = true) {
        if (tasksPageId.isTaskDialogOpen())
            return;
        if (Number(taskId) === 0)
            tasksPageId.openNewTask(expire_at);
        else
            tasksPageId.openTask(taskId, showCustomerButton);
    }

    function logout() {
        auth.logout();
        root.stackView.replace(Qt.resolvedUrl("LoginPage.qml"), {
                "stackView": root.stackView
            });
    }

    background: Rectangle {
        color: "#1e1e1e"
    }

    Component.onCompleted: topTabs.currentIndex = root.initialTabIndex

    SettingsDialog {
        id: settingsDialog
        objectName: "settingsDialog"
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
                    color: '#b266ff'
                }
                GradientStop {
                    position: 1
                    color: "#1f1f1f"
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
                    Accessible.name: qsTr("Sync status")
                }
                TabBar {
                    id: topTabs
                    objectName: "topTabs"
                    Layout.fillHeight: true
                    font.pixelSize: 16
                    spacing: 4
                    background: Item {
                    }

                    TabButton {
                        text: qsTr("Tasks")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                    TabButton {
                        text: qsTr("Calendar")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                    TabButton {
                        text: qsTr("Customers")
                        width: implicitContentWidth + leftPadding + rightPadding
                    }
                    TabButton {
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
