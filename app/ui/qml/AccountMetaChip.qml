import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// A small chip with one fact of an account; the tooltip names it.
Rectangle {
    id: chip
    property string label
    property string value
    property color textColor

    implicitWidth: Math.min(112, valueText.implicitWidth + 14)
    implicitHeight: 22
    radius: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "：" + value
    readonly property string toolTipText: label + "：" + value

    Text {
        id: valueText
        anchors.fill: parent
        anchors.leftMargin: 7
        anchors.rightMargin: 7
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: chip.value
        color: chip.textColor
        font.family: Theme.fontFamily
        font.pixelSize: 11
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
