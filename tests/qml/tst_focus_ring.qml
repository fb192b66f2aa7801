import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml

// The one ring of the window follows the keyboard focus onto every kind of control.
Item {
    id: top
    width: 600
    height: 300

    FocusRing {
        id: focusRing
    }
    readonly property Item ring: focusRing.ring

    Column {
        TabBar {
            id: tabs
            PageTab {
                objectName: "firstTab"
                text: "Tasks"
            }
            PageTab {
                objectName: "secondTab"
                text: "Calendar"
            }
        }
        TextField {
            id: field
            objectName: "field"
            placeholderText: "Search"
        }
        Button {
            id: button
            objectName: "button"
            text: "New"
        }
        Rectangle {
            id: plain
            objectName: "plain"
            width: 80
            height: 30
            activeFocusOnTab: true
        }
    }

    TestCase {
        name: "FocusRing"
        when: windowShown

        function init() {
            top.forceActiveFocus();
            tryCompare(ring, "visible", false);
        }

        function test_ring_follows_tab() {
            tabs.itemAt(0).forceActiveFocus(Qt.TabFocusReason);
            for (const name of ["firstTab", "secondTab", "field", "button", "plain"]) {
                compare(ring.parent.objectName, name);
                verify(ring.visible);
                compare(ring.border.width, 2);
                compare(ring.width, ring.parent.width);
                compare(ring.height, ring.parent.height);
                keyClick(Qt.Key_Tab);
            }
        }

        // A click gives a control the focus without the ring; the next Tab shows it.
        function test_no_ring_after_a_click() {
            mouseClick(button);
            verify(button.activeFocus);
            verify(!ring.visible);
            keyClick(Qt.Key_Tab);
            verify(plain.activeFocus);
            verify(ring.visible);
            compare(ring.parent, plain);
        }
    }
}
