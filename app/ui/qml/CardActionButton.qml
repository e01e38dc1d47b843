import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The action at the foot of an account's card (switch to it, save it): an outlined button
// with an icon before its text.
FocusButton {
    id: button
    property string iconName

    implicitHeight: Theme.switchButtonHeight
    leftPadding: Theme.switchButtonLeadingPadding
    rightPadding: Theme.switchButtonTrailingPadding
    background: RoundedBox {
        radius: Theme.radiusControl
        color: button.hovered && button.enabled ? Theme.switchButtonHover : Theme.switchButtonFill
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
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.enabled ? Theme.primary : Theme.disabled
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLabel
            font.weight: Theme.fontWeight(600)
        }
    }
}
