import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml

Item {
    id: top
    width: 800
    height: 600

    // A stand-in list page: the service and the model offer what the real
    // ones offer to the component, and record what it asks of them.
    Component {
        id: hostComponent
        Item {
            id: host
            anchors.fill: parent

            property int selected: -1
            property var calls: []
            property alias shortcut: gs
            property alias service: service
            property alias model: model
            property alias view: view
            property alias search: search

            function openNewTask() {
                calls.push("new");
            }
            function editSelectedTask() {
                calls.push("edit");
            }
            function deleteSelectedTask() {
                calls.push("delete");
            }

            QtObject {
                id: service
                property int currentPage: 1
                property int totalPages: 3
                property var loads: []
                function loadPage(page) {
                    loads.push(page);
                    currentPage = Math.max(1, Math.min(page, totalPages));
                }
            }
            QtObject {
                id: model
                property int rows: 5
                function rowCountQml() {
                    return rows;
                }
            }
            QtObject {
                id: view
                property var scrolled: []
                function positionViewAtRow(row, mode) {
                    scrolled.push(row);
                }
            }
            TextField {
                id: search
                text: "old search"
            }

            GlobalShortcut {
                id: gs
                tService: service
                tModel: model
                tableView: view
                searchField: search
                currentRow: host.selected
                onSelectedRowRequested: row => host.selected = row
            }
        }
    }

    TestCase {
        name: "GlobalShortcut"
        when: windowShown

        function makeHost(rows, selected) {
            const host = createTemporaryObject(hostComponent, top);
            host.model.rows = rows;
            host.selected = selected;
            host.forceActiveFocus();
            return host;
        }

        function test_rows_data() {
            return [{
                    "tag": "Down with no selection",
                    "rows": 5,
                    "selected": -1,
                    "key": Qt.Key_Down,
                    "expect": 0
                }, {
                    "tag": "Up with no selection",
                    "rows": 5,
                    "selected": -1,
                    "key": Qt.Key_Up,
                    "expect": 4
                }, {
                    "tag": "Down in the middle",
                    "rows": 5,
                    "selected": 2,
                    "key": Qt.Key_Down,
                    "expect": 3
                }, {
                    "tag": "Up in the middle",
                    "rows": 5,
                    "selected": 2,
                    "key": Qt.Key_Up,
                    "expect": 1
                }, {
                    "tag": "Down on the last row",
                    "rows": 5,
                    "selected": 4,
                    "key": Qt.Key_Down,
                    "expect": null
                }, {
                    "tag": "Up on the first row",
                    "rows": 5,
                    "selected": 0,
                    "key": Qt.Key_Up,
                    "expect": null
                }, {
                    "tag": "Down on an empty table",
                    "rows": 0,
                    "selected": -1,
                    "key": Qt.Key_Down,
                    "expect": null
                }, {
                    "tag": "Up on an empty table",
                    "rows": 0,
                    "selected": -1,
                    "key": Qt.Key_Up,
                    "expect": null
                }];
        }

        function test_rows(data) {
            const host = makeHost(data.rows, data.selected);
            const spy = createTemporaryObject(spyComponent, top, {
                    "target": host.shortcut,
                    "signalName": "selectedRowRequested"
                });
            keyClick(data.key);
            wait(0);
            if (data.expect === null) {
                compare(spy.count, 0);
                compare(host.selected, data.selected);
                compare(host.view.scrolled.length, 0);
            } else {
                compare(spy.count, 1);
                compare(host.selected, data.expect);
                compare(host.shortcut.currentRow, data.expect);
                tryCompare(host.view.scrolled, "length", 1);
                compare(host.view.scrolled[0], data.expect);
            }
        }

        function test_paging_data() {
            return [{
                    "tag": "Right on the first page",
                    "page": 1,
                    "key": Qt.Key_Right,
                    "loads": [2]
                }, {
                    "tag": "Right on the last page",
                    "page": 3,
                    "key": Qt.Key_Right,
                    "loads": []
                }, {
                    "tag": "Left on the last page",
                    "page": 3,
                    "key": Qt.Key_Left,
                    "loads": [2]
                }, {
                    "tag": "Left on the first page",
                    "page": 1,
                    "key": Qt.Key_Left,
                    "loads": []
                }, {
                    "tag": "Home on the first page",
                    "page": 1,
                    "key": Qt.Key_Home,
                    "loads": [1]
                }, {
                    "tag": "End on the last page",
                    "page": 3,
                    "key": Qt.Key_End,
                    "loads": [3]
                }, {
                    "tag": "End on the first page",
                    "page": 1,
                    "key": Qt.Key_End,
                    "loads": [3]
                }];
        }

        function test_paging(data) {
            const host = makeHost(5, -1);
            host.service.currentPage = data.page;
            keyClick(data.key);
            compare(host.service.loads, data.loads);
        }

        function test_host_commands_data() {
            return [{
                    "tag": "Ctrl+N",
                    "call": "new"
                }, {
                    "tag": "Ctrl+E",
                    "call": "edit"
                }, {
                    "tag": "Delete",
                    "call": "delete"
                }];
        }

        function test_host_commands(data) {
            const host = makeHost(5, 1);
            keySequence(data.tag);
            compare(host.calls, [data.call]);
        }

        function test_ctrl_f_focuses_search() {
            const host = makeHost(5, -1);
            verify(!host.search.activeFocus);
            keySequence("Ctrl+F");
            verify(host.search.activeFocus);
            compare(host.search.selectedText, "old search");
        }

        function test_nothing_fires_data() {
            return [{
                    "tag": "condition false",
                    "hide": false
                }, {
                    "tag": "host page hidden",
                    "hide": true
                }];
        }

        function test_nothing_fires(data) {
            const host = makeHost(5, 2);
            host.service.currentPage = 2;
            if (data.hide)
                host.visible = false;
            else
                host.shortcut.condition = false;
            const spy = createTemporaryObject(spyComponent, top, {
                    "target": host.shortcut,
                    "signalName": "selectedRowRequested"
                });
            for (const key of [Qt.Key_Down, Qt.Key_Up, Qt.Key_Right, Qt.Key_Left, Qt.Key_Home, Qt.Key_End, Qt.Key_Delete])
                keyClick(key);
            keySequence("Ctrl+N");
            keySequence("Ctrl+E");
            keySequence("Ctrl+F");
            wait(0);
            compare(spy.count, 0);
            compare(host.selected, 2);
            compare(host.service.loads, []);
            compare(host.calls, []);
            compare(host.view.scrolled, []);
            verify(!host.search.activeFocus);
        }
    }

    Component {
        id: spyComponent
        SignalSpy {
        }
    }
}
