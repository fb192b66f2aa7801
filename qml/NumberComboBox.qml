pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A combo box of numbers in which typed digits spell the entry to pick: "2" then "5"
// picks 25, where the plain box searches anew at each key and lands on 50. A pick by
// keys is announced with activated(), like a pick from the list; the current index is
// left to its binding.
ComboBox {
    id: box

    // The digits typed so far; a digit that no entry continues with starts them anew.
    property string typedDigits: ""

    function entryStartingWith(prefix) {
        for (let i = 0; i < count; ++i) {
            if (textAt(i).startsWith(prefix))
                return i;
        }
        return -1;
    }

    onActiveFocusChanged: typedDigits = ""

    Keys.onPressed: event => {
        if (!/^[0-9]$/.test(event.text))
            return;
        event.accepted = true;
        let digits = typedDigits + event.text;
        let index = entryStartingWith(digits);
        if (index < 0) {
            digits = event.text;
            index = entryStartingWith(digits);
        }
        typedDigits = index < 0 ? "" : digits;
        if (index < 0)
            return;
        // An open list would take Return for its highlighted entry instead.
        if (popup.visible)
            popup.close();
        if (index !== currentIndex)
            activated(index);
    }
}
