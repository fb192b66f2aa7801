import QtQuick
import QtQuick.Controls

// A notes field that Tab and Shift+Tab leave like any other field; Ctrl+Tab types a tab.
TextArea {
    id: area

    wrapMode: TextEdit.Wrap
    selectByMouse: true

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Tab && event.modifiers === Qt.ControlModifier) {
            area.insert(area.cursorPosition, "\t");
        } else if (event.key === Qt.Key_Tab && event.modifiers === Qt.NoModifier) {
            area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason);
        } else if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && event.modifiers === Qt.ShiftModifier)) {
            area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason);
        } else {
            return;
        }
        event.accepted = true;
    }
}
