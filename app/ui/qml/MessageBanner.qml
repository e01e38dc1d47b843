import QtQuick
import QtQuick.Layouts
import Tavrolin

// An error or success message with a close button.
Rectangle {
    id: banner
    property string text
    property bool error: true
    readonly property color tone: error ? Theme.error : Theme.successTone
    signal closed()

    implicitHeight: Math.max(42, row.implicitHeight + 8)
    radius: 6
    color: Theme.withAlpha(tone, Theme.bannerFillAlpha)
    border.width: 1
    border.color: Theme.withAlpha(tone, Theme.bannerBorderAlpha)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 10
        AppIcon {
            name: banner.error ? "error-outline" : "check-circle"
            color: banner.tone
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Text {
            objectName: "banner-text"
            text: banner.text
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "banner-close"
            iconName: "close"
            iconColor: banner.tone
            iconSize: 16
            toolTipText: "关闭"
            onClicked: banner.closed()
        }
    }
}
