.pragma library

// Escapes user text for a rich-text label, so that "<" and "&" show as typed.
function escapeHtml(text) {
    return String(text === undefined || text === null ? "" : text)
        .replace(/&/g, "&amp;")
        .replace(/</g, "&lt;")
        .replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;")
}

// What a screen reader says after a task's name about its state.
function taskStateText(done, overdue) {
    if (done)
        return qsTr("done")
    return overdue ? qsTr("overdue") : ""
}

// What a screen reader says for a table cell read on its own: the column and the row
// come with the value ("Level 60, row 2 of 25").
function cellAccessibleName(header, value, row, rowCount) {
    const shown = value === undefined || value === null ? "" : String(value)
    return qsTr("%1 %2, row %3 of %4").arg(header).arg(shown).arg(row + 1).arg(rowCount)
}

// Rich text of a day-list entry or calendar chip: the level square in the level's colour,
// then the entry's label, which carries task and customer names and is escaped here; a
// done task is ticked and struck through.
function taskLabelHtml(levelColor, label, done) {
    const text = escapeHtml(label)
    return "<font color='" + levelColor + "'>&#9632;</font> "
        + (done ? "&#10003; <s>" + text + "</s>" : text)
}

// Where a line of user text starts: at the layout's start edge, whatever the script of its
// first word, so an Arabic name lines up with the Latin ones around it.
function startAlignment() {
    return Qt.application.layoutDirection === Qt.RightToLeft ? Qt.AlignRight : Qt.AlignLeft
}
