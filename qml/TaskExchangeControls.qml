pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import "KeyChord.js" as KeyChord

// "Export…" and "Import…" of the Tasks page: the file dialogs, the choice between all tasks
// and the list's current search and filters, the progress with Cancel, and the report.
// The work itself is taskExchange's.
RowLayout {
    id: controls

    // Dialogs centre on this item (the page).
    property Item dialogParent: parent
    readonly property bool dialogOpen: scopeDialog.visible || progressDialog.visible || reportDialog.visible
    property bool onlyMatching: false

    function startExport() {
        scopeDialog.open();
    }

    function startImport() {
        importDialog.open();
    }

    function exportTo(file) {
        if (taskExchange.exportTasks(file, controls.onlyMatching))
            progressDialog.open();
    }

    function importFrom(file) {
        if (taskExchange.importTasks(file))
            progressDialog.open();
    }

    Button {
        objectName: "exportButton"
        text: qsTr("Export…")
        Accessible.name: text
        enabled: !taskExchange.busy
        onClicked: controls.startExport()
    }

    Button {
        objectName: "importButton"
        text: qsTr("Import…")
        Accessible.name: text
        enabled: !taskExchange.busy
        onClicked: controls.startImport()
    }

    Connections {
        target: taskExchange
        function onFinished(succeeded) {
            progressDialog.close();
            reportDialog.open();
        }
    }

    Dialog {
        id: scopeDialog
        objectName: "exportScopeDialog"
        parent: controls.dialogParent
        anchors.centerIn: parent
        modal: true
        // Tab goes from the title bar through the content to the buttons.
        Component.onCompleted: KeyChord.readingOrder(scopeDialog)
        title: qsTr("Export tasks")
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: {
            controls.onlyMatching = matchingChoice.checked;
            exportDialog.selectedFile = taskExchange.defaultExportFile;
            exportDialog.open();
        }

        ColumnLayout {
            RadioButton {
                id: allChoice
                objectName: "exportAll"
                checked: true
                text: qsTr("All my tasks")
            }
            RadioButton {
                id: matchingChoice
                objectName: "exportMatching"
                text: qsTr("Only the tasks of the current search and filters")
            }
        }
    }

    FileDialog {
        id: exportDialog
        objectName: "exportFileDialog"
        title: qsTr("Export tasks to an iCalendar file")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "ics"
        nameFilters: [qsTr("iCalendar files (*.ics)"), qsTr("All files (*)")]
        onAccepted: controls.exportTo(selectedFile)
    }

    FileDialog {
        id: importDialog
        objectName: "importFileDialog"
        title: qsTr("Import tasks from an iCalendar file")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("iCalendar files (*.ics)"), qsTr("All files (*)")]
        onAccepted: controls.importFrom(selectedFile)
    }

    Dialog {
        id: progressDialog
        objectName: "exchangeProgressDialog"
        parent: controls.dialogParent
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: taskExchange.importing ? qsTr("Importing tasks…") : qsTr("Exporting tasks…")
        width: 360

        ColumnLayout {
            anchors.fill: parent
            ProgressBar {
                objectName: "exchangeProgress"
                Layout.fillWidth: true
                from: 0
                to: 1
                indeterminate: taskExchange.progress < 0
                value: Math.max(0, taskExchange.progress)
            }
            Button {
                objectName: "exchangeCancel"
                Layout.alignment: Qt.AlignRight
                text: qsTr("Cancel")
                Accessible.name: text
                onClicked: taskExchange.cancel()
            }
        }
    }

    Dialog {
        id: reportDialog
        objectName: "exchangeReportDialog"
        parent: controls.dialogParent
        anchors.centerIn: parent
        modal: true
        title: taskExchange.succeeded ? qsTr("Done") : qsTr("Not done")
        standardButtons: Dialog.Ok
        width: Math.min(560, controls.dialogParent ? controls.dialogParent.width - 40 : 560)

        Label {
            objectName: "exchangeReport"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: taskExchange.report
        }
    }
}
