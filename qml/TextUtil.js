.pragma library

// Escapes user text for a rich-text label, so that "<" and "&" show as typed.
function escapeHtml(text) {
    return String(text === undefined || text === null ? "" : text)
        .replace(/&/g, "&amp;")
        .replace(/</g, "&lt;")
        .replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;")
}

// Colour of a level mark: low up to 20, medium up to 50, high above.
function levelColor(level) {
    var n = Number(level)
    if (n <= 20)
        return "#ffffff"
    if (n <= 50)
        return "#4da6ff"
    return "#b266ff"
}

// Rich text of a day-list entry or calendar chip: the level square, then the
// entry's label, which carries task and customer names and is escaped here.
function taskLabelHtml(level, label) {
    return "<font color='" + levelColor(level) + "'>&#9632;</font> " + escapeHtml(label)
}
