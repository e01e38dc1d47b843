import QtQuick
import QtQuick.Layouts
import Tavrolin

// Shown when the services could not be built; it has no controls.
Item {
    id: page
    objectName: "startup-error-page"
    property string errorText
    readonly property real maxWidth: 460
    readonly property real iconSize: 32

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(page.maxWidth, page.width - 2 * Theme.pagePadding)
        spacing: Theme.spacingLarge

        AppIcon {
            name: "error-outline"
            color: Theme.error
            Layout.preferredWidth: page.iconSize
            Layout.preferredHeight: page.iconSize
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "startup-error-title"
            text: qsTr("Tavrolin 无法启动")
            color: Theme.onSurface
            size: Theme.fontHeading
            weight: 600
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "startup-error-text"
            text: page.errorText
            color: Theme.secondaryText
            size: Theme.fontSmall
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
