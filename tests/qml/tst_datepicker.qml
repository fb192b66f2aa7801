import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 800
    height: 600

    Component {
        id: pickerComponent
        MyDatePicker {
            locale: Qt.locale("en_EN")
        }
    }

    TestCase {
        id: testCase
        name: "MyDatePicker"
        when: windowShown

        function day(y, m, d) {
            return new Date(y, m - 1, d);
        }

        function sameDay(a, b) {
            return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
        }

        function test_arrow_keys_data() {
            return [{
                    "tag": "Right on the last day of a month",
                    "start": day(2024, 1, 31),
                    "key": Qt.Key_Right,
                    "expect": day(2024, 2, 1)
                }, {
                    "tag": "Right on New Year's Eve",
                    "start": day(2024, 12, 31),
                    "key": Qt.Key_Right,
                    "expect": day(2025, 1, 1)
                }, {
                    "tag": "Left on New Year's Day",
                    "start": day(2025, 1, 1),
                    "key": Qt.Key_Left,
                    "expect": day(2024, 12, 31)
                }, {
                    "tag": "Up from the 3rd",
                    "start": day(2024, 3, 3),
                    "key": Qt.Key_Up,
                    "expect": day(2024, 2, 25)
                }, {
                    "tag": "Down across a leap day",
                    "start": day(2024, 2, 26),
                    "key": Qt.Key_Down,
                    "expect": day(2024, 3, 4)
                }, {
                    "tag": "Down across the year end",
                    "start": day(2024, 12, 28),
                    "key": Qt.Key_Down,
                    "expect": day(2025, 1, 4)
                }];
        }

        function test_arrow_keys(data) {
            const picker = createTemporaryObject(pickerComponent, top);
            const spy = createTemporaryObject(signalSpyComponent, top, {
                    "target": picker,
                    "signalName": "dateSelected"
                });
            picker.selectDate(data.start);
            verify(picker.activeFocus, "selecting a day takes the keyboard focus");
            spy.clear();
            keyClick(data.key);
            verify(sameDay(picker.selectedDate, data.expect), picker.selectedDate.toString());
            compare(picker.selectedDate.getHours(), 0);
            compare(picker.selectedTime, data.expect.getTime());
            compare(picker.month, data.expect.getMonth());
            compare(picker.year, data.expect.getFullYear());
            compare(spy.count, 1);
            verify(sameDay(spy.signalArguments[0][0], data.expect));
        }

        function test_month_buttons_data() {
            return [{
                    "tag": "previous month in January",
                    "month": 0,
                    "year": 2024,
                    "button": "prevMonthButton",
                    "expectMonth": 11,
                    "expectYear": 2023,
                    "label": "December 2023"
                }, {
                    "tag": "next month in December",
                    "month": 11,
                    "year": 2024,
                    "button": "nextMonthButton",
                    "expectMonth": 0,
                    "expectYear": 2025,
                    "label": "January 2025"
                }, {
                    "tag": "previous month mid-year",
                    "month": 6,
                    "year": 2024,
                    "button": "prevMonthButton",
                    "expectMonth": 5,
                    "expectYear": 2024,
                    "label": "June 2024"
                }];
        }

        function test_month_buttons(data) {
            const picker = createTemporaryObject(pickerComponent, top);
            const selected = day(data.year, data.month + 1, 15);
            picker.selectDate(selected);
            mouseClick(TestUtil.findByName(picker, data.button));
            compare(picker.month, data.expectMonth);
            compare(picker.year, data.expectYear);
            compare(TestUtil.findByName(picker, "monthLabel").text, data.label);
            verify(sameDay(picker.selectedDate, selected), "the selected day stays");
        }

        function test_tapping_a_day_selects_it() {
            const picker = createTemporaryObject(pickerComponent, top);
            picker.selectDate(day(2024, 5, 2));
            // Only the shown month has a 15th between its leading and trailing days.
            const cell = TestUtil.findFirst(TestUtil.findByName(picker, "monthGrid"), item => item.text === "15" || item.text === 15);
            verify(cell);
            mouseClick(cell);
            verify(sameDay(picker.selectedDate, day(2024, 5, 15)));
            verify(picker.activeFocus);
        }

        // The calendar page's weeks start on Monday; the picker's follow in every language,
        // also where the locale's own weeks start on Sunday. The names stay the locale's.
        function test_weeks_start_on_monday_data() {
            return [{
                    "tag": "en_US, whose weeks start on Sunday",
                    "locale": "en_US",
                    "monday": "Mon",
                    "label": "May 2024"
                }, {
                    "tag": "de_DE",
                    "locale": "de_DE",
                    "monday": "Mo",
                    "label": "Mai 2024"
                }, {
                    "tag": "C",
                    "locale": "C",
                    "monday": "Mon",
                    "label": "May 2024"
                }];
        }

        function test_weeks_start_on_monday(data) {
            const picker = createTemporaryObject(pickerComponent, top, {
                    "locale": Qt.locale(data.locale)
                });
            picker.selectDate(day(2024, 5, 15));
            waitForRendering(picker);
            const leftmost = items => items.reduce((a, b) => (b.y < a.y || (b.y === a.y && b.x < a.x)) ? b : a);
            const names = TestUtil.findAll(TestUtil.findByName(picker, "dayOfWeekRow"), item => item.shortName !== undefined);
            compare(names.length, 7);
            const first = leftmost(names);
            compare(first.day, Qt.Monday);
            verify(first.shortName.startsWith(data.monday), first.shortName);
            const cells = TestUtil.findAll(TestUtil.findByName(picker, "monthGrid"), item => item.cellDate !== undefined);
            compare(leftmost(cells).cellDate.getDay(), 1, "the first cell is a Monday");
            compare(TestUtil.findByName(picker, "monthLabel").text, data.label);
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {
        }
    }

    TestCase {
        id: popupCase
        name: "DateTimePopup"
        when: windowShown

        property var popupComponent: Qt.createComponent("qrc:/qt/qml/OrvaneQml/DateTimePopup.qml")

        function makePopup(props) {
            compare(popupComponent.status, Component.Ready, popupComponent.errorString());
            return createTemporaryObject(popupComponent, top, props || {});
        }

        function test_ctrl_arrows_data() {
            return [{
                    "tag": "hour stops at 23",
                    "h": 23,
                    "m": 10,
                    "keys": ["Ctrl+Up"],
                    "eh": 23,
                    "em": 10
                }, {
                    "tag": "hour stops at 0",
                    "h": 0,
                    "m": 10,
                    "keys": ["Ctrl+Down"],
                    "eh": 0,
                    "em": 10
                }, {
                    "tag": "minute stops at 59",
                    "h": 12,
                    "m": 59,
                    "keys": ["Ctrl+Right"],
                    "eh": 12,
                    "em": 59
                }, {
                    "tag": "minute stops at 0",
                    "h": 12,
                    "m": 0,
                    "keys": ["Ctrl+Left"],
                    "eh": 12,
                    "em": 0
                }, {
                    "tag": "steps inside the range",
                    "h": 10,
                    "m": 30,
                    "keys": ["Ctrl+Up", "Ctrl+Right", "Ctrl+Right", "Ctrl+Down", "Ctrl+Down", "Ctrl+Left"],
                    "eh": 9,
                    "em": 31
                }, {
                    "tag": "off in a variant without shortcuts",
                    "h": 10,
                    "m": 30,
                    "keys": ["Ctrl+Up", "Ctrl+Right"],
                    "eh": 10,
                    "em": 30,
                    "noShortcuts": true
                }];
        }

        function test_ctrl_arrows(data) {
            const popup = makePopup({
                    "shortcutsEnabled": !data.noShortcuts
                });
            const start = new Date(2024, 4, 10, data.h, data.m);
            popup.openAt(start);
            tryCompare(popup, "opened", true);
            compare(popup.hourBox.value, data.h);
            compare(popup.minuteBox.value, data.m);
            for (const k of data.keys)
                keySequence(k);
            compare(popup.hourBox.value, data.eh);
            compare(popup.minuteBox.value, data.em);
            compare(popup.tmpDate.getHours(), data.eh);
            compare(popup.tmpDate.getMinutes(), data.em);
            // (Without the shortcuts the keys reach the picker, which moves the day.)
            if (!data.noShortcuts)
                compare(popup.tmpDate.getDate(), 10, "the date never changes");
        }

        function test_picking_a_day_keeps_the_time_and_return_confirms() {
            const popup = makePopup();
            const spy = createTemporaryObject(signalSpyComponent, top, {
                    "target": popup,
                    "signalName": "confirmed"
                });
            popup.openAt(new Date(2024, 0, 31, 18, 45, 33, 120));
            tryCompare(popup, "opened", true);
            verify(popup.picker.activeFocus, "the arrow keys move the day at once");
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Return);
            tryCompare(popup, "visible", false);
            compare(spy.count, 1);
            const got = spy.signalArguments[0][0];
            compare(popup.format(got), "2024-02-01 18:45");
            compare(got.getSeconds(), 0);
            compare(got.getMilliseconds(), 0);
        }

        function test_typed_value_then_return_data() {
            return [{
                    "tag": "typed hour",
                    "box": "hourBox",
                    "digits": [Qt.Key_1, Qt.Key_5],
                    "expect": "2024-07-04 15:05"
                }, {
                    "tag": "typed minutes",
                    "box": "minuteBox",
                    "digits": [Qt.Key_4, Qt.Key_2],
                    "expect": "2024-07-04 09:42"
                }, {
                    "tag": "hour out of range",
                    "box": "hourBox",
                    "digits": [Qt.Key_9, Qt.Key_9],
                    "expect": "2024-07-04 09:05"
                }];
        }

        // Return confirms while the typed digits are still only in the box's editor.
        function test_typed_value_then_return(data) {
            const popup = makePopup();
            const spy = createTemporaryObject(signalSpyComponent, top, {
                    "target": popup,
                    "signalName": "confirmed"
                });
            popup.openAt(new Date(2024, 6, 4, 9, 5));
            tryCompare(popup, "opened", true);
            const editor = popup[data.box].contentItem;
            mouseClick(editor);
            editor.selectAll();
            for (const k of data.digits)
                keyClick(k);
            keyClick(Qt.Key_Return);
            tryCompare(popup, "visible", false);
            compare(spy.count, 1);
            compare(popup.format(spy.signalArguments[0][0]), data.expect);
        }

        function test_buttons_data() {
            return [{
                    "tag": "OK",
                    "button": "okButton",
                    "confirmed": 1
                }, {
                    "tag": "Cancel",
                    "button": "cancelButton",
                    "confirmed": 0
                }];
        }

        function test_buttons(data) {
            const popup = makePopup();
            const spy = createTemporaryObject(signalSpyComponent, top, {
                    "target": popup,
                    "signalName": "confirmed"
                });
            popup.openAt(new Date(2024, 6, 4, 9, 5));
            tryCompare(popup, "opened", true);
            mouseClick(TestUtil.findByName(popup.contentItem, data.button));
            tryCompare(popup, "visible", false);
            compare(spy.count, data.confirmed);
            if (data.confirmed)
                compare(popup.format(spy.signalArguments[0][0]), "2024-07-04 09:05");
        }

        function test_parse_text_data() {
            return [{
                    "tag": "user form",
                    "text": "2024-03-09 07:05",
                    "expect": "2024-03-09 07:05"
                }, {
                    "tag": "empty",
                    "text": "",
                    "expect": "fallback"
                }, {
                    "tag": "no such day",
                    "text": "2024-02-30 10:00",
                    "expect": "fallback"
                }, {
                    "tag": "no such hour",
                    "text": "2024-02-10 24:00",
                    "expect": "fallback"
                }, {
                    "tag": "garbage",
                    "text": "soon",
                    "expect": "fallback"
                }];
        }

        function test_parse_text(data) {
            const popup = makePopup();
            const fallback = new Date(2000, 0, 1, 0, 0);
            const got = popup.parseText(data.text, fallback);
            compare(got === fallback ? "fallback" : popup.format(got), data.expect);
        }
    }
}
