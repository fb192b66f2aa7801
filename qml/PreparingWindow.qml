import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts

// Shown while a file made by an earlier version is brought up to this one (an index build, a
// fill of keys) before the sign-in page; closing it gives up, and the next start begins again.
ApplicationWindow {
    id: window
    objectName: "preparingWindow"
    visible: true
    width: 420
    height: 120
    // Not "Dayledger": that names the main window, which follows.
    title: preparation.label
    Universal.theme: Universal.Dark
    Universal.accent: Universal.Violet
    onClosing: preparation.cancel()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            objectName: "preparingLabel"
            text: preparation.label
            Layout.fillWidth: true
        }
        ProgressBar {
            objectName: "preparingProgress"
            Layout.fillWidth: true
            indeterminate: preparation.progress < 0
            value: Math.max(0, preparation.progress)
            Accessible.name: preparation.label
        }
    }
}
