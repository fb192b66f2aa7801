import QtQuick
import QtQuick.Controls
import QtMultimedia
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 400
    height: 300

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
        id: plainTextComponent
        Text {
            textFormat: Text.PlainText
        }
    }

    TestCase {
        id: testCase
        name: "Toast"
        when: windowShown

        property var win: null
        property var toast: null

        function init() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("toast"), "password1"));
            win = createTemporaryObject(mainComponent, null);
            verify(win);
            toast = findChild(win, "toast");
            verify(toast);
            verify(!toast.visible);
        }

        function cleanup() {
            notifier.stopSound();
            auth.logout();
        }

        function line(name) {
            return TestUtil.findByName(toast.contentItem, name);
        }

        function button(name) {
            return TestUtil.findByName(toast.contentItem, name);
        }

        // A line shows as typed when it is as wide as the same text laid out plain.
        function verifyLiteral(label, text) {
            compare(label.text, text);
            const plain = createTemporaryObject(plainTextComponent, top, {
                    "text": text,
                    "font": label.font
                });
            compare(label.implicitWidth, plain.implicitWidth);
        }

        function test_lines_data() {
            return [{
                    "tag": "reminder",
                    "id": 5,
                    "name": "Call Bob",
                    "due": "2026-03-22 18:50",
                    "message": "Task expiring soon: Call Bob",
                    "sub": "Expire at: 2026-03-22 18:50"
                }, {
                    "tag": "markup in the name",
                    "id": 8,
                    "name": "<b>Call</b> & <img src=\"x.png\"> co",
                    "due": "2026-03-22 18:50",
                    "message": "Task expiring soon: <b>Call</b> & <img src=\"x.png\"> co",
                    "sub": "Expire at: 2026-03-22 18:50"
                }, {
                    "tag": "no second line",
                    "id": 6,
                    "direct": true,
                    "message": "Plain <i>note</i>",
                    "sub": ""
                }];
        }

        function test_lines(data) {
            if (data.direct)
                toast.showToast(data.id, data.message, data.sub);
            else
                notifier.taskDueSoon(data.id, data.name, data.due);
            tryCompare(toast, "opened", true);
            compare(toast.taskId, data.id);
            verifyLiteral(line("toastMessage"), data.message);
            verifyLiteral(line("toastSubMessage"), data.sub);
            compare(line("toastSubMessage").visible, data.sub !== "");
            compare(toast.x, win.width - toast.width - 20);
            // A screen reader reads it out as it comes, both lines, as typed.
            compare(toast.contentItem.Accessible.role, Accessible.AlertMessage);
            compare(toast.contentItem.Accessible.name, data.sub !== "" ? data.message + " " + data.sub : data.message);
        }

        // A reminder is its user's: it closes with his sign-out, and its Show leads nobody else,
        // nor nobody at all, to his task.
        function test_reminder_belongs_to_its_user() {
            const activated = createTemporaryObject(signalSpy, testCase, {
                    "target": toast,
                    "signalName": "activated"
                });
            notifier.taskDueSoon(5, "Call Bob", "2026-03-22 18:50");
            tryCompare(toast, "opened", true);
            compare(toast.userId, auth.userId);
            auth.logout();
            tryCompare(toast, "visible", false);
            for (const signIn of [false, true]) {
                if (signIn)
                    verify(TestUtil.signIn(auth, TestUtil.uniqueName("someone_else"), "password1"));
                toast.open();
                tryCompare(toast, "opened", true);
                mouseClick(button("toastShow"));
                tryCompare(toast, "visible", false);
                compare(activated.count, 0);
                compare(findChild(win, "stack").currentItem.objectName, "loginPage");
            }
        }

        // Bottom right, but above the pager rows with their page-size boxes.
        function test_clear_of_the_pagers_data() {
            return [{
                    "tag": "tasks",
                    "tab": 0,
                    "page": "tasksPage"
                }, {
                    "tag": "customers",
                    "tab": 2,
                    "page": "customersPage"
                }];
        }

        function test_clear_of_the_pagers(data) {
            const stack = findChild(win, "stack");
            stack.replace(homeComponent, {
                    "stackView": stack,
                    "initialTabIndex": data.tab
                });
            tryCompare(stack, "busy", false);
            const page = TestUtil.findByName(stack.currentItem, data.page);
            tryVerify(() => page.visible);
            toast.showToast(5, "Task expiring soon: Call Bob", "Expire at: 2026-03-22 18:50");
            tryCompare(toast, "opened", true);
            waitForRendering(toast.contentItem);
            verify(toast.x + toast.width <= win.width - 20);
            const bottom = toast.y + toast.height;
            for (const name of ["pageSizeBox", "nextButton", "prevButton"]) {
                const item = TestUtil.findByName(page, name);
                if (!item)
                    continue;
                const at = item.mapToItem(toast.parent, 0, 0);
                verify(bottom <= at.y || toast.x >= at.x + item.width, name + " at " + at.y + " under the toast ending at " + bottom);
            }
            verify(TestUtil.findByName(page, "pageSizeBox"));
        }

        // Every button silences the sound and closes the toast; only Show opens the task.
        function test_buttons_data() {
            return [{
                    "tag": "Show",
                    "button": "toastShow",
                    "signal": "activated"
                }, {
                    "tag": "Snooze 10 min",
                    "button": "toastSnooze",
                    "signal": "snoozed"
                }, {
                    "tag": "Dismiss",
                    "button": "toastDismiss",
                    "signal": "dismissed"
                }];
        }

        function test_buttons(data) {
            const spies = {};
            for (const name of ["activated", "snoozed", "dismissed"])
                spies[name] = createTemporaryObject(signalSpy, testCase, {
                        "target": toast,
                        "signalName": name
                    });
            notifier.player.source = Qt.resolvedUrl("data/chime.wav");
            notifier.player.play();
            tryCompare(notifier.player, "playbackState", MediaPlayer.PlayingState);
            toast.showToast(7, "Task expiring soon: x", "Expire at: y");
            tryCompare(toast, "opened", true);
            const shown = button(data.button);
            compare(shown.text, data.tag);
            mouseClick(shown);
            compare(notifier.player.playbackState, MediaPlayer.StoppedState);
            tryCompare(toast, "visible", false);
            for (const name in spies)
                compare(spies[name].count, name === data.signal ? 1 : 0, name);
            compare(spies[data.signal].signalArguments[0][0], 7);
        }

        function test_newer_reminder_replaces_and_show_opens_it() {
            const due = new Date(Date.now() + 5 * 60 * 1000);
            verify(taskService.createTask("Second", due, false, 10));
            const task = taskService.nextDueTask(10);
            compare(task.name, "Second");
            notifier.taskDueSoon(999, "First", "2026-01-01 10:00");
            tryCompare(toast, "opened", true);
            notifier.taskDueSoon(task.id, task.name, task.expire_at_text);
            verify(toast.opened);
            compare(toast.taskId, task.id);
            compare(line("toastMessage").text, "Task expiring soon: Second");
            compare(line("toastSubMessage").text, "Expire at: " + task.expire_at_text);
            mouseClick(button("toastShow"));
            const stack = findChild(win, "stack");
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "homePage");
            tryCompare(stack, "busy", false);
            const home = stack.currentItem;
            compare(home.focusTaskId, task.id);
            compare(TestUtil.findByName(home, "topTabs").currentIndex, 0);
            const tasksPage = TestUtil.findByName(home, "tasksPage");
            verify(tasksPage.visible);
            tryVerify(() => tasksPage.isTaskDialogOpen());
            const dialog = TestUtil.findByName(tasksPage, "taskDialog");
            compare(dialog.editingId, task.id);
            compare(TestUtil.findByName(dialog, "nameField").text, "Second");
        }
    }

    Component {
        id: signalSpy
        SignalSpy {
        }
    }
}
