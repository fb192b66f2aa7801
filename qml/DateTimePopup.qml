import QtQuick
import QtQuick.Controls

// PLACEHOLDER: filled by the window shell work.
Popup {
}
