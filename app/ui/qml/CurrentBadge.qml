import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// Marks the account WorkBuddy is signed in with.
RoundedBox {
    readonly property real size: 30
    objectName: "current-account-indicator"
    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Theme.withAlpha(Theme.cardInk, 0.9)
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("当前账号")
    readonly property string toolTipText: qsTr("当前账号")

    AppIcon {
        anchors.centerIn: parent
        width: Theme.controlIconSize
        height: Theme.controlIconSize
        name: "check"
        color: Theme.onAccent
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.text: toolTipText
    ToolTip.delay: Theme.toolTipDelayMs
}
