import QtQuick
import QtQuick.Layouts
import Tavrolin

// An error or success message with a close button.
RoundedBox {
    id: banner
    property string text
    property bool error: true
    readonly property color tone: error ? Theme.error : Theme.successTone
    signal closed()

    implicitHeight: Math.max(Theme.bannerMinHeight, row.implicitHeight + 2 * Theme.bannerClosePadding)
    radius: Theme.radiusControl
    color: Theme.withAlpha(tone, Theme.bannerFillAlpha)
    borderWidth: 1
    borderColor: Theme.withAlpha(tone, Theme.bannerBorderAlpha)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.bannerPadding
        anchors.rightMargin: Theme.bannerClosePadding
        spacing: Theme.spacingMedium
        AppIcon {
            name: banner.error ? "error-outline" : "check-circle"
            color: banner.tone
            Layout.preferredWidth: Theme.bannerIconSize
            Layout.preferredHeight: Theme.bannerIconSize
        }
        Text {
            objectName: "banner-text"
            text: banner.text
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "banner-close"
            iconName: "close"
            iconColor: banner.tone
            iconSize: Theme.bannerCloseIconSize
            toolTipText: "关闭"
            onClicked: banner.closed()
        }
    }
}
