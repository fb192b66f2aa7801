import QtQuick
import QtQuick.Controls

// A list's search box: the typed text becomes the filter once typing pauses, or at once on
// Return, so that a word typed quickly runs one search rather than one per keystroke.
TextField {
    id: field

    // The filter the list applies now; the box shows it until the user types.
    property string appliedText: ""
    // How long typing must pause before the text is searched for.
    property alias pauseInterval: pauseTimer.interval

    signal searchRequested(string text)

    function applyNow() {
        pauseTimer.stop();
        if (text !== appliedText)
            searchRequested(text);
    }

    text: appliedText
    onTextChanged: {
        if (text !== appliedText)
            pauseTimer.restart();
    }
    onAccepted: applyNow()

    Timer {
        id: pauseTimer
        interval: 200
        onTriggered: field.applyNow()
    }
}
