import QtQuick

// PLACEHOLDER: filled by the window shell work.
Item {
    visible: false
}
