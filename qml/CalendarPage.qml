pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TextUtil.js" as TextUtil

// One month of tasks on a Monday-first grid. Counts and entries come from the task
// service's day cache, which one range load per grid fills.
Page {
    id: calendarPage
    title: qsTr("Calendar")
    focus: true

    property int month: new Date().getMonth()
    property int year: new Date().getFullYear()
    property double selectedTime: Date.now()
    property date selectedDate: new Date(selectedTime)
    property string monthStartDate: ""
    property string monthEndDate: ""
    property int reloadToken: 0
    property bool loadingCalendarRange: false
    // The cache entry the action menu was opened for.
    property var selectedCalendarTask: null
    // Dates carry four-digit years: December 9999 is the last month.
    readonly property int lastYear: 9999
    readonly property list<string> monthNames: [qsTr("January"), qsTr("February"), qsTr("March"), qsTr("April"), qsTr("May"), qsTr("June"), qsTr("July"), qsTr("August"), qsTr("September"), qsTr("October"), qsTr("November"), qsTr("December")]

    function normalizeDate(d) {
        const n = new Date(d);
        n.setHours(0, 0, 0, 0);
        return n;
    }

    function formatDateKey(d) {
        return DateText.formatDay(d);
    }

    function daysInMonth(y, m) {
        return new Date(y, m + 1, 0).getDate();
    }

    function firstDayOffset(y, m) {
        // getDay() counts from Sunday; the grid starts on Monday.
        return (new Date(y, m, 1).getDay() + 6) % 7;
    }

    function rowsCount() {
        return Math.ceil((firstDayOffset(year, month) + daysInMonth(year, month)) / 7);
    }

    function cellDate(index) {
        // The Date constructor carries day numbers outside the month into its neighbours.
        return new Date(year, month, index - firstDayOffset(year, month) + 1);
    }

    function isCurrentMonthCell(index) {
        const day = index - firstDayOffset(year, month) + 1;
        return day >= 1 && day <= daysInMonth(year, month);
    }

    function displayDay(index) {
        return cellDate(index).getDate();
    }

    function selectDate(d) {
        const n = normalizeDate(d);
        selectedTime = n.getTime();
        selectedDate = n;
        // An invisible tab must not take the keyboard from the page on show.
        if (visible)
            forceActiveFocus();
    }

    function prevMonth() {
        if (month === 0) {
            month = 11;
            year = year - 1;
        } else {
            month = month - 1;
        }
        updateMonthRange();
    }

    function nextMonth() {
        if (year >= lastYear && month === 11)
            return;
        if (month === 11) {
            month = 0;
            year = year + 1;
        } else {
            month = month + 1;
        }
        updateMonthRange();
    }

    function shiftDay(delta) {
        // Calendar arithmetic rather than milliseconds, so that a daylight saving
        // change cannot land the selection on the evening before.
        const d = new Date(selectedDate.getFullYear(), selectedDate.getMonth(), selectedDate.getDate() + delta);
        if (d.getFullYear() > lastYear)
            return;
        selectDate(d);
        if (d.getMonth() !== month || d.getFullYear() !== year) {
            month = d.getMonth();
            year = d.getFullYear();
            updateMonthRange();
        }
    }

    function updateMonthRange() {
        monthStartDate = formatDateKey(cellDate(0));
        // The grid of December 9999 ends in a year that dates are never stored in.
        const end = cellDate(rowsCount() * 7 - 1);
        monthEndDate = formatDateKey(end.getFullYear() > lastYear ? new Date(lastYear, 11, 31) : end);
        reloadMonthTasks();
    }

    function reloadMonthTasks() {
        if (monthStartDate === "" || monthEndDate === "")
            return;
        loadingCalendarRange = true;
        taskService.loadTasksForRange(monthStartDate, monthEndDate);
        loadingCalendarRange = false;
    }

    function taskCount(d) {
        return taskService.taskCountForDate(formatDateKey(d));
    }

    function tasksForDate(d) {
        return taskService.tasksForDate(formatDateKey(d));
    }

    function getTaskLabel(task) {
        // Shared with the day list: the label carries task and customer names as typed.
        return TextUtil.taskLabelHtml(taskService.levelBand(task.level), task.label);
    }

    function openTasksDialog(d) {
        tasksDialog.showDay(formatDateKey(d));
    }

    function openTaskActionDialog(task) {
        selectedCalendarTask = task;
        taskActionDialog.openFor(task.id, !!task.active);
    }

    function openMonthDialog() {
        monthCombo.currentIndex = month;
        yearSpin.value = year;
        monthDialog.open();
    }

    function applyMonthDialog() {
        month = monthCombo.currentIndex;
        year = Math.max(yearSpin.from, Math.min(yearSpin.to, yearSpin.value));
        updateMonthRange();
        monthDialog.close();
        forceActiveFocus();
    }

    function openNewTaskOn(d) {
        const now = new Date();
        const at = new Date(d.getFullYear(), d.getMonth(), d.getDate(), now.getHours(), now.getMinutes());
        // forceOpenTask belongs to the home page hosting this one, reached by name.
        // qmllint disable unqualified
        forceOpenTask(0, DateText.format(at));
    // qmllint enable unqualified
    }

    Component.onCompleted: {
        selectDate(new Date());
        updateMonthRange();
    }

    onVisibleChanged: {
        if (visible)
            forceActiveFocus();
    }

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Left:
            shiftDay(-1);
            break;
        case Qt.Key_Right:
            shiftDay(1);
            break;
        case Qt.Key_Up:
            shiftDay(-7);
            break;
        case Qt.Key_Down:
            shiftDay(7);
            break;
        default:
            return;
        }
        event.accepted = true;
    }

    Connections {
        target: taskService
        function onTasksChanged() {
            // The range load announces itself with tasksChanged too.
            if (!calendarPage.loadingCalendarRange)
                calendarPage.reloadMonthTasks();
            tasksDialog.refresh();
            calendarPage.reloadToken = calendarPage.reloadToken + 1;
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 3
        spacing: 8

        RowLayout {
            Layout.fillWidth: true

            ToolButton {
                text: "◀"
                Accessible.name: qsTr("Previous month")
                onClicked: calendarPage.prevMonth()
            }
            Label {
                id: monthTitle
                objectName: "monthTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 16
                font.bold: true
                color: "white"
                text: calendarPage.monthNames[calendarPage.month] + " " + calendarPage.year
                // A label always reports itself as text; the button below speaks for it.
                Accessible.ignored: true
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    Accessible.role: Accessible.Button
                    Accessible.name: monthTitle.text
                    Accessible.description: qsTr("Choose month")
                    Accessible.onPressAction: calendarPage.openMonthDialog()
                    onClicked: calendarPage.openMonthDialog()
                }
            }
            ToolButton {
                text: "▶"
                Accessible.name: qsTr("Next month")
                onClicked: calendarPage.nextMonth()
            }
        }

        MessageLine {
            objectName: "messageLine"
            Layout.fillWidth: true
            text: taskService.lastError
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: [qsTr("Mon"), qsTr("Tue"), qsTr("Wed"), qsTr("Thu"), qsTr("Fri"), qsTr("Sat"), qsTr("Sun")]
                Label {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    horizontalAlignment: Text.AlignHCenter
                    color: "#d0d0d0"
                    text: modelData
                }
            }
        }

        // Cells placed by hand rather than by a GridLayout: a layout that gains
        // cells before its first pass leaves the new ones at size zero.
        Item {
            id: grid
            objectName: "calendarGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true

            readonly property int rows: calendarPage.rowsCount()
            readonly property real spacing: 4
            readonly property real cellWidth: Math.max(0, (width - 6 * spacing) / 7)
            readonly property real cellHeight: Math.max(0, (height - (rows - 1) * spacing) / rows)

            Repeater {
                id: cells
                objectName: "calendarCells"
                model: grid.rows * 7

                Rectangle {
                    id: cell
                    required property int index
                    readonly property date cellDay: calendarPage.cellDate(index)
                    readonly property string dateKey: calendarPage.formatDateKey(cellDay)
                    readonly property bool inMonth: calendarPage.isCurrentMonthCell(index)
                    readonly property bool selected: dateKey === calendarPage.formatDateKey(calendarPage.selectedDate)
                    readonly property int count: {
                        calendarPage.reloadToken;
                        return calendarPage.taskCount(cellDay);
                    }
                    readonly property var entries: {
                        calendarPage.reloadToken;
                        return calendarPage.tasksForDate(cellDay);
                    }
                    readonly property var chipEntries: entries.slice(0, 2)

                    objectName: "dayCell_" + dateKey
                    x: (index % 7) * (grid.cellWidth + grid.spacing)
                    y: Math.floor(index / 7) * (grid.cellHeight + grid.spacing)
                    width: grid.cellWidth
                    height: grid.cellHeight
                    radius: 8
                    color: inMonth ? "#111214" : "#000000"
                    border.width: 1
                    border.color: selected ? "#721675" : "#3a3a3a"
                    clip: true

                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("New task on %1").arg(dateKey)

                    MouseArea {
                        objectName: "cellArea"
                        anchors.fill: parent
                        onClicked: calendarPage.openNewTaskOn(cell.cellDay)
                    }

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 6

                        RowLayout {
                            spacing: 6
                            Label {
                                objectName: "dayNumber"
                                font.pixelSize: 14
                                color: cell.inMonth ? "white" : "#666666"
                                text: cell.cellDay.getDate()
                            }
                            Rectangle {
                                objectName: "countBadge"
                                visible: cell.count > 2
                                Layout.preferredHeight: 20
                                Layout.preferredWidth: badgeText.implicitWidth + 10
                                radius: 10
                                color: "#721675"
                                Accessible.role: Accessible.Button
                                Accessible.name: qsTr("Show all %1 tasks").arg(cell.count)
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    color: "white"
                                    font.pixelSize: 11
                                    font.bold: true
                                    text: cell.count
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: calendarPage.openTasksDialog(cell.cellDay)
                                }
                            }
                        }

                        Column {
                            Layout.fillWidth: true
                            spacing: 4
                            Repeater {
                                model: cell.chipEntries
                                Rectangle {
                                    id: chip
                                    required property var modelData
                                    objectName: "taskChip"
                                    width: parent ? parent.width : 0
                                    height: 22
                                    radius: 4
                                    color: "#2d3138"
                                    border.width: 1
                                    border.color: modelData.active ? "#721675" : "#424242"
                                    Accessible.role: Accessible.Button
                                    Accessible.name: chip.modelData.label
                                    Text {
                                        objectName: "chipText"
                                        anchors.fill: parent
                                        anchors.leftMargin: 6
                                        anchors.rightMargin: 6
                                        verticalAlignment: Text.AlignVCenter
                                        elide: Text.ElideRight
                                        // Styled text elides, full rich text would not.
                                        textFormat: Text.StyledText
                                        color: "white"
                                        font.pixelSize: 12
                                        text: calendarPage.getTaskLabel(chip.modelData)
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: mouse => {
                                            if (mouse.button === Qt.RightButton)
                                                calendarPage.openTaskActionDialog(chip.modelData);
                                            else
                                                forceOpenTask(chip.modelData.id);
                                        }
                                    }
                                }
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }
                }
            }
        }
    }

    TasksDialog {
        id: tasksDialog
        objectName: "tasksDialog"
        onTaskOpenRequested: task => forceOpenTask(task.id)
        onTaskActionsRequested: task => calendarPage.openTaskActionDialog(task)
    }

    Dialog {
        id: monthDialog
        objectName: "monthDialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        title: ""
        width: Math.min(calendarPage.width - 24, 360)
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: calendarPage.applyMonthDialog()
        onRejected: calendarPage.forceActiveFocus()

        // A child filling the content item rather than the content item itself: the
        // fields carry ids, which would keep the style's content item from being deferred.
        RowLayout {
            anchors.fill: parent
            implicitWidth: 300
            spacing: 12
            ComboBox {
                id: monthCombo
                objectName: "monthCombo"
                Layout.fillWidth: true
                model: calendarPage.monthNames
                Accessible.name: qsTr("Month")
            }
            SpinBox {
                id: yearSpin
                objectName: "yearSpin"
                from: 1900
                to: 2100
                editable: true
                // Years read without a group separator.
                textFromValue: value => String(value)
                valueFromText: text => {
                    const v = parseInt(text, 10);
                    return isNaN(v) ? yearSpin.value : v;
                }
                Accessible.name: qsTr("Year")
            }
        }
    }

    TaskActionMenu {
        id: taskActionDialog
        onOpenRequested: taskId => forceOpenTask(taskId)
        onDeleted: calendarPage.selectedCalendarTask = null
    }
}
