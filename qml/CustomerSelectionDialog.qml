pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "KeyChord.js" as KeyChord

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
        if (row < 0)
            return;
        customerSelected(customerModel.customerIdAt(row), customerModel.nameAt(row));
        accept();
    }

    modal: true
    width: 400
    height: 500
    anchors.centerIn: parent
    title: qsTr("Select customer")
    // Tab goes from the title bar through the content to the buttons.
    Component.onCompleted: KeyChord.readingOrder(pickerDialog)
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
            // Down goes into the results, the first one current.
            Keys.onDownPressed: {
                if (resultList.count === 0)
                    return;
                resultList.currentIndex = 0;
                resultList.forceActiveFocus(Qt.TabFocusReason);
            }
        }

        ListView {
            id: resultList
            objectName: "customerResultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: pickerDialog.searching ? customerModel : null
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            ScrollIndicator.vertical: ScrollIndicator {
            }
            Keys.onReturnPressed: pickerDialog.choose(currentIndex)
            Keys.onEnterPressed: pickerDialog.choose(currentIndex)
            // Up from the first result goes back to the search.
            Keys.onUpPressed: event => {
                if (currentIndex <= 0)
                    searchField.forceActiveFocus(Qt.BacktabFocusReason);
                else
                    decrementCurrentIndex();
            }

            delegate: ItemDelegate {
                id: entry
                required property int index
                width: resultList.width
                text: customerModel.nameAt(index)
                highlighted: ListView.isCurrentItem
                // The list is the stop of Tab, its arrows move among the results.
                focusPolicy: Qt.ClickFocus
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
