import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A button the keyboard reaches: Tab stops at it, a ring shows when the keyboard brought the
// focus there, and Return, Enter and Space press it. A click takes the focus without a ring,
// so that a ring the keyboard left elsewhere does not stay on screen beside the clicked one.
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
    onPressed: forceActiveFocus(Qt.MouseFocusReason)

    FocusRing {
        radius: control.cornerRadius + gap
    }
}
