pragma ComponentBehavior: Bound
import QtQuick

// A sortable column header of a list page's table: a tap, Return or Space asks for a sort
// by its column; the host decides the order.
Rectangle {
    id: header

    required property int column
    property string text: ""
    property bool sorted: false
    property bool descending: false

    signal sortRequested

    // A sort makes the headers again and the keyboard falls back to the view: the new header
    // of the sorted column takes it on.
    function takeKeyboardBack() {
        const view = TableView.view;
        if (sorted && view && view.activeFocus && Window.activeFocusItem === view)
            forceActiveFocus(Qt.TabFocusReason);
    }

    implicitHeight: 40
    implicitWidth: 50
    color: sorted ? Theme.headerCellSorted : Theme.headerCell
    activeFocusOnTab: true

    Accessible.role: Accessible.ColumnHeader
    Accessible.name: text
    Accessible.description: sorted ? (descending ? qsTr("sorted descending") : qsTr("sorted ascending")) : ""
    Accessible.onPressAction: sortRequested()

    // The view makes its headers in no set order, and Tab would follow that order.
    function focusNeighbour(forward) {
        const view = TableView.view;
        const next = view ? view.itemAtCell(Qt.point(column + (forward ? 1 : -1), 0)) : null;
        if (next) {
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
            return;
        }
        let item = nextItemInFocusChain(forward);
        while (item && item !== header && item.parent === header.parent)
            item = item.nextItemInFocusChain(forward);
        if (item)
            item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
            header.sortRequested();
        else if (event.key === Qt.Key_Tab && event.modifiers === Qt.NoModifier)
            header.focusNeighbour(true);
        else if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && event.modifiers === Qt.ShiftModifier))
            header.focusNeighbour(false);
        else
            return;
        event.accepted = true;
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

    // Whichever comes last: the new header, or the keyboard falling back to the view.
    Component.onCompleted: takeKeyboardBack()
    TableView.onReused: takeKeyboardBack()
    Connections {
        target: header.Window.window
        function onActiveFocusItemChanged() {
            header.takeKeyboardBack();
        }
    }

    TapHandler {
        onTapped: header.sortRequested()
    }
}
