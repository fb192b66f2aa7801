pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Customer picker of the task dialog. It shares the one customer service with
// the Customers page, so it clears the filter when it opens and when it closes.
Dialog {
    id: pickerDialog

    property int minSearchLength: 3

    signal customerSelected(int id, string name)

    readonly property bool searching: searchField.text.trim().length >= minSearchLength

    function applySearch(text) {
        var t = text.trim();
        if (t.length >= minSearchLength) {
            customerService.filterName = t;
            customerService.loadPage(1);
        } else {
            customerService.filterName = "";
        }
    }

    function choose(row) {
        customerSelected(customerModel.customerIdAt(row), customerModel.nameAt(row));
        accept();
    }

    modal: true
    width: 400
    height: 500
    anchors.centerIn: parent
    title: qsTr("Select customer")
    standardButtons: Dialog.Cancel

    onAboutToShow: {
        searchField.text = "";
        customerService.filterName = "";
    }
    onOpened: searchField.forceActiveFocus()
    onClosed: searchField.text = ""

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        TextField {
            id: searchField
            objectName: "customerSearchField"
            Layout.fillWidth: true
            placeholderText: qsTr("Search by name min 3 chars...")
            placeholderTextColor: activeFocus ? Theme.focusedPlaceholder : Theme.placeholder
            Accessible.name: placeholderText
            focus: true
            onTextChanged: pickerDialog.applySearch(text)
        }

        ListView {
            id: resultList
            objectName: "customerResultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: pickerDialog.searching ? customerModel : null
            ScrollIndicator.vertical: ScrollIndicator {
            }

            delegate: ItemDelegate {
                id: entry
                required property int index
                width: resultList.width
                text: customerModel.nameAt(index)
                Accessible.name: text
                // A plain label: the name is shown as typed, "&" and "<" included.
                contentItem: Label {
                    objectName: "customerNameLabel"
                    text: entry.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: pickerDialog.choose(index)
            }
        }
    }
}
