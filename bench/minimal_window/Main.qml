import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal

ApplicationWindow {
    width: 1300
    height: 700
    visible: true
    title: qsTr("Minimal")

    Universal.theme: Universal.Dark
    Universal.accent: Universal.Violet

    Label {
        anchors.centerIn: parent
        text: qsTr("A minimal window")
    }
}
