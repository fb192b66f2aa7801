pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "TypedInput.js" as TypedInput
import "KeyChord.js" as KeyChord

// Creates or edits one task. The Tasks page holds the only instance; other
// pages reach it through the home page's forceOpenTask.
Dialog {
    id: root

    property string editMode: "create"
    property int editingId: -1
    // Null while unset, as neither a date nor an id property can be.
    property var expireAtLocal: null
    property var selectedCustomerId: null
    property bool showCustomerButton: true

    signal taskSaved

    readonly property bool subDialogOpen: customerSelectionDialog.visible || customerDialog.visible
    // The customer form this one opens over itself.
    readonly property alias customerForm: customerDialog
    // The form as it was loaded, to tell typed input from what is stored.
    property string loadedState: ""
    // Whether the open form holds input that Save has not stored.
    readonly property bool dirty: visible && formState() !== loadedState
    // What the message under the fields is about, so that it goes once that is put right:
    // "required", "customer", "save", or "" for none.
    property string errorCause: ""
    readonly property bool requiredFilled: nameField.text.trim() !== "" && expireAtLocal !== null

    function formState() {
        return JSON.stringify([nameField.text, notesArea.text, expireField.text, txtAddMinutes.text, level.value, activeCheck.checked, selectedCustomerId]);
    }

    function openForCreate(expireDateTime) {
        editMode = "create";
        resetForm();
        var d = parseDateTimeString(expireDateTime);
        if (d) {
            expireAtLocal = d;
            expireField.text = DateText.format(d);
        }
        loadedState = formState();
        open();
        nameField.forceActiveFocus();
    }

    function openForEdit(taskId, showCustomer) {
        var t = taskService.taskById(taskId);
        if (!t || t.taskId === undefined) {
            console.log("Task with id " + taskId + " not found");
            return;
        }
        editMode = "edit";
        editingId = t.taskId;
        nameField.text = t.name || "";
        notesArea.text = t.notes || "";
        txtAddMinutes.text = "";
        level.value = t.level ? t.level : 1;
        activeCheck.checked = !!t.active;
        selectedCustomerId = t.customerId > 0 ? t.customerId : null;
        showCustomerButton = showCustomer === undefined ? true : !!showCustomer;
        customerField.text = t.customerName || "";
        var d = t.expireAt;
        expireAtLocal = d && !isNaN(d.getTime()) ? new Date(d.getTime()) : null;
        expireField.text = expireAtLocal ? DateText.format(expireAtLocal) : "";
        showError("", "");
        loadedState = formState();
        open();
        nameField.forceActiveFocus();
    }

    function resetForm() {
        editingId = -1;
        nameField.text = "";
        notesArea.text = "";
        txtAddMinutes.text = "";
        level.value = 1;
        activeCheck.checked = false;
        expireField.text = "";
        expireAtLocal = null;
        selectedCustomerId = null;
        showCustomerButton = true;
        customerField.text = "";
        showError("", "");
    }

    function showError(cause, text) {
        errorCause = cause;
        dlgErr.text = text;
    }

    // Escape: at once with nothing typed, otherwise only on the user's word.
    function requestClose() {
        if (dirty)
            discardPrompt.ask(contentItem.Window.activeFocusItem);
        else
            close();
    }

    function submit() {
        // The Return shortcut runs before the focused field has taken what was typed.
        TypedInput.commitSpinBox(level);
        applyMinutes();
        showError("", "");
        if (database.readOnly)
            return;
        if (!requiredFilled) {
            showError("required", qsTr("task name and expire date are required"));
            return;
        }
        var expireIso = expireAtLocal.toISOString();
        var customerId = selectedCustomerId === null ? 0 : selectedCustomerId;
        var ok;
        if (editMode === "create")
            ok = taskService.createTask(nameField.text, expireIso, activeCheck.checked, level.value, customerId, notesArea.text);
        else
            ok = taskService.updateTask(editingId, nameField.text, activeCheck.checked, expireIso, level.value, customerId, notesArea.text);
        // A refused save keeps the input on screen instead of vanishing as if saved.
        if (!ok) {
            showError("save", taskService.lastError !== "" ? taskService.lastError : qsTr("Could not save the task."));
            return;
        }
        taskSaved();
        close();
    }

    function deleteEditedTask() {
        if (!taskService.deleteTask(editingId)) {
            showError("delete", taskService.lastError !== "" ? taskService.lastError : qsTr("Could not delete the task."));
            return;
        }
        taskSaved();
        close();
    }

    // Moves the due time by the minutes typed, once: the field empties when they are taken,
    // so that passing through it again moves nothing.
    function applyMinutes() {
        var minutesText = txtAddMinutes.text.trim();
        var expireText = expireField.text.trim();
        if (minutesText === "" || !/^\d+$/.test(minutesText))
            return;
        var base = expireText === "" ? new Date() : parseDateTimeString(expireText);
        if (!base)
            return;
        var d = new Date(base.getTime() + Number(minutesText) * 60000);
        expireField.text = DateText.format(d);
        expireAtLocal = d;
        txtAddMinutes.text = "";
    }

    // The form of the expiry field, and of the expiry other pages hand to openForCreate.
    function parseDateTimeString(text) {
        return DateText.parse(text);
    }

    function confirmExpireDate() {
        expireAtLocal = new Date(expirePicker.tmpDate.getTime());
        expireField.text = DateText.format(expireAtLocal);
        expirePicker.close();
    }

    function openSelectedCustomerDialog() {
        if (selectedCustomerId === null)
            return;
        var c = customerService.customerById(selectedCustomerId);
        if (!c || c.id === undefined) {
            showError("customer", qsTr("Selected customer not found"));
            return;
        }
        customerDialog.resetAndShow(c.id, c.name || "", c.notes || "", c.contacts || []);
    }

    function openExpirePicker() {
        expirePicker.openAt(expireAtLocal ? expireAtLocal : new Date());
    }

    modal: true
    width: 470
    anchors.centerIn: parent
    title: editMode === "create" ? qsTr("New task") : qsTr("Edit task")
    // Escape goes through requestClose(); a press beside the form closes only an untouched one.
    closePolicy: dirty ? Popup.NoAutoClose : Popup.CloseOnPressOutside

    onClosed: showError("", "")
    onRequiredFilledChanged: {
        if (requiredFilled && errorCause === "required")
            showError("", "");
    }
    onSelectedCustomerIdChanged: {
        if (errorCause === "customer")
            showError("", "");
    }

    ColumnLayout {
        width: 420
        spacing: 10
        // Keys the focused field leaves alone come here.
        Keys.onEscapePressed: root.requestClose()

        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: customerField
                objectName: "customerField"
                Layout.fillWidth: true
                readOnly: true
                placeholderText: qsTr("Select customer...")
                placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                Accessible.name: placeholderText
                Keys.onPressed: event => {
                    if (KeyChord.opensPicker(event)) {
                        customerSelectionDialog.open();
                        event.accepted = true;
                    }
                }
                TapHandler {
                    onTapped: customerSelectionDialog.open()
                }
            }
            Button {
                id: unlinkButton
                objectName: "unlinkCustomerButton"
                Layout.preferredWidth: 40
                visible: root.selectedCustomerId !== null
                text: qsTr("✕")
                Accessible.name: qsTr("Remove customer")
                contentItem: Text {
                    text: unlinkButton.text
                    color: "tomato"
                    font.pixelSize: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    root.selectedCustomerId = null;
                    customerField.text = "";
                }
            }
            Button {
                objectName: "openCustomerButton"
                Layout.preferredWidth: 40
                visible: root.selectedCustomerId !== null && root.showCustomerButton
                text: qsTr("📝")
                Accessible.name: qsTr("Open customer")
                onClicked: root.openSelectedCustomerDialog()
            }
        }

        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: qsTr("Task name")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
        }

        TextField {
            id: expireField
            objectName: "expireField"
            Layout.fillWidth: true
            readOnly: true
            placeholderText: qsTr("Expire at (pick date & time)")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            TapHandler {
                onTapped: root.openExpirePicker()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: txtAddMinutes
                objectName: "txtAddMinutes"
                Layout.preferredWidth: 120
                placeholderText: qsTr("Add minutes")
                placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                Accessible.name: placeholderText
                validator: IntValidator {
                    bottom: 0
                }
                onEditingFinished: root.applyMinutes()
            }
            Item {
                Layout.fillWidth: true
            }
            SpinBox {
                id: level
                objectName: "level"
                from: 1
                to: 100
                editable: true
                Accessible.name: qsTr("Level")
            }
            Label {
                text: qsTr("Level")
            }
            CheckBox {
                id: activeCheck
                objectName: "activeCheck"
                text: qsTr("Done")
                Accessible.name: text
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 150
            clip: true
            NotesArea {
                id: notesArea
                objectName: "notesArea"
                placeholderText: qsTr("Add some notes here...")
                placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                Accessible.name: placeholderText
            }
        }

        Label {
            id: dlgErr
            objectName: "dlgErr"
            Layout.fillWidth: true
            color: "tomato"
            wrapMode: Text.Wrap
            text: ""
        }

        // A positioner: it follows the Delete button showing and hiding while the
        // dialog is closed, where a layout kept a stale place for it.
        Row {
            spacing: 6
            // Nothing can be saved in a read-only database: said once at start.
            Button {
                objectName: "saveButton"
                text: qsTr("Save")
                Accessible.name: text
                enabled: !database.readOnly
                onClicked: root.submit()
            }
            Button {
                objectName: "closeButton"
                text: qsTr("Close")
                Accessible.name: text
                onClicked: root.close()
            }
            Button {
                objectName: "deleteButton"
                text: qsTr("Delete")
                Accessible.name: text
                visible: root.editMode === "edit"
                enabled: !database.readOnly
                onClicked: root.deleteEditedTask()
            }
        }
    }

    UnsavedPrompt {
        id: discardPrompt
        objectName: "discardPrompt"
        title: qsTr("Discard changes?")
        message: qsTr("The changes in this task have not been saved.")
        onSaveChosen: root.submit()
        onDiscardChosen: root.close()
    }

    CustomerSelectionDialog {
        id: customerSelectionDialog
        objectName: "customerSelectionDialog"
        onCustomerSelected: function (id, name) {
            root.selectedCustomerId = id;
            customerField.text = name;
        }
    }

    CustomerDialog {
        id: customerDialog
        objectName: "customerDialog"
        homePageRef: null
        onCustomerSaved: function (id, name) {
            if (id !== null && id === root.selectedCustomerId)
                customerField.text = name;
        }
    }

    DateTimePopup {
        id: expirePicker
        objectName: "expirePicker"
        shortcutsEnabled: true
        width: Math.min(root.width + leftPadding + rightPadding, 460)
        onConfirmed: root.confirmExpireDate()

        // Shortcuts beneath a modal popup are blocked, so the closing half of
        // Ctrl+G lives in the picker itself.
        Shortcut {
            sequence: "Ctrl+G"
            enabled: expirePicker.visible
            onActivated: expirePicker.close()
        }
    }

    Shortcut {
        sequence: "Return"
        // On the customer field Return opens the picker instead.
        enabled: root.visible && !root.subDialogOpen && !expirePicker.visible && !customerField.activeFocus
        onActivated: root.submit()
    }
    Shortcut {
        sequence: "Ctrl+G"
        enabled: root.visible && !root.subDialogOpen && !expirePicker.visible
        onActivated: root.openExpirePicker()
    }
    Shortcut {
        sequence: "Ctrl+D"
        context: Qt.ApplicationShortcut
        enabled: root.visible && !root.subDialogOpen
        onActivated: activeCheck.checked = !activeCheck.checked
    }
    Shortcut {
        sequence: "Ctrl+W"
        enabled: root.visible && !root.subDialogOpen && level.value < 100
        onActivated: level.value = level.value + 1
    }
    Shortcut {
        sequence: "Ctrl+Q"
        enabled: root.visible && !root.subDialogOpen && level.value > 1
        onActivated: level.value = level.value - 1
    }
}
