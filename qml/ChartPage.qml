import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Due and completed tasks per day over a chosen range; a bar opens that day's list.
Item {
    id: chartPage

    property string expireFromText: taskService.statsExpireFrom()
    property string expireToText: taskService.statsExpireTo()
    property int chartMax: computeChartMax(taskService.dailyTotals)
    property string dialogDateKey: ""
    property var selectedChartTask: null

    readonly property bool hasSelectedTask: !!(selectedChartTask && selectedChartTask.id)

    function applyChartFilter() {
        taskService.loadStatistics(expireFromText, expireToText)
    }

    function clearChartFilter() {
        expireFromText = ""
        expireToText = ""
        taskService.loadStatistics()
    }

    function computeChartMax(values) {
        let max = 0
        const list = values || []
        for (let i = 0; i < list.length; ++i) {
            const v = list[i]
            let n = NaN
            if (typeof v === "number")
                n = v
            else if (typeof v === "string" && v.trim() !== "")
                n = Number(v)
            if (isFinite(n) && n > max)
                max = n
        }
        if (max <= 0)
            return 5
        return Math.ceil(max + Math.max(1, Math.ceil(max * 0.1)))
    }

    function openTaskDialogForBar(index) {
        const labels = taskService.dailyLabels
        if (index < 0 || index >= labels.length)
            return
        const key = String(labels[index])
        if (key.trim() === "")
            return
        dialogDateKey = key
        tasksDialog.dialogDateKey = key
        tasksDialog.dialogTasks = taskService.tasksForDate(key)
        tasksDialog.open()
    }

    function refreshOpenTasksDialog() {
        if (!tasksDialog.visible || dialogDateKey === "")
            return
        tasksDialog.dialogTasks = taskService.tasksForDate(dialogDateKey)
    }

    function openTaskActionDialog(task) {
        selectedChartTask = task
        taskActionDialog.open()
    }

    function openSelectedChartTask() {
        if (!hasSelectedTask)
            return
        forceOpenTask(selectedChartTask.id)
    }

    function toggleSelectedChartTaskDone() {
        if (!hasSelectedTask)
            return
        // The entry may predate an edit elsewhere; the stored flag decides.
        const task = taskService.taskById(selectedChartTask.id)
        if (task.taskId === undefined)
            return
        taskService.updateTaskDone(task.taskId, !task.active)
    }

    function deleteSelectedChartTask() {
        if (!hasSelectedTask)
            return
        taskService.deleteTask(selectedChartTask.id)
        selectedChartTask = null
    }

    function parseDateTimeString(text) {
        if (text === undefined || text === null)
            return null
        const s = String(text).trim()
        const m = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/.exec(s)
        if (!m)
            return null
        const y = parseInt(m[1], 10), mo = parseInt(m[2], 10) - 1, d = parseInt(m[3], 10)
        const h = parseInt(m[4], 10), mi = parseInt(m[5], 10)
        const dt = new Date(y, mo, d, h, mi, 0, 0)
        // No rolling over: 2026-02-30 or 25:00 name no minute.
        if (dt.getFullYear() !== y || dt.getMonth() !== mo || dt.getDate() !== d
                || dt.getHours() !== h || dt.getMinutes() !== mi)
            return null
        return dt
    }

    function openExpirePicker(openerField, mode) {
        expirePicker.opener = openerField
        expirePicker.mode = mode
        // Without a usable text a range starts at the beginning of today and ends
        // at its last minute.
        let start = parseDateTimeString(openerField ? openerField.text : null)
        if (!start) {
            start = new Date()
            if (mode === "to")
                start.setHours(23, 59, 0, 0)
            else
                start.setHours(0, 0, 0, 0)
        }
        expirePicker.openAt(start)
    }

    Component.onCompleted: {
        if (visible)
            applyChartFilter()
    }

    onVisibleChanged: {
        if (visible)
            applyChartFilter()
    }

    Connections {
        target: taskService
        function onTasksChanged() {
            chartPage.applyChartFilter()
            chartPage.refreshOpenTasksDialog()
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
                Accessible.name: placeholderText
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
                Accessible.name: placeholderText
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

        DailyChart {
            id: chart
            objectName: "dailyChart"
            Layout.fillWidth: true
            Layout.fillHeight: true
            labels: taskService.dailyLabels
            totals: taskService.dailyTotals
            completed: taskService.dailyCompleted
            maxValue: chartPage.chartMax
            onBarClicked: (index) => chartPage.openTaskDialogForBar(index)
        }
    }

    TasksDialog {
        id: tasksDialog
        objectName: "tasksDialog"
        onTaskOpenRequested: (task) => forceOpenTask(task.id)
        onTaskActionsRequested: (task) => chartPage.openTaskActionDialog(task)
    }

    Dialog {
        id: taskActionDialog
        objectName: "taskActionDialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 150
        title: ""

        contentItem: ColumnLayout {
            spacing: 8
            Button {
                objectName: "actionOpen"
                Layout.fillWidth: true
                text: qsTr("Open")
                enabled: chartPage.hasSelectedTask
                onClicked: {
                    taskActionDialog.close()
                    chartPage.openSelectedChartTask()
                }
            }
            Button {
                objectName: "actionToggle"
                Layout.fillWidth: true
                text: chartPage.selectedChartTask && chartPage.selectedChartTask.active
                      ? qsTr("Set Pending") : qsTr("Set Done")
                enabled: chartPage.hasSelectedTask
                onClicked: {
                    chartPage.toggleSelectedChartTaskDone()
                    taskActionDialog.close()
                }
            }
            Button {
                objectName: "actionDelete"
                Layout.fillWidth: true
                text: qsTr("Delete")
                enabled: chartPage.hasSelectedTask
                onClicked: {
                    taskActionDialog.close()
                    chartPage.deleteSelectedChartTask()
                }
            }
        }
    }

    DateTimePopup {
        id: expirePicker
        objectName: "expirePicker"

        property Item opener: null
        property string mode: "from"

        width: Math.min(chartPage.width - 24, 460)
        shortcutsEnabled: false

        onConfirmed: (dateTime) => {
            const text = format(dateTime)
            if (mode === "to")
                chartPage.expireToText = text
            else
                chartPage.expireFromText = text
            opener = null
        }
    }
}
