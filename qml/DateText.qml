pragma Singleton
pragma ComponentBehavior: Bound
import QtQml
import OrvaneQml

// The texts of a local date-time and of a day that the fields show and the task service
// takes, in the forms the C++ side defines (DateFormats). Qt's formatter writes them in the
// C locale, so the digits stay ASCII whatever the user's locale.
QtObject {
    readonly property string dateTimeFormat: DateFormats.minute
    readonly property string dayFormat: DateFormats.day

    // A text is taken only if it formats back to itself, so that nothing a Qt version's
    // parser lets through (fields without their zeros, a minute that local time skips
    // moved on) can stand for another minute than the one it spells.
    function parseExact(text: var, pattern: string): var {
        if (typeof text !== "string" || text === "")
            return null;
        const d = Date.fromLocaleString(Qt.locale("C"), text, pattern);
        if (isNaN(d.getTime()) || Qt.formatDateTime(d, pattern) !== text)
            return null;
        return d;
    }

    // The local date-time a text names, or null.
    function parse(text: var): var {
        return parseExact(text, dateTimeFormat);
    }

    function format(dateTime: var): string {
        return Qt.formatDateTime(dateTime, dateTimeFormat);
    }

    // Local midnight of the day a key names, or null.
    function parseDay(text: var): var {
        return parseExact(text, dayFormat);
    }

    function formatDay(date: var): string {
        return Qt.formatDateTime(date, dayFormat);
    }
}
