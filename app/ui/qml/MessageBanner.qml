import QtQuick
import QtQuick.Layouts
import Tavrolin

// An error or success message with a close button, tinted with its tone.
RoundedBox {
    id: banner
    property string text
    property bool error: true
    readonly property color tone: error ? Theme.error : "#16845B"
    // Room before the icon, and around the close button.
    readonly property real padding: 12
    readonly property real closePadding: 4
    signal closed()

    implicitHeight: Math.max(42, row.implicitHeight + 2 * closePadding)
    radius: Theme.radiusControl
    color: Theme.withAlpha(tone, 0.10)
    borderWidth: 1
    borderColor: Theme.withAlpha(tone, 0.28)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: banner.padding
        anchors.rightMargin: banner.closePadding
        spacing: Theme.spacingMedium
        AppIcon {
            name: banner.error ? "error-outline" : "check-circle"
            color: banner.tone
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        AppText {
            objectName: "banner-text"
            text: banner.text
            color: Theme.onSurface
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
            toolTipText: qsTr("关闭")
            onClicked: banner.closed()
        }
    }
}
