import QtQuick

// The keyboard focus of its window, drawn as a ring inside the focused item, so no clipping
// parent hides it. A control shows it when reached by keyboard; a plain item when it takes
// part in the Tab chain. One instance per window follows the focus from item to item; it
// stays where it is declared, to keep watching the window, and lends the ring out.
Item {
    id: watcher

    readonly property Item target: {
        const item = Window.activeFocusItem;
        if (!item)
            return null;
        if (item.visualFocus !== undefined)
            return item.visualFocus ? item : null;
        return item.activeFocusOnTab ? item : null;
    }
    readonly property alias ring: ring

    Rectangle {
        id: ring
        objectName: "focusRing"
        parent: watcher.target ? watcher.target : watcher
        visible: watcher.target !== null
        anchors.fill: parent
        z: 10000
        color: "transparent"
        border.width: Theme.focusRingWidth
        border.color: Theme.focusRing

        Rectangle {
            anchors.fill: parent
            anchors.margins: ring.border.width
            color: "transparent"
            border.width: 1
            border.color: Theme.focusRingInner
        }
    }
}
