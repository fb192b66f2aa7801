pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "KeyChord.js" as KeyChord

// Asks before typed input in a form is lost: save it, discard it, or keep editing. Escape
// keeps editing, and the keyboard goes back where it was.
Dialog {
    id: prompt

    property alias message: messageLabel.text
    // The item that had the keyboard when the question came up.
    property Item returnFocusTo: null

    signal saveChosen
    signal discardChosen

    // Asks, with the keyboard given back to `focusItem` when the user keeps editing.
    function ask(focusItem) {
        returnFocusTo = focusItem || null;
        open();
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 24 : 440, 440)
    // Tab goes from the title bar through the content to the buttons.
    Component.onCompleted: KeyChord.readingOrder(prompt)
    closePolicy: Popup.CloseOnEscape

    onRejected: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus();
    }

    Label {
        id: messageLabel
        anchors.fill: parent
        wrapMode: Text.WordWrap
    }

    // Saving keeps a refused form open with its message.
    footer: DialogButtonBox {
        Button {
            objectName: "promptSave"
            text: qsTr("Save")
            Accessible.name: text
            onClicked: {
                prompt.close();
                prompt.saveChosen();
            }
        }
        Button {
            objectName: "promptDiscard"
            text: qsTr("Discard")
            Accessible.name: text
            onClicked: {
                prompt.close();
                prompt.discardChosen();
            }
        }
        Button {
            objectName: "promptKeepEditing"
            text: qsTr("Keep editing")
            Accessible.name: text
            onClicked: prompt.reject()
        }
    }
}
