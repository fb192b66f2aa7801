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
