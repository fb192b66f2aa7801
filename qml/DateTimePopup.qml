pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TypedInput.js" as TypedInput

// Modal date-time picker: a MyDatePicker with hour and minute spin boxes.
// Documents instantiate it as their `expirePicker` and keep their own variant:
//     DateTimePopup {
//         id: expirePicker
//         shortcutsEnabled: true        // Return, Ctrl+Up/Down, Ctrl+Right/Left
//         onConfirmed: (dateTime) => field.text = expirePicker.format(dateTime)
//     }
//     ...
//     expirePicker.openAt(expirePicker.parseText(field.text, new Date()))
// openAt(dt) starts from dt and opens; confirmed(dateTime) carries the working
// date-time (seconds 0) when the user presses OK (or Return); Cancel changes
// nothing. format(dt) gives "yyyy-MM-dd HH:mm" and parseText(text, fallback)
// reads that form back, both by DateText. The parts are reachable as
// `picker`, `hourBox` and `minuteBox` (object names "datePicker", "hh", "mm").
Popup {
    id: popup

    property date tmpDate: new Date()
    property bool shortcutsEnabled: true
    property alias picker: datePicker
    property alias hourBox: hh
    property alias minuteBox: mm

    signal confirmed(date dateTime)

    function openAt(dt) {
        const start = new Date(dt.valueOf());
        tmpDate = start;
        hh.value = start.getHours();
        mm.value = start.getMinutes();
        open();
        datePicker.selectDate(start);
    }

    function confirm() {
        // Return fires while a box may still hold typed digits it has not taken yet;
        // each box's valueModified handler carries them into tmpDate.
        TypedInput.commitSpinBox(hh);
        TypedInput.commitSpinBox(mm);
        confirmed(tmpDate);
        close();
    }

    function setHours(h) {
        const d = new Date(tmpDate.valueOf());
        d.setHours(h);
        tmpDate = d;
    }

    function setMinutes(m) {
        const d = new Date(tmpDate.valueOf());
        d.setMinutes(m);
        tmpDate = d;
    }

    function format(dt) {
        return DateText.format(dt);
    }

    // The local minute a text names, or fallback.
    function parseText(text, fallback) {
        const d = DateText.parse(text);
        return d ? d : fallback;
    }

    function stepHours(delta) {
        const h = tmpDate.getHours() + delta;
        if (h < 0 || h > 23)
            return;
        setHours(h);
        hh.value = h;
    }

    function stepMinutes(delta) {
        const m = tmpDate.getMinutes() + delta;
        if (m < 0 || m > 59)
            return;
        setMinutes(m);
        mm.value = m;
    }

    modal: true
    focus: true
    padding: 12
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 24 : 460)

    background: Rectangle {
        color: "#202020"
        radius: 12
        border.color: "#3a3a3a"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        MyDatePicker {
            id: datePicker
            Layout.fillWidth: true
            locale: Qt.locale("en_EN")
            month: popup.tmpDate.getMonth()
            year: popup.tmpDate.getFullYear()
            onDateSelected: d => {
                const next = new Date(d.valueOf());
                next.setHours(popup.tmpDate.getHours(), popup.tmpDate.getMinutes(), 0, 0);
                popup.tmpDate = next;
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Label {
                text: qsTr("Time:")
                color: "white"
            }
            SpinBox {
                id: hh
                objectName: "hh"
                from: 0
                to: 23
                editable: true
                Accessible.name: qsTr("Hours")
                onValueModified: popup.setHours(value)
            }
            Label {
                text: qsTr(":")
                color: "white"
            }
            SpinBox {
                id: mm
                objectName: "mm"
                from: 0
                to: 59
                editable: true
                Accessible.name: qsTr("Minutes")
                onValueModified: popup.setMinutes(value)
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: popup.close()
            }
            Button {
                objectName: "okButton"
                text: qsTr("OK")
                onClicked: popup.confirm()
            }
        }
    }

    Shortcut {
        sequence: "Return"
        enabled: popup.visible && popup.shortcutsEnabled
        onActivated: popup.confirm()
    }
    Shortcut {
        sequence: "Ctrl+Up"
        enabled: popup.visible && popup.shortcutsEnabled
        onActivated: popup.stepHours(1)
    }
    Shortcut {
        sequence: "Ctrl+Down"
        enabled: popup.visible && popup.shortcutsEnabled
        onActivated: popup.stepHours(-1)
    }
    Shortcut {
        sequence: "Ctrl+Right"
        enabled: popup.visible && popup.shortcutsEnabled
        onActivated: popup.stepMinutes(1)
    }
    Shortcut {
        sequence: "Ctrl+Left"
        enabled: popup.visible && popup.shortcutsEnabled
        onActivated: popup.stepMinutes(-1)
    }
}
