import QtQuick
import QtQuick.Controls

// PLACEHOLDER: filled by the overview pages work.
Page {
}
