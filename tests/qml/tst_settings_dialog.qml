import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 900
    height: 700

    Component {
        id: dialogComponent
        SettingsDialog {
        }
    }
    Component {
        id: restoredSpy
        SignalSpy {
            target: backups
            signalName: "restored"
        }
    }

    TestCase {
        id: testCase
        name: "SettingsDialog"
        when: windowShown

        function init() {
            settings.notifyMinutes = 10;
            settings.dbPath = "";
            settings.keepRemindingWhenClosed = false;
        }

        function openDialog() {
            const dialog = createTemporaryObject(dialogComponent, top);
            verify(dialog);
            dialog.open();
            tryCompare(dialog, "opened", true);
            return dialog;
        }

        function find(dialog, name) {
            const item = TestUtil.findByName(dialog.contentItem, name);
            verify(item, name);
            return item;
        }

        function footerButton(dialog, text) {
            return TestUtil.findFirst(dialog.footer, item => item.text === text);
        }

        function test_stored_lead_time_is_limited_data() {
            return [{
                    "tag": "inside",
                    "stored": 30,
                    "shown": 30
                }, {
                    "tag": "zero",
                    "stored": 0,
                    "shown": 1
                }, {
                    "tag": "above a day",
                    "stored": 5000,
                    "shown": 1440
                }];
        }

        function test_stored_lead_time_is_limited(data) {
            settings.notifyMinutes = data.stored;
            const dialog = openDialog();
            compare(find(dialog, "minutesBox").value, data.shown);
            compare(settings.notifyMinutes, data.shown);
        }

        function test_typed_lead_time_data() {
            return [{
                    "tag": "inside",
                    "typed": "45",
                    "stored": 45
                }, {
                    "tag": "too large",
                    "typed": "9999",
                    "stored": 1440
                }, {
                    "tag": "zero",
                    "typed": "0",
                    "stored": 1
                }];
        }

        function test_typed_lead_time(data) {
            const dialog = openDialog();
            const box = find(dialog, "minutesBox");
            mouseClick(box.contentItem);
            box.contentItem.selectAll();
            TestUtil.typeText(testCase, data.typed);
            keyClick(Qt.Key_Return);
            compare(settings.notifyMinutes, data.stored);
            compare(box.value, data.stored);
        }

        function test_each_step_is_stored_and_cancel_keeps_it() {
            const dialog = openDialog();
            const box = find(dialog, "minutesBox");
            mouseClick(box.up.indicator);
            compare(settings.notifyMinutes, 11);
            mouseClick(box.up.indicator);
            compare(settings.notifyMinutes, 12);
            mouseClick(footerButton(dialog, "Cancel"));
            tryCompare(dialog, "visible", false);
            compare(settings.notifyMinutes, 12);
        }

        // Only a regular file that can be read is played; the dialog says so of anything else.
        function test_sound_that_cannot_be_played_data() {
            return [{
                    "tag": "a sound",
                    "url": Qt.resolvedUrl("data/chime.wav"),
                    "warned": false
                }, {
                    "tag": "none",
                    "url": "",
                    "warned": false
                }, {
                    "tag": "a folder",
                    "url": Qt.resolvedUrl("data"),
                    "warned": true
                }, {
                    "tag": "a device",
                    "url": "/dev/zero",
                    "warned": true
                }, {
                    "tag": "missing",
                    "url": Qt.resolvedUrl("data/gone.wav"),
                    "warned": true
                }];
        }

        function test_sound_that_cannot_be_played(data) {
            settings.soundFile = data.url;
            const dialog = openDialog();
            const warning = find(dialog, "soundUnplayable");
            compare(warning.visible, data.warned);
            compare(warning.text, "This file cannot be played: reminders stay silent.");
            settings.soundFile = "";
        }

        // Scrolled to the end, where the backup and database buttons are.
        function scrolledDown(dialog, name) {
            const scroller = dialog.contentItem;
            scroller.ScrollBar.vertical.position = 1 - scroller.ScrollBar.vertical.size;
            const item = find(dialog, name);
            const inView = item.mapToItem(scroller, 0, 0);
            verify(inView.y >= 0 && inView.y + item.height <= scroller.height, name);
            return item;
        }

        // Signed in, as the dialog is only reached from the home page: the restore is the account's.
        function test_back_up_now_then_restore() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("restorer"), "password1"));
            const dialog = openDialog();
            mouseClick(scrolledDown(dialog, "backUpNow"));
            tryCompare(backups, "busy", false);
            const newest = find(dialog, "newestBackup");
            verify(backups.newest !== "");
            compare(newest.text, "Newest backup: " + backups.newest);
            compare(find(dialog, "backupMessage").text, "Backed up at " + backups.newest + ".");
            mouseClick(scrolledDown(dialog, "restoreBackup"));
            const restore = TestUtil.findByName(dialog, "restoreDialog");
            tryCompare(restore, "opened", true);
            const choice = TestUtil.findByName(restore, "backupChoice");
            compare(choice.count, backups.backups.length);
            compare(choice.currentText, backups.backups[0].label);
            compare(choice.currentValue, backups.backups[0].path);
            const restored = createTemporaryObject(restoredSpy, testCase);
            mouseClick(TestUtil.findByName(restore, "restoreChosen"));
            tryCompare(restore, "visible", false);
            tryCompare(restored, "count", 1);
            compare(find(dialog, "backupMessage").text, "Restored; Dayledger starts again.");
            auth.logout();
        }

        function test_keep_reminding_box_follows_the_setting() {
            settings.keepRemindingWhenClosed = true;
            const dialog = openDialog();
            const box = find(dialog, "keepRemindingBox");
            compare(box.text, "Keep reminding when the window is closed");
            verify(box.checked);
            mouseClick(box);
            compare(settings.keepRemindingWhenClosed, false);
            mouseClick(box);
            compare(settings.keepRemindingWhenClosed, true);
            settings.keepRemindingWhenClosed = false;
            verify(!box.checked);
        }

        function test_refused_sync_address_is_said_at_the_field() {
            verify(TestUtil.signIn(auth, "sync_user", "password1"));
            const dialog = openDialog();
            const message = find(dialog, "syncAddressMessage");
            verify(!message.visible);
            find(dialog, "syncServerField").text = "http://dav.example.org/";
            find(dialog, "syncUserField").text = "reader";
            find(dialog, "syncFindLists").clicked();
            compare(message.text, "The server must be reached over https: plain http is only for this machine.");
            verify(message.visible);
            compare(message.Accessible.name, message.text);
            verify(!syncService.configured);
            auth.logout();
        }

        function test_use_default_empties_the_path() {
            settings.dbPath = "/srv/ledgers/shop.db";
            const dialog = openDialog();
            const field = find(dialog, "dbPathField");
            compare(field.text, "/srv/ledgers/shop.db");
            compare(field.placeholderText, defaultDbPath);

            // The dialog stays inside a window of 700, its content scrolling down to the buttons.
            verify(dialog.y >= 0 && dialog.y + dialog.height <= top.height);
            const scroller = dialog.contentItem;
            scroller.ScrollBar.vertical.position = 1 - scroller.ScrollBar.vertical.size;
            const button = find(dialog, "useDefaultDb");
            const inView = button.mapToItem(scroller, 0, 0);
            verify(inView.y >= 0 && inView.y + button.height <= scroller.height);
            mouseClick(button);
            compare(settings.dbPath, "");
            compare(field.text, "");
            // The field still follows the setting, as after a later "Choose DB".
            settings.dbPath = "file:///srv/ledgers/other.db";
            compare(field.text, "/srv/ledgers/other.db");
        }
    }
}
