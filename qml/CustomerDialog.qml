import QtQuick
import QtQuick.Controls

// PLACEHOLDER
Dialog {
}
