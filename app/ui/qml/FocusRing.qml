import QtQuick
import Tavrolin

// Where the keyboard is: a ring just outside the parent control while it has focus from
// the keyboard (not from a click).
Rectangle {
    // Room between the control and the ring.
    readonly property real gap: 3
    objectName: "focus-ring"
    anchors.fill: parent
    anchors.margins: -gap
    z: 1
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: parent !== null && parent.visualFocus === true
}
