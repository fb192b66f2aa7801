import QtQuick
import QtQuick.Controls

// PLACEHOLDER: filled by the window shell work.
Page {
    id: root
    required property StackView stackView
    property int initialTabIndex: 0
    property int focusTaskId: -1
    function forceOpenTask(taskId, expire_at, showCustomerButton) {}
}
