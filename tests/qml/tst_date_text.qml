import QtQuick
import QtTest
import OrvaneQml

// Run in UTC and in zones east (half-hour offset) and west of it, the latter with a
// daylight saving gap: a parser or formatter that slips into UTC, or lets local time
// move a minute, shows up in one of them.
TestCase {
    name: "DateText"

    function parts(d) {
        return d === null ? null : [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes()];
    }

    // 2026-03-08 02:30 is skipped where clocks move forward that night (New York).
    function localMinuteExists(y, m, d, h, mi) {
        return parts(new Date(y, m - 1, d, h, mi)).join() === [y, m, d, h, mi].join();
    }

    function test_parse_data() {
        return [{
                "tag": "picker form",
                "text": "2026-03-22 18:50",
                "parts": [2026, 3, 22, 18, 50]
            }, {
                "tag": "midnight",
                "text": "2026-01-01 00:00",
                "parts": [2026, 1, 1, 0, 0]
            }, {
                "tag": "leap day",
                "text": "2024-02-29 12:00",
                "parts": [2024, 2, 29, 12, 0]
            }, {
                "tag": "29 February of a common year",
                "text": "2026-02-29 12:00",
                "parts": null
            }, {
                "tag": "30 February",
                "text": "2026-02-30 10:00",
                "parts": null
            }, {
                "tag": "month 13",
                "text": "2026-13-01 10:00",
                "parts": null
            }, {
                "tag": "25:00",
                "text": "2026-03-01 25:00",
                "parts": null
            }, {
                "tag": "24:00",
                "text": "2026-03-01 24:00",
                "parts": null
            }, {
                "tag": "unpadded",
                "text": "2026-1-5 9:00",
                "parts": null
            }, {
                "tag": "ISO separator",
                "text": "2026-03-01T10:00",
                "parts": null
            }, {
                "tag": "trailing text",
                "text": "2026-03-01 10:00 x",
                "parts": null
            }, {
                "tag": "leading space",
                "text": " 2026-03-01 10:00",
                "parts": null
            }, {
                "tag": "whitespace",
                "text": "   ",
                "parts": null
            }, {
                "tag": "empty",
                "text": "",
                "parts": null
            }, {
                "tag": "null",
                "text": null,
                "parts": null
            }, {
                "tag": "daylight saving gap",
                "text": "2026-03-08 02:30",
                "parts": localMinuteExists(2026, 3, 8, 2, 30) ? [2026, 3, 8, 2, 30] : null
            }];
    }

    function test_parse(data) {
        const d = DateText.parse(data.text);
        compare(parts(d), data.parts);
        if (d !== null)
            compare(DateText.format(d), data.text);
    }

    function test_parse_day_data() {
        return [{
                "tag": "day key",
                "text": "2026-03-05",
                "parts": [2026, 3, 5, 0, 0]
            }, {
                "tag": "no such day",
                "text": "2026-04-31",
                "parts": null
            }, {
                "tag": "with a time",
                "text": "2026-03-05 10:00",
                "parts": null
            }, {
                "tag": "unpadded",
                "text": "2026-3-5",
                "parts": null
            }];
    }

    function test_parse_day(data) {
        const d = DateText.parseDay(data.text);
        compare(parts(d), data.parts);
        if (d !== null)
            compare(DateText.formatDay(d), data.text);
    }

    // Just after midnight and just before it: the local day, not the UTC one.
    function test_format_data() {
        return [{
                "tag": "padding",
                "date": new Date(2026, 0, 5, 9, 7),
                "text": "2026-01-05 09:07",
                "day": "2026-01-05"
            }, {
                "tag": "after midnight",
                "date": new Date(2026, 2, 5, 0, 30),
                "text": "2026-03-05 00:30",
                "day": "2026-03-05"
            }, {
                "tag": "before midnight",
                "date": new Date(2026, 2, 5, 23, 30, 59),
                "text": "2026-03-05 23:30",
                "day": "2026-03-05"
            }];
    }

    function test_format(data) {
        compare(DateText.format(data.date), data.text);
        compare(DateText.formatDay(data.date), data.day);
    }
}
