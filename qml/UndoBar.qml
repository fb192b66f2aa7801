pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "Deleted … — Undo" at the foot of the window (left, clear of the reminder toast on the
// right) while the last delete can be taken back; the delete undo service decides what it
// says and for how long. Ctrl+Z takes it back too.
Popup {
    id: bar
    objectName: "undoBar"

    // Clear of the pager row at the foot of the Tasks and Customers pages.
    property real pagerClearance: 72

    visible: deleteUndo.shown
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 10
    x: 20
    y: parent ? parent.height - height - pagerClearance : 0
    width: Math.min(parent ? parent.width / 2 : 520, 520)

    background: Rectangle {
        radius: 4
        color: "#202020"
        border.color: "#b266ff"
    }

    // The pointer or the keyboard on the bar stops the clock: no offer runs out under them.
    Binding {
        target: deleteUndo
        property: "held"
        value: bar.visible && (hover.hovered || undoButton.activeFocus || closeButton.activeFocus)
    }

    // A child filling the content item rather than the content item itself: its parts carry
    // ids, which would keep the style's content item from being deferred.
    RowLayout {
        anchors.fill: parent
        spacing: 10
        // Announced by screen readers when it appears, like a notification.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: message.text

        HoverHandler {
            id: hover
        }

        Label {
            id: message
            objectName: "undoMessage"
            Layout.fillWidth: true
            // Names are user text: never read as markup.
            textFormat: Text.PlainText
            text: deleteUndo.message
            color: "white"
            font.pixelSize: 14
            elide: Text.ElideMiddle
        }
        Button {
            id: undoButton
            objectName: "undoButton"
            visible: deleteUndo.canUndo
            text: qsTr("Undo")
            Accessible.name: text
            Accessible.description: qsTr("Ctrl+Z")
            onClicked: deleteUndo.undo()
        }
        Button {
            id: closeButton
            objectName: "undoDismiss"
            text: qsTr("✕")
            flat: true
            Accessible.name: qsTr("Dismiss")
            onClicked: deleteUndo.dismiss()
        }
    }

    Shortcut {
        sequence: "Ctrl+Z"
        enabled: deleteUndo.canUndo
        onActivated: deleteUndo.undo()
    }
}
