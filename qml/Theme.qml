pragma Singleton
import QtQuick

// The colours of the documents, in one place so that every pair of text or mark on its
// background can be checked for contrast: 4.5:1 for text, 3:1 for marks, borders and the
// focus ring.
QtObject {
    // Pages, popups and the header
    readonly property color page: "#1e1e1e"
    readonly property color window: "#000000"
    readonly property color popup: "#202020"
    readonly property color popupBorder: "#3a3a3a"
    readonly property color headerTop: "#b266ff"
    readonly property color headerBottom: "#1f1f1f"
    readonly property color text: "#ffffff"
    readonly property color secondaryText: "#bbbbbb"
    readonly property color quietText: "#d0d0d0"
    readonly property color statusText: "#dddddd"
    readonly property color creditText: "#aaaaaa"

    // Tabs: an unselected tab reads as plainly as a selected one; the selection shows by
    // weight and the bar under it, a disabled tab by a grey of its own.
    readonly property color tabText: "#ffffff"
    readonly property color tabDisabledText: "#8a8a8a"
    readonly property color tabIndicator: "#ffffff"

    // A focused field turns white; its placeholder stays readable on it.
    readonly property color field: "#000000"
    readonly property color placeholder: "#999999"
    readonly property color focusedField: "#ffffff"
    readonly property color focusedPlaceholder: "#6b6b6b"

    // The sign-in page's link to the maker
    readonly property color link: "#8a96ff"
    readonly property color linkHover: "#c1c3d3"

    // Tables
    readonly property color rowEven: "#1b1b1b"
    readonly property color rowOdd: "#161616"
    readonly property color rowSelected: "#721675"
    readonly property color cellBorder: "#2a2a2a"
    readonly property color headerCell: "#444444"
    readonly property color headerCellSorted: "#666666"

    // Tasks: level marks, states and counters
    readonly property color levelLow: "#ffffff"
    readonly property color levelMedium: "#4da6ff"
    readonly property color levelHigh: "#b266ff"
    readonly property color doneMark: "#8bc34a"
    readonly property color doneMarkBorder: "#bbbbbb"
    readonly property color pendingCount: "#f44336"
    readonly property color totalCount: "#bbbbbb"
    readonly property color doneText: "#b0b0b0"
    readonly property color overdueText: "#ffab91"

    // A level mark by its band (taskService.levelBand: 0 low, 1 medium, 2 high).
    function levelColor(band: int): color {
        switch (band) {
        case 0:
            return levelLow;
        case 1:
            return levelMedium;
        default:
            return levelHigh;
        }
    }

    // A done task grey, a pending one past its due time in a warm colour of its own (grey
    // would read as done), others white.
    function taskTextColor(done: bool, overdue: bool): color {
        if (done)
            return doneText;
        return overdue ? overdueText : text;
    }

    // Calendar, day lists and the customer's task list
    readonly property color dayInMonth: "#111214"
    readonly property color dayOutOfMonth: "#000000"
    readonly property color daySelected: "#241733"
    readonly property color dayBorder: "#3a3a3a"
    readonly property color daySelectedBorder: "#b266ff"
    readonly property color otherMonthText: "#8c8c8c"
    readonly property color today: "#721675"
    readonly property color chip: "#2d3138"
    // Done, pending and overdue borders differ in lightness, not in hue alone.
    readonly property color chipDoneBorder: "#d9b3ff"
    readonly property color chipPendingBorder: "#7f7f7f"
    readonly property color chipOverdueBorder: "#ffab91"

    // Toast and undo bar
    readonly property color toastBorder: "#b266ff"
    readonly property color toastSubText: "#cfcfcf"

    // Two tones, so the ring shows on the dark pages and on a focused white field alike.
    readonly property color focusRing: "#ffffff"
    readonly property color focusRingInner: "#000000"
    readonly property int focusRingWidth: 2
}
