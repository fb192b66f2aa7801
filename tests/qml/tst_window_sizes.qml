import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// The home page at a small, the usual and a large window: every control of the Tasks
// toolbar, the pager and the header inside the window and clear of the others.
Item {
    id: top
    width: 800
    height: 500

    Component {
        id: mainComponent
        Main {
        }
    }
    Component {
        id: homeComponent
        HomePage {
        }
    }
    Component {
        id: dialogComponent
        CustomerDialog {
        }
    }

    TestCase {
        id: testCase
        name: "WindowSizes"
        when: windowShown

        function cleanup() {
            auth.logout();
        }

        function rectIn(item, root) {
            const p = item.mapToItem(root, 0, 0);
            return Qt.rect(p.x, p.y, item.width, item.height);
        }
        function overlap(a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        }
        function shown(items) {
            return Array.from(items).filter(item => item && item.visible && item.width > 0 && item.height > 0);
        }

        function test_controls_fit_data() {
            return [{
                    "tag": "1024 x 600",
                    "width": 1024,
                    "height": 600
                }, {
                    "tag": "1300 x 700",
                    "width": 1300,
                    "height": 700
                }, {
                    "tag": "2560 x 1440",
                    "width": 2560,
                    "height": 1440
                }];
        }

        function test_controls_fit(data) {
            verify(TestUtil.signIn(auth, "sizes_user", "password1"));
            const win = createTemporaryObject(mainComponent, null, {
                    "width": data.width,
                    "height": data.height
                });
            const stack = findChild(win, "stack");
            stack.replace(homeComponent, {
                    "stackView": stack
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            const home = stack.currentItem;
            waitForRendering(home);
            const root = win.contentItem;
            const toolbar = TestUtil.findByName(home, "toolbar");
            const tabs = TestUtil.findByName(home, "topTabs");
            const pagerNames = ["prevButton", "pageLabel", "nextButton", "counters", "pageSizeBox"];
            const groups = [shown(toolbar.children), shown(pagerNames.map(name => TestUtil.findByName(home, name))), shown([tabs, TestUtil.findByName(home, "settingsButton"), TestUtil.findByName(home, "logoutButton")])];
            for (const name of ["editButton", "deleteSelectedButton", "deleteDoneButton", "pageSizeBox"])
                verify(groups[0].concat(groups[1]).some(item => item.objectName === name), name + " shown");
            const all = [];
            for (const group of groups) {
                for (const item of group) {
                    const r = rectIn(item, root);
                    verify(r.x >= 0 && r.y >= 0 && r.x + r.width <= data.width + 0.5 && r.y + r.height <= data.height + 0.5, (item.objectName || item.text) + " leaves the window: " + r);
                    for (const other of all)
                        verify(!overlap(r, other.rect), (item.objectName || item.text) + " overlaps " + other.name);
                    all.push({
                            "rect": r,
                            "name": item.objectName || item.text || String(item)
                        });
                }
            }
            // Every column of the task table, Created included, fits the table.
            const table = TestUtil.findByName(home, "table");
            let columns = 0;
            for (let c = 0; c < 6; ++c)
                columns += table.columnWidthProvider(c);
            verify(columns <= table.width, "columns " + columns + " in " + table.width);
            // The customer table gives a wide window's room to Phone and Email too.
            tabs.currentIndex = 2;
            const customers = TestUtil.findByName(TestUtil.findByName(home, "customersPage"), "table");
            tryVerify(() => customers.width > 0);
            if (data.width >= 2560) {
                verify(customers.columnWidthProvider(2) >= 250);
                verify(customers.columnWidthProvider(3) >= 400);
                verify(customers.columnWidthProvider(1) < 3 * customers.columnWidthProvider(3));
            }
        }

        // The customer form at 800 x 500: its buttons are reached by scrolling the form.
        function test_customer_form_buttons_reachable() {
            verify(TestUtil.signIn(auth, "sizes_user", "password1"));
            verify(customerService.createCustomer("Small Co", "", []));
            const dialog = createTemporaryObject(dialogComponent, top);
            // The file's first customer: with an id the form shows Delete too.
            dialog.id = 1;
            dialog.open();
            tryCompare(dialog, "opened", true);
            const popupRect = rectIn(dialog.contentItem, top);
            verify(popupRect.y >= 0 && popupRect.y + popupRect.height <= top.height, "dialog fits: " + popupRect);
            const scroll = TestUtil.findByName(dialog.contentItem, "customerFormScroll");
            const flick = scroll.contentItem;
            flick.contentY = Math.max(0, flick.contentHeight - flick.height);
            waitForRendering(dialog.contentItem);
            for (const name of ["customerSaveButton", "customerDeleteButton"]) {
                const button = TestUtil.findByName(dialog.contentItem, name);
                verify(button.visible, name);
                const r = rectIn(button, top);
                verify(r.y >= 0 && r.y + r.height <= top.height, name + " off-screen: " + r);
            }
        }
    }
}
