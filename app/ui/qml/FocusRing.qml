import QtQuick
import Tavrolin

// Where the keyboard is: a ring just outside the parent control while it has focus from
// the keyboard (not from a click).
RoundedBox {
    readonly property real gap: Theme.focusRingGap
    objectName: "focus-ring"
    anchors.fill: parent
    anchors.margins: -gap
    z: 1
    color: "transparent"
    borderWidth: Theme.focusRingWidth
    borderColor: Theme.focusRing
    visible: parent !== null && parent.visualFocus === true
}
