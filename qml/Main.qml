import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal

ApplicationWindow {
    id: win
    width: 1300
    height: 700
    visible: true
    title: qsTr("Dayledger")

    Universal.theme: Universal.Dark
    Universal.accent: Universal.Violet

    StackView {
        id: stack
        anchors.fill: parent
    }
}
