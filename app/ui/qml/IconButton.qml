import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A round icon button whose tooltip also shows while it is disabled.
Item {
    id: control
    property string iconName
    property color iconColor: Theme.onSurface
    property color disabledColor: Theme.disabled
    property string toolTipText
    property real iconSize: 18
    signal clicked()

    implicitWidth: 34
    implicitHeight: 34
    Accessible.role: Accessible.Button
    Accessible.name: toolTipText

    FocusButton {
        id: button
        anchors.fill: parent
        enabled: control.enabled
        cornerRadius: Math.min(width, height) / 2
        Accessible.ignored: true
        onClicked: control.clicked()
        background: RoundedBox {
            radius: Math.min(button.width, button.height) / 2
            color: button.hovered && button.enabled ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
        }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                width: control.iconSize
                height: control.iconSize
                name: control.iconName
                color: control.enabled ? control.iconColor : control.disabledColor
            }
        }
    }

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && toolTipText !== ""
    ToolTip.text: toolTipText
    ToolTip.delay: Theme.toolTipDelayMs
}
