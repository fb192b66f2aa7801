import QtQuick
import QtQuick.Controls

// PLACEHOLDER: filled by the tasks page work.
Page {
    id: root
    required property StackView stackView
    property int focusTaskId: -1
    function isTaskDialogOpen() { return false }
    function openTask(taskId, showCustomerButton) {}
    function openNewTask(expire_at) {}
}
