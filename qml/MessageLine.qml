import QtQuick
import QtQuick.Controls

// Where a page says why its last read or write failed; hidden while all goes well.
Label {
    visible: text !== ""
    color: "tomato"
    wrapMode: Text.Wrap
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
