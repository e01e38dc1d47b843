import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A modal question over the page: at most 420 wide, centred, raised well above the window
// (elevation 12) with a wide soft shadow below its box.
Dialog {
    id: dialog
    readonly property real maxWidth: 420
    // Least room to the window's edges.
    readonly property real windowMargin: 24
    readonly property color shadowColor: "#19324D"

    modal: true
    dim: true
    focus: true
    width: Math.min(maxWidth, parent ? parent.width - 2 * windowMargin : maxWidth)
    anchors.centerIn: parent
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Item {
        BoxShadow {
            anchors.fill: box
            boxRadius: box.radius
            offsetY: 8
            blur: 18
            // It switches with the appearance instead of blending.
            color: Theme.withAlpha(dialog.shadowColor, Theme.dark ? 0.6 : 0.36)
        }
        RoundedBox {
            id: box
            anchors.fill: parent
            radius: 10
            color: Theme.surface
            borderWidth: 1
            borderColor: Theme.outline
        }
    }
}
