pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TextUtil.js" as TextUtil
import "KeyChord.js" as KeyChord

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

    // Hidden, the grid shows nothing: its range is read when the page is shown.
    function reloadMonthTasks() {
        if (!visible || monthStartDate === "" || monthEndDate === "")
            return;
        taskService.loadTasksForRange(monthStartDate, monthEndDate);
    }

    function taskCount(d) {
        return taskService.taskCountForDate(formatDateKey(d));
    }

    function tasksForDate(d, limit) {
        return taskService.tasksForDate(formatDateKey(d), limit === undefined ? -1 : limit);
    }

    function getTaskLabel(task) {
        // Shared with the day list: the label carries task and customer names as typed.
        return TextUtil.taskLabelHtml(Theme.levelColor(taskService.levelBand(task.level)), task.label, !!task.active);
    }

    function goToday() {
        const today = new Date();
        selectDate(today);
        if (today.getMonth() !== month || today.getFullYear() !== year) {
            month = today.getMonth();
            year = today.getFullYear();
            updateMonthRange();
        }
    }

    // The due time offered for a new task on a day: the next full hour today (the day's last
    // minute once that is tomorrow), 09:00 on any other day.
    function proposedTime(d) {
        const now = new Date();
        const day = normalizeDate(d);
        if (day.getTime() !== normalizeDate(now).getTime())
            return new Date(day.getFullYear(), day.getMonth(), day.getDate(), 9, 0);
        const next = new Date(now.getFullYear(), now.getMonth(), now.getDate(), now.getHours() + 1, 0);
        if (next.getDate() !== now.getDate())
            return new Date(now.getFullYear(), now.getMonth(), now.getDate(), 23, 59);
        return next;
    }

    function openTasksDialog(d) {
        tasksDialog.showDay(formatDateKey(d));
    }

    function openTaskActionDialog(task, at) {
        selectedCalendarTask = task;
        taskActionDialog.openFor(task.id, !!task.active, at);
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
        const at = proposedTime(d);
        // forceOpenTask belongs to the home page hosting this one, reached by name.
        // qmllint disable unqualified
        forceOpenTask(0, DateText.format(at));
    // qmllint enable unqualified
    }

    Component.onCompleted: {
        selectDate(new Date());
        updateMonthRange();
    }

    // Back on show: what became overdue meanwhile looks it.
    onVisibleChanged: {
        if (visible) {
            forceActiveFocus();
            reloadMonthTasks();
        }
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_N && event.modifiers === Qt.ControlModifier) {
            openNewTaskOn(selectedDate);
            event.accepted = true;
            return;
        }
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
            openTasksDialog(selectedDate);
            break;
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
            calendarPage.reloadMonthTasks();
            tasksDialog.refresh();
        }
        function onRangeLoaded() {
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
                font.underline: titleArea.activeFocus
                MouseArea {
                    id: titleArea
                    objectName: "monthTitleButton"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: monthTitle.text
                    Accessible.description: qsTr("Choose month")
                    Accessible.onPressAction: calendarPage.openMonthDialog()
                    onClicked: calendarPage.openMonthDialog()
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                            calendarPage.openMonthDialog();
                            event.accepted = true;
                        }
                    }
                }
            }
            ToolButton {
                text: "▶"
                Accessible.name: qsTr("Next month")
                onClicked: calendarPage.nextMonth()
            }
            Button {
                objectName: "todayButton"
                text: qsTr("Today")
                Accessible.name: text
                // Tab reaches it, a click leaves the keyboard with the grid for its arrows.
                focusPolicy: Qt.TabFocus
                onClicked: calendarPage.goToday()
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
            // The grid is one stop of Tab; the page's arrows, Return and Ctrl+N act on its
            // selected day, which is what it tells a screen reader.
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Grouping
            Accessible.name: {
                calendarPage.reloadToken;
                const key = calendarPage.formatDateKey(calendarPage.selectedDate);
                return qsTr("%1, %n task(s)", "", calendarPage.taskCount(calendarPage.selectedDate)).arg(key);
            }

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
                    readonly property bool isToday: dateKey === calendarPage.formatDateKey(new Date())
                    readonly property int count: {
                        calendarPage.reloadToken;
                        return calendarPage.taskCount(cellDay);
                    }
                    // As many chips as the cell has room for below its day number.
                    readonly property int chipSlots: Math.max(0, Math.floor((height - 2 * 8 - dayRow.height - 6 + 4) / (22 + 4)))
                    readonly property int chipCount: Math.min(count, chipSlots)
                    // Only the chips shown: a busy day's whole list would be converted for two.
                    readonly property var chipEntries: {
                        calendarPage.reloadToken;
                        return chipCount > 0 ? calendarPage.tasksForDate(cellDay, chipCount) : [];
                    }

                    objectName: "dayCell_" + dateKey
                    x: (index % 7) * (grid.cellWidth + grid.spacing)
                    y: Math.floor(index / 7) * (grid.cellHeight + grid.spacing)
                    width: grid.cellWidth
                    height: grid.cellHeight
                    radius: 8
                    color: selected ? Theme.daySelected : (inMonth ? Theme.dayInMonth : Theme.dayOutOfMonth)
                    border.width: selected ? 3 : 1
                    border.color: selected ? Theme.daySelectedBorder : Theme.dayBorder
                    clip: true

                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("New task on %1").arg(dateKey)
                    Accessible.description: qsTr("%n task(s)", "", count)
                    Accessible.onPressAction: {
                        calendarPage.selectDate(cell.cellDay);
                        calendarPage.openNewTaskOn(cell.cellDay);
                    }

                    MouseArea {
                        objectName: "cellArea"
                        anchors.fill: parent
                        onClicked: {
                            calendarPage.selectDate(cell.cellDay);
                            calendarPage.openNewTaskOn(cell.cellDay);
                        }
                    }

                    Column {
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 6

                        Row {
                            id: dayRow
                            spacing: 6
                            Rectangle {
                                objectName: "dayNumberBackground"
                                width: Math.max(dayNumber.implicitWidth + 8, height)
                                height: dayNumber.implicitHeight + 2
                                radius: height / 2
                                // Today's number stands in a filled circle.
                                color: cell.isToday ? Theme.today : "transparent"
                                Label {
                                    id: dayNumber
                                    objectName: "dayNumber"
                                    anchors.centerIn: parent
                                    font.pixelSize: 14
                                    font.bold: cell.isToday || cell.selected
                                    color: cell.inMonth || cell.isToday ? Theme.text : Theme.otherMonthText
                                    text: cell.cellDay.getDate()
                                }
                            }
                            Label {
                                id: moreLink
                                objectName: "moreLink"
                                visible: cell.count > cell.chipCount
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("+%1 more").arg(cell.count - cell.chipCount)
                                color: "#d9b3ff"
                                font.pixelSize: 12
                                font.underline: moreArea.containsMouse
                                Accessible.role: Accessible.Button
                                Accessible.name: qsTr("Show all %n task(s)", "", cell.count)
                                Accessible.onPressAction: calendarPage.openTasksDialog(cell.cellDay)
                                MouseArea {
                                    id: moreArea
                                    anchors.fill: parent
                                    anchors.margins: -4
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: calendarPage.openTasksDialog(cell.cellDay)
                                }
                            }
                        }

                        Column {
                            objectName: "chipColumn"
                            width: parent.width
                            spacing: 4

                            Repeater {
                                model: cell.chipEntries
                                Rectangle {
                                    id: chip
                                    required property var modelData
                                    readonly property bool done: !!modelData.active
                                    readonly property bool overdue: !done && !!modelData.overdue
                                    objectName: "taskChip"
                                    width: parent ? parent.width : 0
                                    height: 22
                                    radius: 4
                                    color: Theme.chip
                                    border.width: 1
                                    border.color: overdue ? Theme.chipOverdueBorder : (done ? Theme.chipDoneBorder : Theme.chipPendingBorder)
                                    Accessible.role: Accessible.Button
                                    Accessible.name: chip.modelData.label
                                    Accessible.description: TextUtil.taskStateText(chip.done, chip.overdue)
                                    Accessible.onPressAction: forceOpenTask(chip.modelData.id)
                                    Text {
                                        objectName: "chipText"
                                        anchors.fill: parent
                                        anchors.leftMargin: 6
                                        anchors.rightMargin: 6
                                        horizontalAlignment: TextUtil.startAlignment()
                                        verticalAlignment: Text.AlignVCenter
                                        elide: Text.ElideRight
                                        // Styled text elides, full rich text would not.
                                        textFormat: Text.StyledText
                                        color: Theme.taskTextColor(chip.done, chip.overdue)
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
                    }
                }
            }
        }
    }

    TasksDialog {
        id: tasksDialog
        objectName: "tasksDialog"
        onTaskOpenRequested: task => forceOpenTask(task.id)
        onTaskActionsRequested: (task, at) => calendarPage.openTaskActionDialog(task, at)
        // Back to the grid, where Return opened the list.
        onClosed: {
            if (calendarPage.visible)
                calendarPage.forceActiveFocus();
        }
    }

    Dialog {
        id: monthDialog
        objectName: "monthDialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        title: ""
        width: Math.min(calendarPage.width - 24, 360)
        standardButtons: Dialog.Ok | Dialog.Cancel
        // Tab goes from the title bar through the content to the buttons.
        Component.onCompleted: KeyChord.readingOrder(monthDialog)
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
