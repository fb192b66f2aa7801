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

// Text colour of a task by its state: a done one grey, a pending one past its due time in
// a warm colour of its own (grey would read as done), others white. Each reads at 4.5:1 or
// more on every background of the tables, chips and lists, the selected row's included.
function taskTextColor(done, overdue) {
    if (done)
        return "#b0b0b0"
    return overdue ? "#ffab91" : "#ffffff"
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

// Rich text of a day-list entry or calendar chip: the level square, then the
// entry's label, which carries task and customer names and is escaped here; a done
// task is ticked and struck through.
function taskLabelHtml(band, label, done) {
    const text = escapeHtml(label)
    return "<font color='" + levelColor(band) + "'>&#9632;</font> "
        + (done ? "&#10003; <s>" + text + "</s>" : text)
}
