pragma ComponentBehavior: Bound
import QtQuick

// A sortable column header of a list page's table: a tap, Return or Space asks for a sort
// by its column; the host decides the order.
Rectangle {
    id: header

    property string text: ""
    property bool sorted: false
    property bool descending: false

    signal sortRequested

    implicitHeight: 40
    implicitWidth: 50
    color: sorted ? "#666" : "#444"
    border.width: activeFocus ? 2 : 0
    border.color: "white"
    activeFocusOnTab: true

    Accessible.role: Accessible.ColumnHeader
    Accessible.name: text
    Accessible.description: sorted ? (descending ? qsTr("sorted descending") : qsTr("sorted ascending")) : ""
    Accessible.onPressAction: sortRequested()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            header.sortRequested();
            event.accepted = true;
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 5
        Text {
            objectName: "headerText"
            color: "white"
            textFormat: Text.PlainText
            text: header.text
        }
        Text {
            objectName: "sortArrow"
            color: "white"
            visible: header.sorted
            text: header.descending ? "▼" : "▲"
        }
    }

    TapHandler {
        onTapped: header.sortRequested()
    }
}
