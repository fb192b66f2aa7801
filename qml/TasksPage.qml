pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TextUtil.js" as TextUtil
import "KeyChord.js" as KeyChord

// One page of the user's tasks with search, filters, sorting and paging; hosts
// the application's one task dialog. All data lives in taskService/taskModel.
Page {
    id: tasksPage
    // What a screen reader names the page by.
    title: qsTr("Tasks")

    required property StackView stackView
    // The selection is a task, not a row number: paging, sorting, searching and reloads keep it
    // on that task while it is listed, and drop it when it is not.
    property int selectedTaskId: -1
    // Counts the model's reloads and reorders, which a binding cannot watch itself.
    property int modelRevision: 0
    readonly property int selectedRow: {
        void modelRevision;
        return selectedTaskId > 0 ? taskModel.rowForId(selectedTaskId) : -1;
    }
    readonly property bool selectedTaskActive: {
        void modelRevision;
        return selectedRow >= 0 && taskModel.activeAt(selectedRow);
    }
    property int focusTaskId: -1

    readonly property bool overlayOpen: taskDialog.visible || expirePicker.visible || taskActionDialog.visible || exchange.dialogOpen
    readonly property list<int> pageSizes: [10, 25, 50, 100]
    // The filter box lists All, Done, Pending, then the level bands low to high.
    readonly property int firstBandIndex: 3
    // The page's one task form, for the home page to ask whether it holds typed input.
    readonly property alias taskForm: taskDialog

    background: Item {
    }

    // --- functions other documents call ---------------------------------
    function openTask(taskId, showCustomerButton) {
        taskDialog.openForEdit(taskId, showCustomerButton === undefined ? true : showCustomerButton);
    }

    function openNewTask(expireDateTime) {
        taskDialog.openForCreate(expireDateTime === undefined ? null : expireDateTime);
    }

    function isTaskDialogOpen() {
        return taskDialog.visible;
    }

    function editSelectedTask() {
        if (selectedRow < 0)
            return;
        taskDialog.openForEdit(taskModel.taskIdAt(selectedRow));
    }

    function deleteSelectedTask() {
        if (selectedRow < 0)
            return;
        var id = taskModel.taskIdAt(selectedRow);
        if (id > 0)
            taskService.deleteTask(id);
        selectTaskRow(-1);
    }

    // --- internal -------------------------------------------------------
    function selectTaskRow(row) {
        selectedTaskId = row >= 0 ? taskModel.taskIdAt(row) : -1;
    }

    function openTaskActionMenu(at) {
        if (selectedRow >= 0)
            taskActionDialog.openFor(taskModel.taskIdAt(selectedRow), selectedTaskActive, at);
    }

    function toggleSelectedDone() {
        if (selectedRow >= 0)
            taskService.toggleDone(taskModel.taskIdAt(selectedRow));
    }

    function filterIndex() {
        if (taskService.filterActive === 1)
            return 1;
        if (taskService.filterActive === 0)
            return 2;
        for (let band = 0; band < 3; ++band) {
            if (taskService.filterLevel === taskService.levelFilterValue(band))
                return firstBandIndex + band;
        }
        return 0;
    }

    // Each filter that changes reloads the list: one band to another changes only the band.
    function applyFilterIndex(index) {
        taskService.filterActive = index === 1 ? 1 : (index === 2 ? 0 : -1);
        taskService.filterLevel = index >= firstBandIndex ? taskService.levelFilterValue(index - firstBandIndex) : -1;
    }

    function pageSizeIndex() {
        var i = pageSizes.indexOf(taskService.pageSize);
        return i < 0 ? 1 : i;
    }

    function clear_filters() {
        searchName.text = "";
        activeFilter.currentIndex = 0;
        taskService.filterName = "";
        taskService.filterActive = -1;
        taskService.filterLevel = -1;
        expireFieldFrom.text = "";
        expireFieldTo.text = "";
        taskService.filterExpireFrom = "";
        taskService.filterExpireTo = "";
        activeFilter.currentIndex = Qt.binding(filterIndex);
        followServiceFilters();
    }

    // Writing a field's text replaces its binding; put the bindings back so the
    // fields keep showing the service's filters.
    function followServiceFilters() {
        searchName.text = Qt.binding(function () {
                return searchName.appliedText;
            });
        expireFieldFrom.text = Qt.binding(function () {
                return taskService.filterExpireFrom;
            });
        expireFieldTo.text = Qt.binding(function () {
                return taskService.filterExpireTo;
            });
    }

    function headerClicked(column) {
        var order;
        if (column === taskService.sortColumn)
            order = taskService.sortOrder === Qt.DescendingOrder ? Qt.AscendingOrder : Qt.DescendingOrder;
        else
            order = Qt.AscendingOrder;
        taskService.sort(column, order);
    }

    function openExpirePicker(openerField) {
        expirePicker.opener = openerField;
        var start = openerField ? parseDateTimeString(openerField.text.trim()) : null;
        expirePicker.openAt(start ? start : new Date());
    }

    // The form of the expiry filter fields.
    function parseDateTimeString(text) {
        return DateText.parse(text);
    }

    Component.onCompleted: {
        taskService.loadPage(1);
        if (focusTaskId > 0)
            focusTimer.start();
    }

    // Hidden, the list is not read again for every change elsewhere, but once shown.
    Binding {
        target: taskService
        property: "listShown"
        value: tasksPage.visible
    }

    Connections {
        target: taskModel
        function onModelReset() {
            tasksPage.modelRevision++;
            if (tasksPage.selectedRow < 0)
                tasksPage.selectedTaskId = -1;
        }
        function onLayoutChanged() {
            tasksPage.modelRevision++;
        }
    }

    Timer {
        id: focusTimer
        interval: 200
        repeat: false
        onTriggered: tasksPage.openTask(tasksPage.focusTaskId)
    }

    Item {
        anchors.fill: parent
        anchors.margins: 12

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            // Toolbar: its last buttons wrap onto a second line in a narrow window rather
            // than leave it.
            Flow {
                id: toolbar
                objectName: "toolbar"
                Layout.fillWidth: true
                spacing: 6

                SearchField {
                    id: searchName
                    objectName: "searchName"
                    // Gives way first when the toolbar is short of room.
                    width: {
                        let others = 0;
                        for (let i = 0; i < toolbar.children.length; ++i) {
                            const item = toolbar.children[i];
                            if (item !== searchName && item.visible)
                                others += item.width + toolbar.spacing;
                        }
                        return Math.max(160, Math.min(400, toolbar.width - others));
                    }
                    placeholderText: qsTr("Search by task id/name or customer name...")
                    placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                    Accessible.name: placeholderText
                    appliedText: taskService.filterName
                    onSearchRequested: text => taskService.filterName = text
                }

                ComboBox {
                    id: activeFilter
                    objectName: "activeFilter"
                    model: [qsTr("All"), qsTr("Done"), qsTr("Pending"), qsTr("Low"), qsTr("Medium"), qsTr("High")]
                    currentIndex: tasksPage.filterIndex()
                    Accessible.name: qsTr("Filter")
                    onActivated: function (index) {
                        tasksPage.applyFilterIndex(index);
                        currentIndex = Qt.binding(tasksPage.filterIndex);
                    }
                }

                TextField {
                    id: expireFieldFrom
                    objectName: "expireFieldFrom"
                    width: 140
                    readOnly: true
                    placeholderText: qsTr("Expire from")
                    placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                    Accessible.name: placeholderText
                    text: taskService.filterExpireFrom
                    onTextChanged: taskService.filterExpireFrom = text
                    Keys.onPressed: event => {
                        if (KeyChord.opensPicker(event)) {
                            tasksPage.openExpirePicker(expireFieldFrom);
                            event.accepted = true;
                        }
                    }
                    TapHandler {
                        onTapped: tasksPage.openExpirePicker(expireFieldFrom)
                    }
                }

                TextField {
                    id: expireFieldTo
                    objectName: "expireFieldTo"
                    width: 140
                    readOnly: true
                    placeholderText: qsTr("Expire to")
                    placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                    Accessible.name: placeholderText
                    text: taskService.filterExpireTo
                    onTextChanged: taskService.filterExpireTo = text
                    Keys.onPressed: event => {
                        if (KeyChord.opensPicker(event)) {
                            tasksPage.openExpirePicker(expireFieldTo);
                            event.accepted = true;
                        }
                    }
                    TapHandler {
                        onTapped: tasksPage.openExpirePicker(expireFieldTo)
                    }
                }

                Button {
                    objectName: "clearButton"
                    text: qsTr("Clear")
                    Accessible.name: text
                    onClicked: tasksPage.clear_filters()
                }

                Label {
                    text: "   "
                }

                Button {
                    objectName: "newButton"
                    text: qsTr("New")
                    Accessible.name: text
                    onClicked: tasksPage.openNewTask()
                }
                Button {
                    objectName: "editButton"
                    text: qsTr("Edit")
                    Accessible.name: text
                    enabled: tasksPage.selectedRow >= 0
                    onClicked: tasksPage.editSelectedTask()
                }
                Button {
                    objectName: "deleteSelectedButton"
                    text: qsTr("Delete")
                    Accessible.name: text
                    enabled: tasksPage.selectedRow >= 0
                    onClicked: tasksPage.deleteSelectedTask()
                }
                Button {
                    objectName: "deleteDoneButton"
                    text: qsTr("Delete done")
                    Accessible.name: text
                    enabled: !taskService.working
                    onClicked: confirmDeleteInactive.open()
                }
                ProgressBar {
                    objectName: "workProgress"
                    visible: taskService.working
                    indeterminate: true
                    Accessible.name: taskService.workLabel
                }
                Label {
                    objectName: "workLabel"
                    visible: taskService.working
                    text: taskService.workLabel
                }

                TaskExchangeControls {
                    id: exchange
                    dialogParent: tasksPage
                }
            }

            MessageLine {
                objectName: "messageLine"
                Layout.fillWidth: true
                text: taskService.lastError
            }

            // Table
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                HorizontalHeaderView {
                    id: headerView
                    objectName: "headerView"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    syncView: table
                    model: taskModel
                    clip: true

                    delegate: SortHeader {
                        id: headerCell
                        required property var model
                        objectName: "header" + column
                        text: model.display !== undefined ? model.display : ""
                        sorted: column === taskService.sortColumn
                        descending: taskService.sortOrder === Qt.DescendingOrder
                        onSortRequested: tasksPage.headerClicked(headerCell.column)
                    }
                }

                TableView {
                    id: table
                    objectName: "table"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: taskModel
                    columnSpacing: 1
                    rowSpacing: 1
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                    }
                    ScrollBar.horizontal: ScrollBar {
                    }

                    columnWidthProvider: function (column) {
                        switch (column) {
                        case 0:
                            return 50;
                        case 2:
                            return 60;
                        case 3:
                            return 60;
                        case 4:
                            return 240;
                        case 5:
                            return 140;
                        default:
                            return Math.max(250, table.width - 560);
                        }
                    }
                    rowHeightProvider: function (row) {
                        return 36;
                    }
                    onWidthChanged: forceLayout()

                    delegate: Rectangle {
                        id: cell
                        required property int row
                        required property int column
                        required property var display
                        required property int levelBand
                        required property bool done
                        required property bool overdue
                        readonly property color textColor: Theme.taskTextColor(done, overdue)
                        readonly property color baseColor: row % 2 === 0 ? Theme.rowEven : Theme.rowOdd
                        readonly property bool selected: row === tasksPage.selectedRow
                        // The table's one stop of Tab: the selected row's name, else the first.
                        readonly property bool tabStop: column === 1 && row === Math.max(0, tasksPage.selectedRow)
                        implicitHeight: 36
                        color: selected ? Theme.rowSelected : baseColor
                        border.color: Theme.cellBorder
                        // Until the keyboard has gone on to the newly selected row.
                        activeFocusOnTab: tabStop || activeFocus
                        Accessible.role: Accessible.Cell
                        Accessible.name: {
                            void tasksPage.modelRevision;
                            const value = column === 3 ? (done ? qsTr("yes") : qsTr("no")) : display;
                            return TextUtil.cellAccessibleName(taskModel.headerData(column, Qt.Horizontal), value, row, taskModel.rowCountQml());
                        }
                        Accessible.description: column === 1 ? TextUtil.taskStateText(done, overdue) : ""
                        Accessible.selectable: true
                        Accessible.selected: selected
                        // The keyboard follows the selection while it is in the table, so that
                        // the newly selected row is what a screen reader announces.
                        onTabStopChanged: {
                            if (tabStop && globalShortcut.tableFocused)
                                forceActiveFocus(Qt.TabFocusReason);
                        }
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                tasksPage.selectTaskRow(cell.row);
                                tasksPage.editSelectedTask();
                            } else if (KeyChord.opensMenu(event)) {
                                tasksPage.selectTaskRow(cell.row);
                                tasksPage.openTaskActionMenu(cell);
                            } else {
                                return;
                            }
                            event.accepted = true;
                        }

                        Text {
                            objectName: "cellText"
                            visible: cell.column === 0 || cell.column === 1 || cell.column === 4 || cell.column === 5
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            horizontalAlignment: TextUtil.startAlignment()
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            // Names are user text: never read as markup.
                            textFormat: Text.PlainText
                            color: cell.textColor
                            text: visible && cell.display !== undefined ? cell.display : ""
                        }

                        Row {
                            visible: cell.column === 2
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Rectangle {
                                objectName: "levelSquare"
                                width: 10
                                height: 10
                                anchors.verticalCenter: parent.verticalCenter
                                color: Theme.levelColor(cell.levelBand)
                            }
                            Text {
                                color: cell.textColor
                                text: cell.column === 2 ? cell.display : ""
                            }
                        }

                        Rectangle {
                            objectName: "doneCircle"
                            visible: cell.column === 3
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            radius: 8
                            color: cell.column === 3 && cell.done ? Theme.doneMark : cell.color
                            border.color: Theme.doneMarkBorder
                            border.width: 1
                        }

                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: function (mouse) {
                                if (tasksPage.overlayOpen)
                                    return;
                                tasksPage.selectTaskRow(cell.row);
                                cell.forceActiveFocus(Qt.MouseFocusReason);
                                if (mouse.button === Qt.RightButton)
                                    tasksPage.openTaskActionMenu();
                            }
                            onDoubleClicked: function (mouse) {
                                if (tasksPage.overlayOpen || mouse.button !== Qt.LeftButton)
                                    return;
                                tasksPage.selectTaskRow(cell.row);
                                tasksPage.editSelectedTask();
                            }
                        }
                    }
                }
            }

            // Pager
            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Button {
                    objectName: "prevButton"
                    text: qsTr("Prev")
                    Accessible.name: text
                    enabled: taskService.currentPage > 1
                    onClicked: taskService.loadPage(taskService.currentPage - 1)
                }
                Label {
                    objectName: "pageLabel"
                    color: "white"
                    text: qsTr("Page ") + taskService.currentPage + qsTr(" / ") + taskService.totalPages
                }
                Button {
                    objectName: "nextButton"
                    text: qsTr("Next")
                    Accessible.name: text
                    enabled: taskService.currentPage < taskService.totalPages
                    onClicked: taskService.loadPage(taskService.currentPage + 1)
                }

                // The counters wrap in a narrow window, keeping the page size box in view.
                Flow {
                    objectName: "counters"
                    Layout.fillWidth: true
                    spacing: 12
                    Label {
                        font.pixelSize: 14
                        color: Theme.levelColor(0)
                        text: qsTr("Low: ") + taskService.lowLevelCount
                    }
                    Label {
                        font.pixelSize: 14
                        color: Theme.levelColor(1)
                        text: qsTr("Medium: ") + taskService.midLevelCount
                    }
                    Label {
                        font.pixelSize: 14
                        color: Theme.levelColor(2)
                        text: qsTr("High: ") + taskService.highLevelCount
                    }
                    Label {
                        font.pixelSize: 14
                        color: Theme.doneMark
                        text: qsTr("Done: ") + taskService.activeCount
                    }
                    Label {
                        font.pixelSize: 14
                        color: Theme.pendingCount
                        text: qsTr("Pending: ") + taskService.inactiveCount
                    }
                    Label {
                        font.pixelSize: 14
                        color: Theme.totalCount
                        text: qsTr("Total: ") + taskService.totalCount
                    }
                }

                NumberComboBox {
                    id: pageSizeBox
                    objectName: "pageSizeBox"
                    model: tasksPage.pageSizes
                    currentIndex: tasksPage.pageSizeIndex()
                    Accessible.name: qsTr("Page size")
                    onActivated: function (index) {
                        taskService.pageSize = tasksPage.pageSizes[index];
                        taskService.loadPage(1);
                        currentIndex = Qt.binding(tasksPage.pageSizeIndex);
                    }
                }
            }
        }
    }

    TaskDialog {
        id: taskDialog
        objectName: "taskDialog"
        onClosed: tasksPage.selectTaskRow(-1)
    }

    Dialog {
        id: confirmDeleteInactive
        objectName: "confirmDeleteInactive"
        modal: true
        anchors.centerIn: parent
        title: qsTr("Confirm deletion")
        standardButtons: Dialog.Yes | Dialog.No
        // Tab goes from the title bar through the content to the buttons.
        Component.onCompleted: KeyChord.readingOrder(confirmDeleteInactive)
        onAccepted: taskService.deleteAllInactive()

        Label {
            padding: 10
            color: "white"
            text: qsTr("Delete all %n done task(s)?", "", taskService.activeCount) + "\n" + qsTr("Undo brings them back for %n second(s).", "", Math.round(deleteUndo.lifetime / 1000))
        }
    }

    TaskActionMenu {
        id: taskActionDialog
        onOpenRequested: taskId => tasksPage.openTask(taskId)
        onDeleted: tasksPage.selectTaskRow(-1)
    }

    DateTimePopup {
        id: expirePicker
        objectName: "expirePicker"
        property TextField opener: null
        shortcutsEnabled: true
        width: Math.min(tasksPage.width - 24, 460)
        onConfirmed: function (dateTime) {
            if (opener)
                opener.text = DateText.format(dateTime);
            opener = null;
            tasksPage.followServiceFilters();
            close();
        }
    }

    GlobalShortcut {
        id: globalShortcut
        host: tasksPage
        tService: taskService
        tModel: taskModel
        tableView: table
        searchField: searchName
        currentRow: tasksPage.selectedRow
        condition: !taskDialog.visible && !expirePicker.visible && !taskActionDialog.visible && !exchange.dialogOpen
        onSelectedRowRequested: function (row) {
            tasksPage.selectTaskRow(row);
        }
    }

    // As in the task form, on the selected row.
    Shortcut {
        sequence: "Ctrl+D"
        enabled: globalShortcut.active && tasksPage.selectedRow >= 0
        onActivated: tasksPage.toggleSelectedDone()
    }

    Shortcut {
        sequence: "Ctrl+L"
        enabled: !taskDialog.visible
        onActivated: {
            auth.logout();
            tasksPage.stackView.replace(Qt.resolvedUrl("LoginPage.qml"), {
                    "stackView": tasksPage.stackView
                });
        }
    }
}
