.pragma library

// Escapes user text for a rich-text label, so that "<" and "&" show as typed.
function escapeHtml(text) {
    return String(text === undefined || text === null ? "" : text)
        .replace(/&/g, "&amp;")
        .replace(/</g, "&lt;")
        .replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;")
}

// Colour of a level mark by its band (taskService.levelBand: 0 low, 1 medium, 2 high).
function levelColor(band) {
    switch (band) {
    case 0: return "#ffffff"
    case 1: return "#4da6ff"
    default: return "#b266ff"
    }
}

// Rich text of a day-list entry or calendar chip: the level square, then the
// entry's label, which carries task and customer names and is escaped here.
function taskLabelHtml(band, label) {
    return "<font color='" + levelColor(band) + "'>&#9632;</font> " + escapeHtml(label)
}
