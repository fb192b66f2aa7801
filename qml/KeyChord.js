.pragma library

// The keys that open what a control offers besides its own typing, one place for every page.

// A field that is filled from a picker (customer, due time): Return, Space or Alt+Down.
function opensPicker(event) {
    if (event.key === Qt.Key_Down)
        return event.modifiers === Qt.AltModifier
    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
        return event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
    return false
}

// The context menu of a row or entry: the Menu key or Shift+F10.
function opensMenu(event) {
    return event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)
}

// Tab follows the order in which a dialog's parts were made, which puts the buttons at its
// foot before its content: each opening puts title bar, content and buttons in reading order.
function readingOrder(dialog) {
    dialog.aboutToShow.connect(() => placeParts(dialog))
}

// Tab follows the order of an item's children; taking a child out and back makes it the last.
function placeParts(dialog) {
    const content = dialog.contentItem
    const host = content ? content.parent : null
    if (!host)
        return
    for (const part of [content, dialog.footer]) {
        if (part && part.parent === host) {
            part.parent = null
            part.parent = host
        }
    }
}
