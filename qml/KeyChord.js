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

// Tab and Shift+Tab on an entry of a list go by the entries' order, which the list's own
// children need not keep (an entry added later is its last child); past either end on to
// what comes before or after the list. Returns whether the key was one of them.
function stepThroughList(event, list, index) {
    const forward = event.key === Qt.Key_Tab && event.modifiers === Qt.NoModifier
    const backward = event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && event.modifiers === Qt.ShiftModifier)
    if (!forward && !backward)
        return false
    const reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
    const target = index + (forward ? 1 : -1)
    if (target >= 0 && target < list.count) {
        list.positionViewAtIndex(target, ListView.Contain)
        const next = list.itemAtIndex(target)
        if (next) {
            next.forceActiveFocus(reason)
            return true
        }
    }
    let item = list.itemAtIndex(index)
    do {
        item = item ? item.nextItemInFocusChain(forward) : null
    } while (item && item.parent === list.contentItem)
    if (item)
        item.forceActiveFocus(reason)
    return true
}
