pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "KeyChord.js" as KeyChord
import "TextUtil.js" as TextUtil

// Creates, edits or deletes one customer with its contacts and lists the
// customer's tasks. Opened from the Customers page (with the home page, so a
// listed task can be opened) and from the task dialog (without it).
Dialog {
    id: root

    // Null for a new customer.
    property var id: null
    property alias name: nameField.text
    property alias notes: notesArea.text
    property alias contactsModel: contactList
    property var customerTasks: []
    // The home page, untyped: the HomePage type holds this one, so it cannot be named here.
    property var homePageRef: null

    signal customerSaved(var id, string name)

    readonly property list<string> contactTypes: ["phone", "email", "address", "website", "other"]
    // What the list shows of each stored type, in the same order.
    readonly property list<string> contactTypeNames: [qsTr("phone"), qsTr("email"), qsTr("address"), qsTr("website"), qsTr("other")]
    // The form as it was opened, to tell typed input from what is stored.
    property string loadedState: ""
    // Bumped on every change of the contact rows, which a binding cannot watch itself.
    property int contactsRevision: 0
    // Whether the open form holds input that Save has not stored.
    readonly property bool dirty: visible && formState() !== loadedState
    readonly property bool nameFilled: nameField.text.trim() !== ""

    function formState() {
        void contactsRevision;
        const contacts = [];
        for (let i = 0; i < contactList.count; ++i) {
            const e = contactList.get(i);
            contacts.push([e.type, e.value, e.label]);
        }
        return JSON.stringify([nameField.text, notesArea.text, contacts]);
    }

    function resetAndShow(idVal, nameVal, notesVal, contactsArray) {
        root.id = idVal;
        nameField.text = nameVal || "";
        notesArea.text = notesVal || "";
        contactList.clear();
        if (contactsArray) {
            for (var i = 0; i < contactsArray.length; ++i) {
                var c = contactsArray[i] || {};
                contactList.append({
                        "type": c.type ? String(c.type) : "phone",
                        "value": c.value ? String(c.value) : "",
                        "label": c.label ? String(c.label) : ""
                    });
            }
        }
        reloadCustomerTasks();
        open();
    }

    function reloadCustomerTasks() {
        customerTasks = root.id ? taskService.tasksForCustomer(root.id) : [];
    }

    function openTaskDialog(taskId) {
        if (homePageRef)
            homePageRef.forceOpenTask(taskId, null, false);
    }

    function collectContacts() {
        const result = new Array();
        for (var i = 0; i < contactList.count; ++i) {
            var e = contactList.get(i);
            if (String(e.value).trim() === "")
                continue;
            result.push({
                    "type": e.type,
                    "value": e.value,
                    "label": e.label
                });
        }
        return result;
    }

    // Escape: at once with nothing typed, otherwise only on the user's word.
    function requestClose() {
        if (dirty)
            discardPrompt.ask(contentItem.Window.activeFocusItem);
        else
            close();
    }

    function submit() {
        errorLabel.text = "";
        if (database.readOnly)
            return;
        if (!nameFilled) {
            errorLabel.text = qsTr("Name is required");
            return;
        }
        var contacts = collectContacts();
        var savedName = nameField.text;
        var ok;
        if (root.id)
            ok = customerService.updateCustomer(root.id, savedName, notesArea.text, contacts);
        else
            ok = customerService.createCustomer(savedName, notesArea.text, contacts);
        // A refused save keeps the input on screen instead of vanishing as if saved.
        if (!ok) {
            errorLabel.text = customerService.lastError !== "" ? customerService.lastError : qsTr("Could not save the customer.");
            return;
        }
        customerSaved(root.id ? root.id : null, savedName);
        close();
    }

    function deleteCustomer() {
        if (!customerService.deleteCustomer(root.id)) {
            errorLabel.text = customerService.lastError !== "" ? customerService.lastError : qsTr("Could not delete the customer.");
            return;
        }
        close();
    }

    modal: true
    anchors.centerIn: parent
    title: root.id ? qsTr("Edit customer") : qsTr("New customer")
    // Escape goes through requestClose(); a press beside the form closes only an untouched one.
    closePolicy: dirty ? Popup.NoAutoClose : Popup.CloseOnPressOutside

    // Tab goes from the tab bar through the content.
    Component.onCompleted: KeyChord.readingOrder(root)
    onAboutToShow: {
        tabBar.currentIndex = 0;
        reloadCustomerTasks();
        loadedState = formState();
    }
    // The keyboard in the form, where Escape and Return reach it.
    onOpened: nameField.forceActiveFocus()
    onClosed: errorLabel.text = ""
    // "Name is required" goes as soon as there is one.
    onNameFilledChanged: {
        if (nameFilled)
            errorLabel.text = "";
    }

    Connections {
        target: taskService
        enabled: root.visible && !!root.id
        function onTasksChanged() {
            root.reloadCustomerTasks();
        }
    }

    Shortcut {
        sequence: "Return"
        // On the Tasks tab Return opens the linked task that has the keyboard.
        enabled: root.visible && tabBar.currentIndex === 0
        onActivated: root.submit()
    }

    ListModel {
        id: contactList
        onDataChanged: root.contactsRevision++
        onRowsInserted: root.contactsRevision++
        onRowsRemoved: root.contactsRevision++
        onModelReset: root.contactsRevision++
    }

    UnsavedPrompt {
        id: discardPrompt
        objectName: "discardPrompt"
        title: qsTr("Discard changes?")
        message: qsTr("The changes to this customer have not been saved.")
        onSaveChosen: root.submit()
        onDiscardChosen: root.close()
    }

    header: TabBar {
        id: tabBar
        objectName: "customerTabs"
        font.pixelSize: 16
        Keys.onEscapePressed: root.requestClose()
        PageTab {
            text: root.title
            Accessible.name: text
        }
        PageTab {
            text: qsTr("Tasks")
            enabled: !!root.id
            Accessible.name: text
        }
    }

    // The content area; its size decides the dialog's.
    Item {
        implicitWidth: 700
        // Never taller than the window leaves room for; the form scrolls instead.
        implicitHeight: Math.min(500, Math.max(200, (Overlay.overlay ? Overlay.overlay.height : 600) - 100))
        // Keys the focused control leaves alone come here; an open list takes its own.
        Keys.onEscapePressed: root.requestClose()

        StackLayout {
            anchors.fill: parent
            currentIndex: tabBar.currentIndex

            // The form scrolls in a small window, keeping Save, Close and Delete in reach.
            ScrollView {
                id: formScroll
                objectName: "customerFormScroll"
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: formScroll.availableWidth
                    height: Math.max(implicitHeight, formScroll.availableHeight)
                    spacing: 10

                    TextField {
                        id: nameField
                        objectName: "customerNameField"
                        Layout.fillWidth: true
                        placeholderText: qsTr("Name")
                        placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                        Accessible.name: placeholderText
                    }

                    ScrollView {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 150
                        clip: true
                        NotesArea {
                            id: notesArea
                            objectName: "customerNotesArea"
                            placeholderText: qsTr("Add some notes here...")
                            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                            Accessible.name: placeholderText
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            text: qsTr("Contacts")
                            font.bold: true
                            Layout.fillWidth: true
                        }
                        Button {
                            objectName: "addContactButton"
                            text: qsTr("Add")
                            Accessible.name: text
                            onClicked: contactList.append({
                                    "type": "phone",
                                    "value": "",
                                    "label": ""
                                })
                        }
                    }

                    ScrollView {
                        id: contactScroll
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        contentWidth: availableWidth

                        Column {
                            width: contactScroll.availableWidth
                            spacing: 5

                            Repeater {
                                id: contactRows
                                model: contactList

                                delegate: RowLayout {
                                    id: contactRow
                                    required property int index
                                    required property string type
                                    required property string value
                                    required property string label
                                    width: parent ? parent.width : 0
                                    spacing: 5

                                    ComboBox {
                                        objectName: "contactType"
                                        model: root.contactTypeNames
                                        // A stored type outside the list shows the first entry but
                                        // is kept until the user picks one.
                                        currentIndex: Math.max(0, root.contactTypes.indexOf(contactRow.type))
                                        Accessible.name: qsTr("Type")
                                        onActivated: function (i) {
                                            contactList.setProperty(contactRow.index, "type", root.contactTypes[i]);
                                        }
                                    }
                                    TextField {
                                        objectName: "contactValue"
                                        Layout.fillWidth: true
                                        placeholderText: qsTr("Value")
                                        placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                                        Accessible.name: placeholderText
                                        text: contactRow.value
                                        onTextEdited: contactList.setProperty(contactRow.index, "value", text)
                                    }
                                    TextField {
                                        objectName: "contactLabel"
                                        Layout.preferredWidth: 180
                                        placeholderText: qsTr("Label")
                                        placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
                                        Accessible.name: placeholderText
                                        text: contactRow.label
                                        onTextEdited: contactList.setProperty(contactRow.index, "label", text)
                                    }
                                    Button {
                                        objectName: "contactRemove"
                                        text: qsTr("Remove")
                                        Accessible.name: text
                                        onClicked: contactList.remove(contactRow.index)
                                    }
                                }
                            }
                        }
                    }

                    Label {
                        id: errorLabel
                        objectName: "errorLabel"
                        color: "tomato"
                        text: ""
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }

                    // A positioner: it follows the Delete button showing and hiding while the
                    // dialog is closed, where a layout kept a stale place for it.
                    Row {
                        spacing: 6
                        Button {
                            objectName: "customerSaveButton"
                            text: qsTr("Save")
                            Accessible.name: text
                            enabled: !database.readOnly
                            onClicked: root.submit()
                        }
                        Button {
                            text: qsTr("Close")
                            Accessible.name: text
                            onClicked: root.close()
                        }
                        Button {
                            objectName: "customerDeleteButton"
                            text: qsTr("Delete")
                            Accessible.name: text
                            visible: !!root.id
                            enabled: !database.readOnly
                            onClicked: root.deleteCustomer()
                        }
                    }
                }
            }

            ListView {
                id: taskList
                objectName: "customerTaskList"
                clip: true
                model: root.customerTasks
                ScrollIndicator.vertical: ScrollIndicator {
                }

                delegate: Rectangle {
                    id: taskEntry
                    required property int index
                    required property var modelData
                    width: taskList.width
                    height: 36
                    objectName: "customerTaskEntry"
                    color: Theme.chip
                    border.width: 1
                    border.color: taskEntry.modelData.active ? Theme.chipDoneBorder : Theme.chipPendingBorder
                    // Tab reaches each linked task, Return opens it.
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: taskEntry.modelData.name || ""
                    Accessible.onPressAction: root.openTaskDialog(taskEntry.modelData.taskId)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            root.openTaskDialog(taskEntry.modelData.taskId);
                            event.accepted = true;
                        } else {
                            event.accepted = KeyChord.stepThroughList(event, taskList, taskEntry.index);
                        }
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 12
                        Label {
                            Layout.preferredWidth: 150
                            elide: Text.ElideRight
                            color: "white"
                            text: {
                                var d = taskEntry.modelData.expireAt;
                                return d && !isNaN(d.getTime()) ? DateText.format(d) : "";
                            }
                        }
                        Label {
                            objectName: "taskNameLabel"
                            Layout.fillWidth: true
                            horizontalAlignment: TextUtil.startAlignment()
                            elide: Text.ElideRight
                            color: "white"
                            textFormat: Text.PlainText
                            text: taskEntry.modelData.name || ""
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.openTaskDialog(taskEntry.modelData.taskId)
                    }
                }
            }
        }
    }
}
