import QtQuick
import QtQuick.Controls

// PLACEHOLDER: filled by the reminders work.
Popup {
    id: toast
    property int taskId: -1
    property string message: ""
    property string subMessage: ""
    signal activated(int taskId)
    function showToast(taskId, msg, sub) {}
}
