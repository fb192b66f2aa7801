pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvaneQml

// Keyboard-driven month calendar for picking one day. The arrow keys move the
// selection by a day or a week and the grid follows into other months.
ColumnLayout {
    id: datePicker
    objectName: "datePicker"
    focus: true
    // The arrows act on the picker as a whole: Tab comes back to it from its buttons and fields.
    activeFocusOnTab: true
    spacing: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: DateText.formatDay(selectedDate)
    Accessible.description: qsTr("Arrow keys change the day")

    property alias month: grid.month
    property alias year: grid.year
    // Given to the grid and the weekday row (QLocale is not declared to the QML tooling
    // of Qt 6.4, so an alias or a direct assignment would not type-check).
    property var locale: Qt.locale()
    // The weekday row and the grid start on Monday, like the calendar page, in every language.
    readonly property var weekLocale: Qt.locale(WeekLocale.mondayFirst(datePicker.locale.name))
    // Local midnight of the selected day, in milliseconds since the epoch.
    property double selectedTime: new Date().getTime()
    property date selectedDate: new Date(selectedTime)

    signal dateSelected(date d)

    function selectDate(d) {
        // A script Date and a date value from C++ both convert through their time value.
        const day = new Date(d.valueOf());
        day.setHours(0, 0, 0, 0);
        selectedTime = day.getTime();
        selectedDate = new Date(selectedTime);
        grid.year = day.getFullYear();
        grid.month = day.getMonth();
        datePicker.forceActiveFocus();
        dateSelected(selectedDate);
    }

    function prevMonth() {
        if (grid.month === 0) {
            grid.year = grid.year - 1;
            grid.month = 11;
        } else {
            grid.month = grid.month - 1;
        }
    }

    function nextMonth() {
        if (grid.month === 11) {
            grid.year = grid.year + 1;
            grid.month = 0;
        } else {
            grid.month = grid.month + 1;
        }
    }

    function shiftDay(delta) {
        const d = new Date(selectedDate.valueOf());
        d.setDate(d.getDate() + delta);
        selectDate(d);
    }

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Left:
            datePicker.shiftDay(-1);
            break;
        case Qt.Key_Right:
            datePicker.shiftDay(1);
            break;
        case Qt.Key_Up:
            datePicker.shiftDay(-7);
            break;
        case Qt.Key_Down:
            datePicker.shiftDay(7);
            break;
        default:
            return;
        }
        event.accepted = true;
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        ToolButton {
            objectName: "prevMonthButton"
            text: "◀"
            // Tab reaches it, a click leaves the keyboard on the days.
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("Previous month")
            onClicked: datePicker.prevMonth()
        }
        Label {
            objectName: "monthLabel"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 14
            text: new Date(grid.year, grid.month, 1).toLocaleDateString(datePicker.locale, "MMMM yyyy")
        }
        ToolButton {
            objectName: "nextMonthButton"
            text: "▶"
            // Tab reaches it, a click leaves the keyboard on the days.
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("Next month")
            onClicked: datePicker.nextMonth()
        }
    }

    DayOfWeekRow {
        id: dayRow
        objectName: "dayOfWeekRow"
        Layout.fillWidth: true
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("Days of the week")
        delegate: Label {
            required property int day
            required property string shortName
            text: shortName
            color: "white"
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Binding {
        target: dayRow
        property: "locale"
        value: datePicker.weekLocale
    }
    Binding {
        target: grid
        property: "locale"
        value: datePicker.weekLocale
    }

    MonthDays {
        id: grid
        Layout.fillWidth: true
        selectedDate: datePicker.selectedDate
        onDayTapped: day => datePicker.selectDate(day)
    }
}
