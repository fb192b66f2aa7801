.pragma library

// Takes the number typed into an editable spin box that the box has not taken yet: a
// Return shortcut of the form fires before the box sees the key. A number outside the
// box's range, or no number, leaves the value alone. Emits valueModified, as a change
// by the user does, and returns whether the value changed.
function commitSpinBox(box) {
    let typed
    try {
        typed = box.valueFromText(box.contentItem.text, box.locale)
    } catch (e) {
        return false
    }
    if (isNaN(typed) || typed < box.from || typed > box.to || typed === box.value)
        return false
    box.value = typed
    box.valueModified()
    return true
}
