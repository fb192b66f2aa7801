pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Sync" section of the settings: the CalDAV account, its list and the sync's state.
ColumnLayout {
    id: root
    spacing: 8

    Label {
        Layout.topMargin: 16
        text: qsTr("Sync")
        font.pointSize: 14
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Keep your tasks on a CalDAV server (Radicale, Nextcloud, Fastmail, …) and on every machine that syncs with it.")
        wrapMode: Text.WordWrap
        color: "#bbbbbb"
    }
    TextField {
        id: serverField
        objectName: "syncServerField"
        Layout.fillWidth: true
        text: syncService.serverUrl
        placeholderText: qsTr("Server address, e.g. https://dav.example.org/")
        placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
        Accessible.name: qsTr("Sync server address")
    }
    MessageLine {
        objectName: "syncAddressMessage"
        Layout.fillWidth: true
        text: syncService.accountMessage
    }
    TextField {
        id: userField
        objectName: "syncUserField"
        Layout.fillWidth: true
        text: syncService.username
        placeholderText: qsTr("User name on the server")
        placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
        Accessible.name: qsTr("Sync user name")
    }
    TextField {
        id: passwordField
        objectName: "syncPasswordField"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: syncService.hasPassword ? qsTr("Password (known)") : qsTr("Password")
        placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
        Accessible.name: qsTr("Sync password")
    }
    RowLayout {
        SpinBox {
            id: intervalBox
            objectName: "syncIntervalBox"
            from: 0
            to: 1440
            editable: true
            value: syncService.configured ? syncService.intervalMinutes : 5
            Accessible.name: qsTr("Minutes between syncs")
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Minutes between syncs (0: only after changes)")
            wrapMode: Text.WordWrap
        }
    }
    Button {
        objectName: "syncFindLists"
        text: qsTr("Find lists")
        enabled: !syncService.busy
        Accessible.name: text
        onClicked: {
            if (syncService.saveAccount(serverField.text, userField.text, passwordField.text, intervalBox.value)) {
                // As stored: without a user name or password written into the address.
                serverField.text = syncService.serverUrl;
                userField.text = syncService.username;
                passwordField.text = "";
                syncService.findLists();
            }
        }
    }
    Repeater {
        model: syncService.lists
        delegate: RadioButton {
            required property var modelData
            text: modelData.name
            checked: modelData.name === syncService.listName
            onClicked: syncService.chooseList(modelData.url, modelData.name)
        }
    }
    Button {
        objectName: "syncCreateList"
        text: qsTr("Create a list named Dayledger")
        visible: syncService.configured && syncService.hasPassword
        enabled: !syncService.busy
        Accessible.name: text
        onClicked: syncService.createList()
    }
    Label {
        Layout.fillWidth: true
        text: syncService.listsMessage
        visible: text.length > 0
        wrapMode: Text.WordWrap
    }
    Label {
        objectName: "syncStatusLabel"
        Layout.fillWidth: true
        text: syncService.listName.length > 0 ? qsTr("List: %1 – %2").arg(syncService.listName).arg(syncService.status) : syncService.status
        visible: syncService.configured
        wrapMode: Text.WordWrap
    }
    Label {
        Layout.fillWidth: true
        visible: syncService.untrustedCertificate.length > 0
        text: qsTr("The server's certificate (SHA-256 %1) is not signed by anyone this machine trusts. Trust it only if your server shows this same fingerprint.").arg(syncService.untrustedCertificate)
        wrapMode: Text.WrapAnywhere
        color: "#ffcc66"
    }
    Label {
        Layout.fillWidth: true
        visible: syncService.passwordInMemoryOnly
        text: qsTr("No keyring answers: the password is kept for this session only and asked again next time.")
        wrapMode: Text.WordWrap
        color: "#bbbbbb"
    }
    RowLayout {
        visible: syncService.configured
        Button {
            objectName: "syncNow"
            text: qsTr("Sync now")
            enabled: !syncService.busy && syncService.listName.length > 0
            Accessible.name: text
            onClicked: {
                if (passwordField.text.length > 0) {
                    syncService.setPassword(passwordField.text);
                    passwordField.text = "";
                }
                syncService.syncNow();
            }
        }
        Button {
            objectName: "syncTrust"
            text: qsTr("Trust this certificate")
            visible: syncService.untrustedCertificate.length > 0
            Accessible.name: text
            onClicked: {
                if (syncService.trustCertificate())
                    syncService.syncNow();
            }
        }
        Button {
            objectName: "syncRemove"
            text: qsTr("Stop syncing")
            Accessible.name: text
            onClicked: syncService.removeAccount()
        }
    }
}
