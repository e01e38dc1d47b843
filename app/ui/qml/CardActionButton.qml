import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The action at the foot of an account's card (switch to it, save it): an outlined button
// with an icon before its text, frosted on the card's gradient.
FocusButton {
    id: button
    property string iconName

    implicitHeight: 34
    leftPadding: 12
    rightPadding: 14
    background: RoundedBox {
        radius: Theme.radiusControl
        color: button.hovered && button.enabled ? Qt.rgba(1, 1, 1, 0.62) : Qt.rgba(1, 1, 1, 0.42)
        borderWidth: 1
        borderColor: Theme.outline
    }
    contentItem: Row {
        spacing: Theme.spacingTight
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.controlIconSize
            height: Theme.controlIconSize
            name: button.iconName
            color: button.enabled ? Theme.primary : Theme.disabled
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.enabled ? Theme.primary : Theme.disabled
            size: Theme.fontLabel
            weight: 600
        }
    }
}
