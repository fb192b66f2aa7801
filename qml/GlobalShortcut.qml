pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// Keyboard commands of a list page: Up/Down row, Left/Right page, Home/End
// first/last page, Ctrl+F search, Ctrl+N new, Ctrl+E edit, Delete delete.
// In the search field Up does nothing and Down moves the keyboard into the table.
// Everything is off while `condition` is false or the page holding it is not on
// show, so that the pages of one stacked layout do not fight over the keys.
// Ctrl+N, Ctrl+E and Delete call the host's openNewTask(), editSelectedTask()
// and deleteSelectedTask(): the host is `host` when set, otherwise the nearest
// ancestor that defines the function.
Item {
    id: shortcuts
    visible: false

    property bool condition: true
    // Taken by what they offer (the list service's paging, the model's rowCountQml(), the
    // view's positionViewAtRow()): the services and models are no QML types.
    property var tService: null
    property var tModel: null
    property var tableView: null
    property TextField searchField: null
    property int currentRow: -1
    property Item host: null
    // The cell of a row that takes the keyboard for it.
    property int focusColumn: 1
    // Whether the keyboard is on a cell of the table, where the selected row takes it along.
    readonly property bool tableFocused: {
        const item = Window.activeFocusItem;
        return tableView !== null && item !== null && item.parent === tableView.contentItem;
    }
    readonly property bool searching: searchField !== null && searchField.activeFocus
    readonly property bool parentVisible: !parent || parent.visible
    readonly property bool active: condition && parentVisible

    signal selectedRowRequested(int row)

    function moveSelection(step) {
        const total = tModel ? tModel.rowCountQml() : 0;
        if (total <= 0)
            return;
        let target;
        if (currentRow < 0)
            target = step > 0 ? 0 : total - 1;
        else
            target = Math.max(0, Math.min(total - 1, currentRow + step));
        if (target === currentRow)
            return;
        selectedRowRequested(target);
        scrollToRow(target);
    }

    // The keyboard goes to the selected row, selecting the first when none is.
    function focusTable() {
        const total = tModel ? tModel.rowCountQml() : 0;
        if (total <= 0 || !tableView)
            return;
        const row = currentRow >= 0 ? currentRow : 0;
        if (currentRow < 0)
            selectedRowRequested(row);
        scrollToRow(row);
        const view = tableView;
        const column = focusColumn;
        Qt.callLater(() => {
                const item = view.itemAtCell(Qt.point(column, row));
                if (item)
                    item.forceActiveFocus(Qt.TabFocusReason);
            });
    }

    function scrollToRow(row) {
        if (!tableView || row < 0)
            return;
        const view = tableView;
        // The host's selection (and with it the view's content) settles first.
        Qt.callLater(() => view.positionViewAtRow(row, TableView.Visible));
    }

    function callHost(name) {
        let target = host;
        if (!target) {
            for (let p = parent; p; p = p.parent) {
                if (typeof p[name] === "function") {
                    target = p;
                    break;
                }
            }
        }
        if (target && typeof target[name] === "function")
            target[name]();
    }

    Shortcut {
        sequence: "Down"
        enabled: shortcuts.active
        onActivated: shortcuts.searching ? shortcuts.focusTable() : shortcuts.moveSelection(1)
    }
    Shortcut {
        sequence: "Up"
        enabled: shortcuts.active
        onActivated: {
            if (!shortcuts.searching)
                shortcuts.moveSelection(-1);
        }
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: shortcuts.active
        onActivated: {
            if (!shortcuts.searchField)
                return;
            shortcuts.searchField.forceActiveFocus();
            shortcuts.searchField.selectAll();
        }
    }
    Shortcut {
        sequence: "Right"
        enabled: shortcuts.active && shortcuts.tService !== null && shortcuts.tService.currentPage < shortcuts.tService.totalPages
        onActivated: shortcuts.tService.loadPage(shortcuts.tService.currentPage + 1)
    }
    Shortcut {
        sequence: "Left"
        enabled: shortcuts.active && shortcuts.tService !== null && shortcuts.tService.currentPage > 1
        onActivated: shortcuts.tService.loadPage(shortcuts.tService.currentPage - 1)
    }
    Shortcut {
        sequence: "Home"
        enabled: shortcuts.active && shortcuts.tService !== null
        onActivated: shortcuts.tService.loadPage(1)
    }
    Shortcut {
        sequence: "End"
        enabled: shortcuts.active && shortcuts.tService !== null
        onActivated: shortcuts.tService.loadPage(shortcuts.tService.totalPages)
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: shortcuts.active
        onActivated: shortcuts.callHost("openNewTask")
    }
    Shortcut {
        sequence: "Ctrl+E"
        enabled: shortcuts.active
        onActivated: shortcuts.callHost("editSelectedTask")
    }
    Shortcut {
        sequence: "Delete"
        enabled: shortcuts.active
        onActivated: shortcuts.callHost("deleteSelectedTask")
    }
}
