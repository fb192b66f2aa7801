import QtQuick
import QtQuick.Layouts

// PLACEHOLDER: filled by the window shell work.
ColumnLayout {
    id: datePicker
}
