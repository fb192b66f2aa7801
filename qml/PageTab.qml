import QtQuick
import QtQuick.Controls

// A tab whose label reads on the header and in dialogs whether selected or not: the selected
// one has a bar under it, a disabled one is grey.
TabButton {
    id: tab

    Accessible.name: text

    contentItem: Text {
        objectName: "tabLabel"
        text: tab.text
        font.pixelSize: tab.font.pixelSize
        color: tab.enabled ? Theme.tabText : Theme.tabDisabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    Rectangle {
        objectName: "tabIndicator"
        visible: tab.checked
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: tab.leftPadding
        anchors.rightMargin: tab.rightPadding
        height: 3
        color: Theme.tabIndicator
    }
}
