pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "KeyChord.js" as KeyChord

// Due and completed tasks per day over a chosen range; a bar opens that day's list.
Item {
    id: chartPage

    property string expireFromText: taskService.statsExpireFrom()
    property string expireToText: taskService.statsExpireTo()
    property int chartMax: computeChartMax(taskService.dailyTotals)
    property alias dialogDateKey: tasksDialog.dialogDateKey
    // The day-list entry the action menu was opened for.
    property var selectedChartTask: null

    function applyChartFilter() {
        taskService.loadStatistics(expireFromText, expireToText);
    }

    function clearChartFilter() {
        expireFromText = "";
        expireToText = "";
        taskService.loadStatistics();
    }

    function computeChartMax(values) {
        let max = 0;
        const list = values || [];
        for (let i = 0; i < list.length; ++i) {
            const v = list[i];
            let n = NaN;
            if (typeof v === "number")
                n = v;
            else if (typeof v === "string" && v.trim() !== "")
                n = Number(v);
            if (isFinite(n) && n > max)
                max = n;
        }
        if (max <= 0)
            return 5;
        return Math.ceil(max + Math.max(1, Math.ceil(max * 0.1)));
    }

    function openTaskDialogForBar(index) {
        const labels = taskService.dailyLabels;
        if (index < 0 || index >= labels.length)
            return;
        const key = String(labels[index]);
        if (key.trim() === "")
            return;
        tasksDialog.showDay(key);
    }

    function openTaskActionDialog(task, at) {
        selectedChartTask = task;
        taskActionDialog.openFor(task.id, !!task.active, at);
    }

    function openExpirePicker(openerField, mode) {
        expirePicker.opener = openerField;
        expirePicker.mode = mode;
        // Without a usable text a range starts at the beginning of today and ends
        // at its last minute.
        let start = openerField ? DateText.parse(openerField.text) : null;
        if (!start) {
            start = new Date();
            if (mode === "to")
                start.setHours(23, 59, 0, 0);
            else
                start.setHours(0, 0, 0, 0);
        }
        expirePicker.openAt(start);
    }

    Component.onCompleted: {
        if (visible)
            applyChartFilter();
    }

    onVisibleChanged: {
        if (visible)
            applyChartFilter();
    }

    // Hidden, the page has nothing to draw: it reads the figures again when it shows.
    Connections {
        target: taskService
        enabled: chartPage.visible
        function onTasksChanged() {
            chartPage.applyChartFilter();
            tasksDialog.refresh();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#000000"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            TextField {
                id: expireFieldFrom
                objectName: "expireFieldFrom"
                readOnly: true
                Layout.preferredWidth: 170
                text: chartPage.expireFromText
                placeholderText: qsTr("Expire from")
                placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                Accessible.name: placeholderText
                Keys.onPressed: event => {
                    if (KeyChord.opensPicker(event)) {
                        chartPage.openExpirePicker(expireFieldFrom, "from");
                        event.accepted = true;
                    }
                }
                TapHandler {
                    onTapped: chartPage.openExpirePicker(expireFieldFrom, "from")
                }
            }
            TextField {
                id: expireFieldTo
                objectName: "expireFieldTo"
                readOnly: true
                Layout.preferredWidth: 170
                text: chartPage.expireToText
                placeholderText: qsTr("Expire to")
                placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                Accessible.name: placeholderText
                Keys.onPressed: event => {
                    if (KeyChord.opensPicker(event)) {
                        chartPage.openExpirePicker(expireFieldTo, "to");
                        event.accepted = true;
                    }
                }
                TapHandler {
                    onTapped: chartPage.openExpirePicker(expireFieldTo, "to")
                }
            }
            Button {
                objectName: "filterButton"
                text: qsTr("Filter")
                onClicked: chartPage.applyChartFilter()
            }
            Button {
                objectName: "clearButton"
                text: qsTr("Clear")
                onClicked: chartPage.clearChartFilter()
            }
            Item {
                Layout.fillWidth: true
            }
        }

        MessageLine {
            objectName: "messageLine"
            Layout.fillWidth: true
            text: taskService.lastError
        }

        DailyChart {
            id: chart
            objectName: "dailyChart"
            Layout.fillWidth: true
            Layout.fillHeight: true
            labels: taskService.dailyLabels
            totals: taskService.dailyTotals
            completed: taskService.dailyCompleted
            maxValue: chartPage.chartMax
            onBarClicked: index => chartPage.openTaskDialogForBar(index)
        }
    }

    TasksDialog {
        id: tasksDialog
        objectName: "tasksDialog"
        onTaskOpenRequested: task => forceOpenTask(task.id)
        onTaskActionsRequested: (task, at) => chartPage.openTaskActionDialog(task, at)
    }

    TaskActionMenu {
        id: taskActionDialog
        onOpenRequested: taskId => forceOpenTask(taskId)
        onDeleted: chartPage.selectedChartTask = null
    }

    DateTimePopup {
        id: expirePicker
        objectName: "expirePicker"

        property Item opener: null
        property string mode: "from"

        width: Math.min(chartPage.width - 24, 460)
        shortcutsEnabled: false

        onConfirmed: dateTime => {
            const text = DateText.format(dateTime);
            if (mode === "to")
                chartPage.expireToText = text;
            else
                chartPage.expireFromText = text;
            opener = null;
        }
    }
}
