import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 1200
    height: 700

    StackView {
        id: stack
    }

    Component {
        id: plainTextComponent
        Text {
            textFormat: Text.PlainText
        }
    }
    Component {
        id: pageComponent
        CustomersPage {
            anchors.fill: parent
            stackView: stack
        }
    }

    TestCase {
        id: testCase
        name: "CustomersPage"
        when: windowShown

        // Customers created a second apart for the sorting test, kept across its rows.
        property string sortUser: ""

        // The view state is each user's own: set it once signed in.
        function resetView() {
            customerService.filterName = "";
            customerService.sort(4, Qt.DescendingOrder);
            customerService.pageSize = 10;
        }

        function cleanup() {
            auth.logout();
        }

        function signInFresh(prefix, customers) {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName(prefix), "password1"));
            resetView();
            for (const c of customers || [])
                verify(customerService.createCustomer(c, "", []));
        }

        function openPage() {
            const page = createTemporaryObject(pageComponent, top);
            verify(page);
            waitForRendering(page);
            return page;
        }

        function find(page, name) {
            const item = TestUtil.findByName(page, name);
            verify(item, name);
            return item;
        }

        function names() {
            const out = [];
            for (let row = 0; row < customerModel.rowCountQml(); ++row)
                out.push(customerModel.nameAt(row));
            return out;
        }

        function cell(page, row, column) {
            const table = find(page, "table");
            return table.itemAtCell(Qt.point(column, row));
        }

        // Markup typed into a name or a contact shows as typed: as wide as the text laid out plain.
        function test_cells_show_markup_as_typed() {
            signInFresh("markup");
            verify(customerService.createCustomer("Norway & <b>Fish</b>", "", [{
                            "type": "email",
                            "value": "<i>x</i>@example.org",
                            "label": ""
                        }]));
            const page = openPage();
            for (const column of [1, 3]) {
                const text = find(cell(page, 0, column), "cellText");
                const plain = createTemporaryObject(plainTextComponent, testCase, {
                        "text": text.text,
                        "font": text.font
                    });
                verify(text.text.indexOf("<") >= 0, text.text);
                compare(text.implicitWidth, plain.implicitWidth);
            }
        }

        function test_empty_list() {
            signInFresh("empty");
            const page = openPage();
            compare(customerModel.rowCountQml(), 0);
            compare(find(page, "pageLabel").text, "Page 1 / 1");
            compare(find(page, "totalLabel").text, "Total: 0");
            for (const name of ["prevButton", "nextButton", "editButton", "deleteButton"])
                verify(!find(page, name).enabled, name);
        }

        // Ctrl+N and Ctrl+E fill the one customer dialog, which opens tasks through the home page.
        function test_new_and_edit_data() {
            return [{
                    "tag": "new",
                    "key": "Ctrl+N",
                    "row": -1,
                    "name": "",
                    "id": null,
                    "contacts": 0
                }, {
                    "tag": "edit",
                    "key": "Ctrl+E",
                    "row": 0,
                    "name": "Acme",
                    "contacts": 2
                }];
        }

        function test_new_and_edit(data) {
            signInFresh("editor");
            verify(customerService.createCustomer("Acme", "big client", [{
                            "type": "phone",
                            "value": "555 0101",
                            "label": ""
                        }, {
                            "type": "website",
                            "value": "acme.example",
                            "label": ""
                        }]));
            const calls = [];
            const home = {
                "forceOpenTask": (id, due, showCustomer) => calls.push([id, due, showCustomer])
            };
            const page = openPage();
            page.homePageRef = home;
            // What an earlier opening left behind must not show.
            const dialog = find(page, "customerDialog");
            dialog.id = 99;
            dialog.name = "stale";
            dialog.contactsModel.append({
                    "type": "email",
                    "value": "old@x.example",
                    "label": ""
                });
            if (data.row >= 0)
                mouseClick(cell(page, data.row, 1));
            keySequence(data.key);
            tryCompare(dialog, "opened", true);
            compare(dialog.name, data.name);
            compare(dialog.id, data.row >= 0 ? customerModel.customerIdAt(data.row) : null);
            compare(dialog.contactsModel.count, data.contacts);
            dialog.openTaskDialog(12);
            compare(calls, [[12, null, false]]);
            dialog.close();
            tryCompare(dialog, "visible", false);
        }

        function test_search_and_clear() {
            signInFresh("searcher", ["Acme", "Bolt"]);
            const page = openPage();
            const field = find(page, "searchName");
            TestUtil.fillField(testCase, field, "acm");
            compare(customerService.filterName, "acm");
            compare(names(), ["Acme"]);
            mouseClick(find(page, "clearButton"));
            compare(field.text, "");
            compare(customerService.filterName, "");
            compare(customerModel.rowCountQml(), 2);
            // The field still follows the filter, which the customer picker shares.
            customerService.filterName = "bol";
            compare(field.text, "bol");
        }

        // Created in the order Carl, Anna, Bert: names and creation times sort apart.
        function test_header_clicks_data() {
            return [{
                    "tag": "Phone",
                    "clicks": [2],
                    "column": 2,
                    "ascending": true,
                    "rows": ["Carl", "Anna", "Bert"]
                }, {
                    "tag": "Phone twice",
                    "clicks": [2, 2],
                    "column": 2,
                    "ascending": false,
                    "rows": ["Bert", "Anna", "Carl"]
                }, {
                    "tag": "Email after Phone",
                    "clicks": [2, 3],
                    "column": 3,
                    "ascending": true,
                    "rows": ["Carl", "Anna", "Bert"]
                }, {
                    "tag": "Name",
                    "clicks": [1],
                    "column": 1,
                    "ascending": true,
                    "rows": ["Anna", "Bert", "Carl"]
                }, {
                    "tag": "Created at, stored descending",
                    "clicks": [4],
                    "column": 4,
                    "ascending": true,
                    "rows": ["Carl", "Anna", "Bert"]
                }];
        }

        function test_header_clicks(data) {
            if (sortUser === "") {
                sortUser = TestUtil.uniqueName("sorter");
                verify(TestUtil.signIn(auth, sortUser, "password1"));
                resetView();
                for (const name of ["Carl", "Anna", "Bert"]) {
                    verify(customerService.createCustomer(name, "", []));
                    if (name !== "Bert")
                        wait(1100); // creation times are stored to the second
                }
            } else {
                verify(TestUtil.signIn(auth, sortUser, "password1"));
                resetView();
            }
            const page = openPage();
            for (const column of data.clicks) {
                mouseClick(find(page, "header" + column));
                waitForRendering(page);
            }
            compare(customerService.sortColumn, data.column);
            compare(customerService.sortOrder, data.ascending ? Qt.AscendingOrder : Qt.DescendingOrder);
            compare(names(), data.rows);
            for (let column = 0; column < 5; ++column) {
                const header = find(page, "header" + column);
                const arrow = TestUtil.findByName(header, "sortArrow");
                compare(arrow.visible, column === data.column, "arrow on " + column);
                compare(Qt.colorEqual(header.color, column === data.column ? "#666" : "#444"), true);
                if (column === data.column)
                    compare(arrow.text, data.ascending ? "▲" : "▼");
            }
        }

        function test_delete_data() {
            return [{
                    "tag": "key, nothing selected",
                    "row": -1,
                    "key": true,
                    "left": ["Cleo", "Bea", "Al"]
                }, {
                    "tag": "key, row selected",
                    "row": 1,
                    "key": true,
                    "left": ["Cleo", "Al"]
                }, {
                    "tag": "button, nothing selected",
                    "row": -1,
                    "key": false,
                    "left": ["Cleo", "Bea", "Al"]
                }, {
                    "tag": "button, row selected",
                    "row": 0,
                    "key": false,
                    "left": ["Bea", "Al"]
                }];
        }

        function test_delete(data) {
            signInFresh("deleter", ["Al", "Bea", "Cleo"]);
            const page = openPage();
            // Rows created within one second come in no fixed order; sort by name, descending.
            customerService.sort(1, Qt.DescendingOrder);
            compare(names(), ["Cleo", "Bea", "Al"]);
            if (data.row >= 0) {
                mouseClick(cell(page, data.row, 1));
                compare(page.selectedRow, data.row);
            }
            const button = find(page, "deleteButton");
            compare(button.enabled, data.row >= 0);
            if (data.key)
                keyClick(Qt.Key_Delete);
            else
                mouseClick(button);
            compare(names(), data.left);
            compare(customerService.totalCount, data.left.length);
            compare(page.selectedRow, -1);
        }

        // The selection stays on the customer whose row moves under a sort or a search.
        function test_selection_follows_the_customer_data() {
            return [{
                    "tag": "sorted the other way",
                    "act": "sort",
                    "row": 0
                }, {
                    "tag": "a search that finds it",
                    "act": "search",
                    "row": 0
                }, {
                    "tag": "a search that does not",
                    "act": "search miss",
                    "row": -1
                }];
        }

        function test_selection_follows_the_customer(data) {
            signInFresh("follower", ["Al", "Bea", "Cleo"]);
            const page = openPage();
            customerService.sort(1, Qt.DescendingOrder);
            compare(names(), ["Cleo", "Bea", "Al"]);
            mouseClick(cell(page, 2, 1));
            const id = customerModel.customerIdAt(2);
            if (data.act === "sort") {
                mouseClick(find(page, "header1"));
                compare(names(), ["Al", "Bea", "Cleo"]);
            } else {
                TestUtil.fillField(testCase, find(page, "searchName"), data.act === "search" ? "Al" : "Zed");
            }
            compare(page.selectedRow, data.row);
            compare(find(page, "editButton").enabled, data.row >= 0);
            if (data.row < 0) {
                compare(page.selectedCustomerId, -1);
                return;
            }
            compare(customerModel.customerIdAt(page.selectedRow), id);
            compare(cell(page, data.row, 1).color, Qt.color("#721675"));
        }

        function test_page_size_box() {
            signInFresh("pager", ["c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"]);
            customerService.pageSize = 7;
            const page = openPage();
            const box = find(page, "pageSizeBox");
            compare(box.currentText, "25");
            compare(customerModel.rowCountQml(), 7);
            compare(find(page, "pageLabel").text, "Page 1 / 2");
            compare(find(page, "totalLabel").text, "Total: 9");

            // The selection is the customer: another page does not show it, so it goes.
            mouseClick(cell(page, 1, 0));
            mouseClick(find(page, "nextButton"));
            compare(customerService.currentPage, 2);
            compare(customerModel.rowCountQml(), 2);
            compare(page.selectedRow, -1);
            mouseClick(box);
            tryCompare(box.popup, "opened", true);
            const choice = TestUtil.findFirst(box.popup.contentItem, item => item.text === "50");
            verify(choice);
            mouseClick(choice);
            tryCompare(box.popup, "visible", false);
            compare(box.currentText, "50");
            compare(customerService.pageSize, 50);
            compare(customerService.currentPage, 1);
            compare(customerModel.rowCountQml(), 9);
        }

        function test_typed_page_size_then_return_data() {
            return [{
                    "tag": "into the closed box",
                    "open": false
                }, {
                    "tag": "into the open list",
                    "open": true
                }];
        }

        // "2" then "5" spell 25; the plain box would land on 50 at the "5".
        function test_typed_page_size_then_return(data) {
            const names = [];
            for (let i = 0; i < 30; ++i)
                names.push("c" + i);
            signInFresh("typed_pager", names);
            const page = openPage();
            const box = find(page, "pageSizeBox");
            if (data.open) {
                mouseClick(box);
                tryCompare(box.popup, "opened", true);
            } else {
                box.forceActiveFocus();
            }
            keyClick(Qt.Key_2);
            keyClick(Qt.Key_5);
            keyClick(Qt.Key_Return);
            tryCompare(box.popup, "visible", false);
            compare(customerService.pageSize, 25);
            compare(box.currentText, "25");
            compare(customerModel.rowCountQml(), 25);
        }
    }
}
