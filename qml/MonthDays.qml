import QtQuick
import QtQuick.Controls

// The day cells of MyDatePicker. The one document left unbound: the grid gives each cell
// a "pressed" context property, which Qt 6.4 refuses, with a warning per cell, on a cell
// made by a bound component. The cells reach the grid's id unqualified therefore.
MonthGrid {
    id: grid
    objectName: "monthGrid"
    // Qt gives the grid no role of its own; its days stand in the picker instead.
    Accessible.ignored: true

    // Local midnight of the marked day.
    property date selectedDate: new Date()

    signal dayTapped(date day)

    // qmllint disable unqualified
    delegate: Item {
        id: cell
        required property int day
        required property int month
        required property int year
        // Built from the parts so the cell names its local day in every time zone.
        readonly property date cellDate: new Date(year, month, day)
        readonly property bool selected: grid.selectedDate.getFullYear() === year && grid.selectedDate.getMonth() === month && grid.selectedDate.getDate() === day
        implicitWidth: 40
        implicitHeight: 34
        Accessible.role: Accessible.Button
        Accessible.name: DateText.formatDay(cellDate)
        Accessible.selected: selected
        Accessible.onPressAction: grid.dayTapped(cell.cellDate)

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "#2a6df4"
            opacity: 0.35
            visible: cell.selected
        }
        Label {
            anchors.centerIn: parent
            text: cell.day
            color: cell.month === grid.month ? Theme.text : Theme.otherMonthText
        }
        TapHandler {
            onTapped: grid.dayTapped(cell.cellDate)
        }
    }
    // qmllint enable unqualified
}
