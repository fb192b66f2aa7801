pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import "KeyChord.js" as KeyChord

// Every change is stored as it is made; Ok and Cancel only close the dialog.
Dialog {
    id: root

    modal: true
    title: qsTr("Settings")
    // Tab goes from the title bar through the content to the buttons.
    Component.onCompleted: KeyChord.readingOrder(root)
    standardButtons: Dialog.Ok | Dialog.Cancel
    anchors.centerIn: parent
    // In a window lower than the dialog the content scrolls, so the database buttons
    // at the bottom stay within reach.
    height: parent ? Math.min(implicitHeight, parent.height - 24) : implicitHeight

    readonly property Item focusedItem: contentItem ? contentItem.Window.activeFocusItem : null

    // Tab may land below or above the part on show: the content scrolls to keep it in view.
    function scrollToFocused() {
        const flick = scroller.contentItem as Flickable;
        if (!visible || !focusedItem || !flick || !flick.contentItem)
            return;
        let inside = focusedItem;
        while (inside && inside !== flick.contentItem)
            inside = inside.parent;
        if (!inside)
            return;
        const top = focusedItem.mapToItem(flick.contentItem, 0, 0).y;
        const bottom = top + focusedItem.height;
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top);
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(bottom, flick.contentHeight) - flick.height);
    }

    onFocusedItemChanged: scrollToFocused()

    // Made at once on purpose (its fields carry ids): with a title, Qt 6.4 reports a
    // binding loop on the dialog's implicit width when this content item is deferred.
    // qmllint disable deferred-property-id
    contentItem: ScrollView {
        // qmllint enable deferred-property-id
        id: scroller
        objectName: "settingsScroller"
        contentWidth: 360
        rightPadding: 14
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        ColumnLayout {
            width: 360
            spacing: 10

            Label {
                text: qsTr("Notifications")
                font.pointSize: 14
            }

            RowLayout {
                SpinBox {
                    id: minutesBox
                    objectName: "minutesBox"
                    from: 1
                    to: 1440
                    editable: true
                    value: settings.notifyMinutes
                    Accessible.name: qsTr("Minutes before task expiration")
                    // Also writes back a stored value that the range has limited.
                    onValueChanged: settings.notifyMinutes = value
                }
                Label {
                    text: qsTr("Minutes before task expiration")
                }
            }

            Button {
                objectName: "chooseSound"
                text: qsTr("Choose sound (WAV/MP3)")
                Accessible.name: text
                onClicked: soundDialog.open()
            }
            Label {
                objectName: "soundFileLabel"
                Layout.fillWidth: true
                text: settings.soundFile
                wrapMode: Text.WrapAnywhere
            }
            Label {
                objectName: "soundUnplayable"
                Layout.fillWidth: true
                visible: settings.soundFile !== "" && !settings.soundPlayable
                text: qsTr("This file cannot be played: reminders stay silent.")
                color: "tomato"
                wrapMode: Text.Wrap
            }
            CheckBox {
                objectName: "keepRemindingBox"
                Layout.fillWidth: true
                text: qsTr("Keep reminding when the window is closed")
                Accessible.name: text
                checked: settings.keepRemindingWhenClosed
                onToggled: settings.keepRemindingWhenClosed = checked
            }

            SyncSettings {
                Layout.fillWidth: true
            }

            Label {
                Layout.topMargin: 16
                text: qsTr("Shortcuts main")
                font.pointSize: 14
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: qsTr("alt+1: tasks")
                }
                Label {
                    text: qsTr("alt+2: calendar")
                }
                Label {
                    text: qsTr("alt+3: customers")
                }
                Label {
                    text: qsTr("alt+4: task chart")
                }
                Label {
                    text: qsTr("ctrl+l: logout")
                }
            }

            Label {
                text: qsTr("Shortcuts task/calendar table")
                font.pointSize: 14
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: qsTr("ctrl+f: search")
                }
                Label {
                    text: qsTr("ctrl+n: new")
                }
                Label {
                    text: qsTr("ctrl+e: edit")
                }
                Label {
                    text: qsTr("delete: delete")
                }
                Label {
                    text: qsTr("home: first page")
                }
                Label {
                    text: qsTr("end: last page")
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: qsTr("up arrow: previous task")
                }
                Label {
                    text: qsTr("down arrow: next task")
                }
                Label {
                    text: qsTr("right arrow: next page")
                }
                Label {
                    text: qsTr("left arrow: previous page")
                }
            }

            Label {
                text: qsTr("Shortcuts task form")
                font.pointSize: 14
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: qsTr("return: save")
                }
                Label {
                    text: qsTr("esc: task/calendar dialog")
                }
                Label {
                    text: qsTr("ctrl+w: level up")
                }
                Label {
                    text: qsTr("ctrl+q: level down")
                }
                Label {
                    text: qsTr("ctrl+d: toggle done")
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: qsTr("ctrl+g: pick date & time")
                }
                Label {
                    text: qsTr("arrows: change calendar day")
                }
                Label {
                    text: qsTr("ctrl+up/down: change calendar hour")
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: qsTr("ctrl+right/left: change calendar minute")
                }
            }

            Label {
                Layout.topMargin: 16
                text: qsTr("Backups")
                font.pointSize: 14
            }
            Label {
                objectName: "newestBackup"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: backups.newest !== "" ? qsTr("Newest backup: ") + backups.newest : qsTr("No backup yet.")
            }
            RowLayout {
                Button {
                    objectName: "backUpNow"
                    text: qsTr("Back up now")
                    Accessible.name: text
                    enabled: !backups.busy
                    onClicked: backups.backUpNow()
                }
                Button {
                    objectName: "restoreBackup"
                    text: qsTr("Restore…")
                    Accessible.name: text
                    enabled: !backups.busy && backups.backups.length > 0 && !database.readOnly
                    onClicked: restoreDialog.open()
                }
            }
            Label {
                objectName: "backupMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: backups.message
                wrapMode: Text.Wrap
                color: "#bbbbbb"
            }

            Label {
                Layout.topMargin: 16
                Layout.fillWidth: true
                text: qsTr("Database path:")
                font.pointSize: 12
                wrapMode: Text.WordWrap
            }
            TextField {
                id: dbPathField
                objectName: "dbPathField"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: settings.dbPath
                placeholderText: defaultDbPath
                placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                Accessible.name: placeholderText
            }
            RowLayout {
                Button {
                    objectName: "chooseDb"
                    text: qsTr("Choose DB")
                    Accessible.name: text
                    onClicked: dbDialog.open()
                }
                Button {
                    objectName: "useDefaultDb"
                    text: qsTr("Use default")
                    Accessible.name: text
                    onClicked: {
                        settings.dbPath = "";
                        dbPathField.text = "";
                        // Keep following the setting, so that a later "Choose DB" shows up here.
                        dbPathField.text = Qt.binding(function () {
                                return settings.dbPath;
                            });
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Restart the app to use a changed database path.")
                wrapMode: Text.WordWrap
                color: "#bbbbbb"
            }
        }
    }

    Dialog {
        id: restoreDialog
        objectName: "restoreDialog"
        modal: true
        anchors.centerIn: parent
        title: qsTr("Restore a backup")
        standardButtons: Dialog.Cancel
        // Tab goes from the title bar through the content to the buttons.
        Component.onCompleted: KeyChord.readingOrder(restoreDialog)
        onAboutToShow: {
            backupChoice.currentIndex = 0;
            backups.describeBackups();
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            ComboBox {
                id: backupChoice
                objectName: "backupChoice"
                Layout.fillWidth: true
                model: backups.backups
                textRole: "label"
                valueRole: "path"
                Accessible.name: qsTr("Backup")
            }
            Label {
                Layout.preferredWidth: 340
                wrapMode: Text.Wrap
                text: qsTr("Your tasks, customers and sync state are put back as the backup holds them; other accounts of this database keep theirs. The data now in use is kept beside the database as a .before-restore file; Dayledger then starts again.")
            }
            Button {
                objectName: "restoreChosen"
                text: qsTr("Restore")
                Accessible.name: text
                // A backup from before the account was made holds nothing to put back.
                enabled: backupChoice.currentIndex >= 0 && backups.backups[backupChoice.currentIndex].holdsAccount !== false
                onClicked: {
                    backups.restore(backupChoice.currentValue);
                    restoreDialog.close();
                }
            }
        }
    }

    FileDialog {
        id: soundDialog
        objectName: "soundDialog"
        onAccepted: settings.soundFile = selectedFile
    }

    FileDialog {
        id: dbDialog
        objectName: "dbDialog"
        title: qsTr("Choose database")
        nameFilters: [qsTr("SQLite database (*.db *.sqlite *.sqlite3)"), qsTr("All files (*)")]
        onAccepted: settings.dbPath = selectedFile
    }
}
