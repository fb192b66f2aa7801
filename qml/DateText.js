.pragma library

// The texts of a local date-time ("yyyy-MM-dd HH:mm") and of a day ("yyyy-MM-dd") that
// the fields show and the task service takes. Qt's formatter writes them in the C locale,
// so the digits stay ASCII whatever the user's locale.

const dateTimeFormat = "yyyy-MM-dd HH:mm"
const dayFormat = "yyyy-MM-dd"

// A text is taken only if it formats back to itself, so that nothing a Qt version's
// parser lets through (fields without their zeros, a minute that local time skips
// moved on) can stand for another minute than the one it spells.
function parseExact(text, pattern) {
    if (typeof text !== "string" || text === "")
        return null
    const d = Date.fromLocaleString(Qt.locale("C"), text, pattern)
    if (isNaN(d.getTime()) || Qt.formatDateTime(d, pattern) !== text)
        return null
    return d
}

// The local date-time a text names, or null.
function parse(text) {
    return parseExact(text, dateTimeFormat)
}

function format(dateTime) {
    return Qt.formatDateTime(dateTime, dateTimeFormat)
}

// Local midnight of the day a key names, or null.
function parseDay(text) {
    return parseExact(text, dayFormat)
}

function formatDay(date) {
    return Qt.formatDateTime(date, dayFormat)
}
