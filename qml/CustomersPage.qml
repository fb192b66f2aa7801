pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TextUtil.js" as TextUtil

// One page of the signed-in user's customers; every list change goes to the service,
// which reloads the rows into the model.
Page {
    id: customersPage
    // What a screen reader names the page by.
    title: qsTr("Customers")

    required property StackView stackView
    // The selection is a customer, not a row number: paging, sorting, searching and reloads
    // keep it on that customer while it is listed, and drop it when it is not.
    property int selectedCustomerId: -1
    // Counts the model's reloads and reorders, which a binding cannot watch itself.
    property int modelRevision: 0
    readonly property int selectedRow: {
        void modelRevision;
        return selectedCustomerId > 0 ? customerModel.rowForId(selectedCustomerId) : -1;
    }
    property var homePageRef: null
    readonly property alias customerForm: customerDialog

    // The shared keyboard component calls these three by name.
    function openNewTask() {
        customerDialog.id = null;
        customerDialog.name = "";
        customerDialog.notes = "";
        customerDialog.contactsModel.clear();
        customerDialog.open();
    }

    function editSelectedTask() {
        if (selectedRow < 0)
            return;
        customerDialog.resetAndShow(customerModel.customerIdAt(selectedRow), customerModel.nameAt(selectedRow), customerModel.notesAt(selectedRow), customerModel.contactsAt(selectedRow));
    }

    function deleteSelectedTask() {
        if (selectedRow < 0)
            return;
        const id = customerModel.customerIdAt(selectedRow);
        if (id > 0)
            customerService.deleteCustomer(id);
        selectedCustomerId = -1;
    }

    function selectRow(row) {
        selectedCustomerId = row >= 0 ? customerModel.customerIdAt(row) : -1;
    }

    // Hidden behind another tab at sign-in, the list is read when the page is first shown.
    property bool listRead: false

    function readListOnShow() {
        if (!visible || listRead)
            return;
        listRead = true;
        customerService.loadPage(1);
    }

    Component.onCompleted: readListOnShow()
    onVisibleChanged: readListOnShow()

    Connections {
        target: customerModel
        function onModelReset() {
            customersPage.modelRevision++;
            if (customersPage.selectedRow < 0)
                customersPage.selectedCustomerId = -1;
        }
        function onLayoutChanged() {
            customersPage.modelRevision++;
        }
    }

    GlobalShortcut {
        id: globalShortcut
        condition: true
        tService: customerService
        tModel: customerModel
        tableView: table
        searchField: searchName
        currentRow: customersPage.selectedRow
        onSelectedRowRequested: function (row) {
            customersPage.selectRow(row);
        }
    }

    CustomerDialog {
        id: customerDialog
        objectName: "customerDialog"
        homePageRef: customersPage.homePageRef
    }

    Item {
        anchors.fill: parent
        anchors.margins: 12

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            RowLayout {
                Layout.fillWidth: true

                SearchField {
                    id: searchName
                    objectName: "searchName"
                    Layout.preferredWidth: 400
                    placeholderText: qsTr("Search by id/name/Contact...")
                    placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                    Accessible.name: placeholderText
                    appliedText: customerService.filterName
                    onSearchRequested: text => customerService.filterName = text
                }
                Button {
                    objectName: "clearButton"
                    text: qsTr("Clear")
                    Accessible.name: text
                    onClicked: {
                        searchName.text = "";
                        customerService.filterName = "";
                        // Keep showing the service's filter, which the customer picker also sets.
                        searchName.text = Qt.binding(function () {
                                return searchName.appliedText;
                            });
                    }
                }
                Label {
                    text: "   "
                }
                Button {
                    objectName: "newButton"
                    text: qsTr("New")
                    Accessible.name: text
                    onClicked: customersPage.openNewTask()
                }
                Button {
                    objectName: "editButton"
                    text: qsTr("Edit")
                    Accessible.name: text
                    enabled: customersPage.selectedRow >= 0
                    onClicked: customersPage.editSelectedTask()
                }
                Button {
                    objectName: "deleteButton"
                    text: qsTr("Delete")
                    Accessible.name: text
                    enabled: customersPage.selectedRow >= 0
                    onClicked: customersPage.deleteSelectedTask()
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    text: "   "
                }
            }

            MessageLine {
                objectName: "messageLine"
                Layout.fillWidth: true
                text: customerService.lastError
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                HorizontalHeaderView {
                    id: headerView
                    objectName: "headerView"
                    Layout.fillWidth: true
                    syncView: table
                    model: customerModel
                    clip: true

                    property int sortColumn: customerService.sortColumn
                    property bool ascending: customerService.sortOrder !== Qt.DescendingOrder

                    delegate: SortHeader {
                        id: headerCell
                        required property var model
                        objectName: "header" + column
                        text: model.display !== undefined ? model.display : ""
                        sorted: column === headerView.sortColumn
                        descending: !headerView.ascending
                        onSortRequested: {
                            if (headerCell.sorted) {
                                headerView.ascending = !headerView.ascending;
                            } else {
                                headerView.sortColumn = headerCell.column;
                                headerView.ascending = true;
                            }
                            customerService.sort(headerCell.column, headerView.ascending ? Qt.AscendingOrder : Qt.DescendingOrder);
                        }
                    }
                }

                TableView {
                    id: table
                    objectName: "table"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: customerModel
                    columnSpacing: 1
                    rowSpacing: 1
                    ScrollBar.vertical: ScrollBar {
                    }
                    ScrollBar.horizontal: ScrollBar {
                    }

                    // Name takes the room up to a wide window; past that, Phone, Email and
                    // Created share it, so an international number or address fits beside a
                    // long name instead of 120 px beside 2000.
                    columnWidthProvider: function (column) {
                        const shared = Math.max(0, table.width - 1400);
                        switch (column) {
                        case 0:
                            return 70;
                        case 2:
                            return 120 + Math.round(shared * 0.2);
                        case 3:
                            return 220 + Math.round(shared * 0.3);
                        case 4:
                            return 120 + Math.round(shared * 0.1);
                        default:
                            return Math.max(250, Math.min(table.width, 1400) - 540 + Math.round(shared * 0.4));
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
                        required property var model
                        readonly property bool selected: row === customersPage.selectedRow
                        // The table's one stop of Tab: the selected row's name, else the first.
                        readonly property bool tabStop: column === 1 && row === Math.max(0, customersPage.selectedRow)
                        implicitHeight: 36
                        border.width: 1
                        border.color: Theme.cellBorder
                        color: selected ? Theme.rowSelected : (row % 2 === 0 ? Theme.rowEven : Theme.rowOdd)
                        // Until the keyboard has gone on to the newly selected row.
                        activeFocusOnTab: tabStop || activeFocus
                        Accessible.role: Accessible.Cell
                        Accessible.name: {
                            void customersPage.modelRevision;
                            return TextUtil.cellAccessibleName(customerModel.headerData(column, Qt.Horizontal), cellText.text, row, customerModel.rowCountQml());
                        }
                        Accessible.selectable: true
                        Accessible.selected: selected
                        // The keyboard follows the selection while it is in the table, so that
                        // the newly selected row is what a screen reader announces.
                        onTabStopChanged: {
                            if (tabStop && globalShortcut.tableFocused)
                                forceActiveFocus(Qt.TabFocusReason);
                        }
                        Keys.onReturnPressed: {
                            customersPage.selectRow(cell.row);
                            customersPage.editSelectedTask();
                        }
                        Keys.onEnterPressed: {
                            customersPage.selectRow(cell.row);
                            customersPage.editSelectedTask();
                        }

                        Text {
                            id: cellText
                            objectName: "cellText"
                            anchors.fill: parent
                            anchors.margins: 10
                            horizontalAlignment: TextUtil.startAlignment()
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            // Names and contacts as typed, never as markup.
                            textFormat: Text.PlainText
                            color: "white"
                            text: cell.model.display === undefined ? "" : cell.model.display
                        }

                        TapHandler {
                            enabled: !customerDialog.visible
                            onTapped: {
                                customersPage.selectRow(cell.row);
                                cell.forceActiveFocus(Qt.MouseFocusReason);
                            }
                        }
                    }
                }
            }

            RowLayout {
                spacing: 10

                Button {
                    objectName: "prevButton"
                    text: qsTr("Prev")
                    Accessible.name: text
                    enabled: customerService.currentPage > 1
                    onClicked: customerService.loadPage(customerService.currentPage - 1)
                }
                Label {
                    objectName: "pageLabel"
                    text: qsTr("Page ") + customerService.currentPage + " / " + customerService.totalPages
                    color: "white"
                }
                Button {
                    objectName: "nextButton"
                    text: qsTr("Next")
                    Accessible.name: text
                    enabled: customerService.currentPage < customerService.totalPages
                    onClicked: customerService.loadPage(customerService.currentPage + 1)
                }
                Label {
                    objectName: "totalLabel"
                    text: qsTr("Total: ") + customerService.totalCount
                    color: "#bbbbbb"
                    font.pixelSize: 14
                }
                Item {
                    Layout.fillWidth: true
                }
                NumberComboBox {
                    id: pageSizeBox
                    objectName: "pageSizeBox"
                    readonly property list<int> sizes: [10, 25, 50, 100]
                    model: sizes
                    Accessible.name: qsTr("Rows per page")
                    currentIndex: {
                        const i = sizes.indexOf(customerService.pageSize);
                        return i >= 0 ? i : 1;
                    }
                    onActivated: function (index) {
                        customerService.pageSize = sizes[index];
                        customerService.loadPage(1);
                    }
                }
            }
        }
    }
}
