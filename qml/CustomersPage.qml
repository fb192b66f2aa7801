import QtQuick
import QtQuick.Controls

// PLACEHOLDER: filled by the customers page work.
Page {
    id: root
    required property StackView stackView
    property var homePageRef: null
}
