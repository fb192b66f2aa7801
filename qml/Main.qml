pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Dialogs
import "KeyChord.js" as KeyChord

ApplicationWindow {
    id: win
    width: 1300
    height: 700
    // Below this the Tasks toolbar, the pager and the forms no longer fit.
    minimumWidth: 960
    minimumHeight: 600
    visible: true
    title: qsTr("Dayledger")

    Universal.theme: Universal.Dark
    Universal.accent: Universal.Violet

    function bringForward() {
        backgroundMode.setWindowHidden(false);
        win.showNormal();
        win.raise();
        win.requestActivate();
    }

    // A reminder's Show, from the toast or the desktop bubble. The home page on show stays,
    // with its tabs and any form the user is filling in; a fresh one comes only in its absence.
    function showTask(taskId) {
        bringForward();
        const home = stack.currentItem as HomePage;
        if (home)
            home.openReminderTask(taskId);
        else
            stack.replace(Qt.resolvedUrl("HomePage.qml"), {
                    "stackView": stack,
                    "focusTaskId": taskId
                });
    }

    // With "Keep reminding when the window is closed" the app goes on hidden, reminding
    // through desktop notifications; otherwise closing ends it, as does Quit in the tray.
    onClosing: close => {
        if (backgroundMode.hidesOnClose()) {
            close.accepted = false;
            win.hide();
            backgroundMode.setWindowHidden(true);
        }
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        Component.onCompleted: push(Qt.resolvedUrl("LoginPage.qml"), {
                "stackView": stack
            }, StackView.Immediate)
    }

    FocusRing {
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
            toast.showToast(taskId, notifier.reminderSummary(name), notifier.reminderBody(expireAtText));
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
        // Tab goes from the title bar through the content to the buttons.
        Component.onCompleted: KeyChord.readingOrder(readOnlyNotice)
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

    // Said once the first write finds the file gone; what is open can still be kept.
    Dialog {
        id: fileRemovedNotice
        objectName: "fileRemovedNotice"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Component.onCompleted: KeyChord.readingOrder(fileRemovedNotice)
        title: qsTr("Database file gone")
        standardButtons: Dialog.Close
        property string outcome: ""
        Column {
            spacing: 10
            width: 420
            Label {
                objectName: "fileRemovedText"
                width: parent.width
                wrapMode: Text.Wrap
                text: database.fileRemovedMessage + ". " + qsTr("Nothing more is saved. Save a copy of what is open to keep it, for example where the file was: Dayledger uses that from its next start.")
            }
            Button {
                objectName: "saveCopyButton"
                text: qsTr("Save a copy…")
                Accessible.name: text
                onClicked: copyDialog.open()
            }
            Label {
                objectName: "saveCopyOutcome"
                width: parent.width
                wrapMode: Text.Wrap
                visible: text !== ""
                text: fileRemovedNotice.outcome
            }
        }
    }

    FileDialog {
        id: copyDialog
        objectName: "copyDialog"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "db"
        onAccepted: fileRemovedNotice.outcome = database.saveCopy(selectedFile)
    }

    Connections {
        target: database
        function onFileRemovedChanged() {
            if (database.fileRemoved && !fileRemovedNotice.opened)
                fileRemovedNotice.open();
        }
    }

    Connections {
        target: toast
        function onActivated(taskId) {
            reminderBubble.close();
            win.showTask(taskId);
        }
        function onDismissed() {
            reminderBubble.close();
        }
        function onSnoozed() {
            reminderBubble.close();
        }
    }

    Connections {
        target: reminderBubble
        function onShowRequested(taskId) {
            if (toast.taskId === taskId)
                toast.close();
            win.showTask(taskId);
        }
        function onAnswered(taskId) {
            if (toast.taskId === taskId)
                toast.close();
        }
    }

    Connections {
        target: backgroundMode
        function onShowRequested() {
            win.bringForward();
        }
    }
}
