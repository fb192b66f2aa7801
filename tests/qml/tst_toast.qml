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

        function test_lines_data() {
            return [{
                    "tag": "reminder",
                    "id": 5,
                    "name": "Call Bob",
                    "due": "2026-03-22 18:50",
                    "message": "Task expiring soon: Call Bob",
                    "sub": "Expire at: 2026-03-22 18:50"
                }, {
                    "tag": "no second line",
                    "id": 6,
                    "direct": true,
                    "message": "Plain note",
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
            compare(line("toastMessage").text, data.message);
            compare(line("toastSubMessage").text, data.sub);
            compare(line("toastSubMessage").visible, data.sub !== "");
            compare(toast.x, win.width - toast.width - 20);
            compare(toast.y, win.height - toast.height - 20);
        }

        // Either button silences the sound and closes the toast; only Show opens the task.
        function test_buttons_data() {
            return [{
                    "tag": "Show",
                    "button": "toastShow",
                    "activates": true
                }, {
                    "tag": "Dismiss",
                    "button": "toastDismiss",
                    "activates": false
                }];
        }

        function test_buttons(data) {
            const activated = createTemporaryObject(signalSpy, testCase, {
                    "target": toast,
                    "signalName": "activated"
                });
            notifier.player.source = Qt.resolvedUrl("data/chime.wav");
            notifier.player.play();
            tryCompare(notifier.player, "playbackState", MediaPlayer.PlayingState);
            toast.showToast(7, "Task expiring soon: x", "Expire at: y");
            tryCompare(toast, "opened", true);
            mouseClick(button(data.button));
            compare(notifier.player.playbackState, MediaPlayer.StoppedState);
            tryCompare(toast, "visible", false);
            compare(activated.count, data.activates ? 1 : 0);
            if (data.activates)
                compare(activated.signalArguments[0][0], 7);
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
