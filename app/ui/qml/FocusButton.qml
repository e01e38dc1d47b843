import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A button the keyboard reaches: Tab stops at it (a click does not take the focus), a ring
// shows when it has the focus, and Return, Enter and Space press it.
AbstractButton {
    id: control
    // Corner radius of the button's own shape; the ring follows it.
    property real cornerRadius: Theme.radiusControl

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    FocusRing {
        radius: control.cornerRadius + gap
    }
}
