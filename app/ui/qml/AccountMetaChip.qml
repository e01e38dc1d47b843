import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A small chip with one fact of an account; the tooltip names it.
RoundedBox {
    id: chip
    property string label
    property string value
    property color textColor
    readonly property real padding: 7

    implicitWidth: Math.min(112, valueText.implicitWidth + 2 * padding)
    implicitHeight: 22
    radius: Theme.radiusSmall
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "：" + value
    readonly property string toolTipText: label + "：" + value

    AppText {
        id: valueText
        anchors.fill: parent
        anchors.leftMargin: chip.padding
        anchors.rightMargin: chip.padding
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: chip.value
        color: chip.textColor
        size: Theme.fontCaption
        weight: Font.Bold
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.text: toolTipText
    ToolTip.delay: Theme.toolTipDelayMs
}
