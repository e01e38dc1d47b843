import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A button that is only its label in the primary colour, on a faint fill while hovered.
FocusButton {
    id: button
    implicitHeight: Theme.buttonHeight
    verticalPadding: Theme.buttonPaddingVertical
    horizontalPadding: Theme.buttonPaddingHorizontal
    background: RoundedBox {
        radius: Theme.radiusControl
        color: button.hovered && button.enabled ? Theme.withAlpha(Theme.primary, 0.08) : "transparent"
    }
    contentItem: AppText {
        text: button.text
        color: button.enabled ? Theme.primary : Theme.disabled
        size: Theme.fontLabel
        weight: 600
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
