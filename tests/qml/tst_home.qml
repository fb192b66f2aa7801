import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 1300
    height: 700

    Component {
        id: stackComponent
        StackView {
            anchors.fill: parent
        }
    }
    Component {
        id: homeComponent
        HomePage {
        }
    }
    Component {
        id: mainComponent
        Main {
            visible: false
        }
    }

    TestCase {
        id: testCase
        name: "HomePage"
        when: windowShown

        property StackView stack: null

        function init() {
            verify(TestUtil.signIn(auth, "home_user", "password1"));
            stack = createTemporaryObject(stackComponent, top);
        }

        function cleanup() {
            auth.logout();
        }

        function openHome(properties) {
            const props = Object.assign({
                    "stackView": stack
                }, properties || {});
            stack.push(homeComponent, props, StackView.Immediate);
            tryCompare(stack, "busy", false);
            return stack.currentItem;
        }

        function shownPage(home) {
            const pages = ["tasksPage", "calendarPage", "customersPage", "chartPage"].map(n => TestUtil.findByName(home, n));
            const shown = pages.filter(p => p.visible);
            compare(shown.length, 1);
            return shown[0].objectName;
        }

        function test_initial_tab_data() {
            return [{
                    "tag": "default",
                    "props": {},
                    "index": 0,
                    "page": "tasksPage"
                }, {
                    "tag": "given by the creator",
                    "props": {
                        "initialTabIndex": 2
                    },
                    "index": 2,
                    "page": "customersPage"
                }];
        }

        function test_initial_tab(data) {
            const home = openHome(data.props);
            compare(TestUtil.findByName(home, "topTabs").currentIndex, data.index);
            compare(shownPage(home), data.page);
        }

        function test_alt_keys_data() {
            return [{
                    "tag": "Alt+1",
                    "from": 3,
                    "index": 0,
                    "page": "tasksPage",
                    "tab": "Tasks"
                }, {
                    "tag": "Alt+2",
                    "from": 0,
                    "index": 1,
                    "page": "calendarPage",
                    "tab": "Calendar"
                }, {
                    "tag": "Alt+3",
                    "from": 0,
                    "index": 2,
                    "page": "customersPage",
                    "tab": "Customers"
                }, {
                    "tag": "Alt+4",
                    "from": 0,
                    "index": 3,
                    "page": "chartPage",
                    "tab": "Task chart"
                }];
        }

        function test_alt_keys(data) {
            const home = openHome({
                    "initialTabIndex": data.from
                });
            const tabs = TestUtil.findByName(home, "topTabs");
            keySequence(data.tag);
            compare(tabs.currentIndex, data.index);
            compare(tabs.currentItem.text, data.tab);
            compare(shownPage(home), data.page);
        }

        function test_tab_click_and_pages_wired() {
            const home = openHome({
                    "focusTaskId": 42
                });
            mouseClick(TestUtil.findByText(home, "Customers"));
            compare(shownPage(home), "customersPage");
            const customers = TestUtil.findByName(home, "customersPage");
            compare(customers.stackView, stack);
            compare(customers.homePageRef, home);
            const tasks = TestUtil.findByName(home, "tasksPage");
            compare(tasks.stackView, stack);
            compare(tasks.focusTaskId, 42);
        }

        function test_sync_state_is_the_header_name() {
            const home = openHome();
            const state = TestUtil.findByName(home, "syncStatus");
            verify(state.Accessible.ignored);
            verify(syncService.saveAccount("http://127.0.0.1:9/", "home_user", "pw-1", 0));
            compare(state.text, "Sync: choose a list in Settings");
            compare(state.Accessible.name, state.text);
            verify(!state.Accessible.ignored);
            syncService.removeAccount();
        }

        function test_settings_button_opens_dialog() {
            const home = openHome();
            const dialog = TestUtil.findByName(home, "settingsDialog");
            verify(!dialog.visible);
            mouseClick(TestUtil.findByName(home, "settingsButton"));
            tryCompare(dialog, "visible", true);
            dialog.close();
            tryCompare(dialog, "visible", false);
        }

        function test_logout_shows_login_page() {
            const home = openHome();
            mouseClick(TestUtil.findByName(home, "logoutButton"));
            tryCompare(stack, "busy", false);
            verify(!auth.loggedIn);
            compare(stack.depth, 1);
            compare(stack.currentItem.objectName, "loginPage");
            compare(stack.currentItem.stackView, stack);
            // The home page and its tabs' shortcuts are gone with it.
            keySequence("Alt+3");
            compare(stack.currentItem.objectName, "loginPage");
        }

        // Nothing of the account stays after Logout: lists, counts, statistics, the calendar's
        // days and what the customer picker found.
        function test_logout_leaves_nothing() {
            const due = new Date(Date.now() + 3600 * 1000);
            verify(taskService.createTask("Left behind", due.toISOString(), false, 60));
            verify(customerService.createCustomer("Acme Left", "", []));
            const home = openHome();
            const dayKey = Qt.formatDate(due, "yyyy-MM-dd");
            customerService.filterName = "Acme"; // as the task dialog's customer picker searches
            customerService.loadPage(1);
            taskService.loadPage(1);
            taskService.loadStatistics();
            taskService.loadTasksForRange(dayKey, dayKey);
            verify(taskModel.rowCountQml() > 0);
            verify(customerModel.rowCountQml() > 0);
            verify(taskService.dailyLabels.length > 0);
            verify(taskService.taskCountForDate(dayKey) > 0);
            mouseClick(TestUtil.findByName(home, "logoutButton"));
            tryCompare(stack, "busy", false);
            compare(stack.currentItem.objectName, "loginPage");
            compare(taskModel.rowCountQml(), 0);
            compare(customerModel.rowCountQml(), 0);
            compare(taskService.totalCount, 0);
            compare(taskService.inactiveCount, 0);
            compare(taskService.highLevelCount, 0);
            compare(customerService.totalCount, 0);
            compare(taskService.dailyLabels.length, 0);
            compare(taskService.taskCountForDate(dayKey), 0);
            compare(customerService.filterName, "");

            // Back again, the account finds its own search as it left it.
            verify(TestUtil.signIn(auth, "home_user", "password1"));
            compare(customerService.filterName, "Acme");
            customerService.filterName = "";
        }

        function test_window_starts_at_login_and_toast_opens_task() {
            const win = createTemporaryObject(mainComponent, null);
            verify(win);
            const winStack = findChild(win, "stack");
            tryCompare(winStack, "busy", false);
            compare(winStack.depth, 1);
            compare(winStack.currentItem.objectName, "loginPage");
            compare(winStack.currentItem.stackView, winStack);
            const toast = findChild(win, "toast");
            verify(toast);
            compare(toast.parent, win.contentItem.Overlay.overlay);
            compare(toast.z, 9999);

            // Each reminder replaces the toast's texts; "Show" opens the last one's task.
            notifier.taskDueSoon(16, "Call the bank", "2024-05-01 10:00");
            notifier.taskDueSoon(17, "Send invoice", "2024-05-01 11:30");
            compare(toast.taskId, 17);
            compare(toast.message, "Task expiring soon: Send invoice");
            compare(toast.subMessage, "Expire at: 2024-05-01 11:30");
            toast.activated(toast.taskId);
            tryCompare(winStack, "busy", false);
            compare(winStack.depth, 1);
            const home = winStack.currentItem;
            compare(home.objectName, "homePage");
            compare(home.focusTaskId, 17);
            compare(TestUtil.findByName(home, "topTabs").currentIndex, 0);

            // A second activation keeps the home page on show, with its tab.
            TestUtil.findByName(home, "topTabs").currentIndex = 2;
            toast.activated(18);
            tryCompare(winStack, "busy", false);
            verify(winStack.currentItem === home);
            compare(TestUtil.findByName(home, "topTabs").currentIndex, 2);
        }
    }
}
