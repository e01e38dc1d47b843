import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A small chip with one fact of an account; the tooltip names it.
RoundedBox {
    id: chip
    property string label
    property string value
    property color textColor

    implicitWidth: Math.min(Theme.chipMaxWidth, valueText.implicitWidth + 2 * Theme.chipPadding)
    implicitHeight: Theme.chipHeight
    radius: Theme.radiusSmall
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "：" + value
    readonly property string toolTipText: label + "：" + value

    Text {
        id: valueText
        anchors.fill: parent
        anchors.leftMargin: Theme.chipPadding
        anchors.rightMargin: Theme.chipPadding
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: chip.value
        color: chip.textColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.bold: true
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
