import QtQuick
import QtQuick.Layouts
import Tavrolin

// Shown when the services could not be built; it has no controls.
Item {
    id: page
    objectName: "startup-error-page"
    property string errorText

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(Theme.startupErrorMaxWidth, page.width - 2 * Theme.pagePadding)
        spacing: Theme.spacingLarge

        AppIcon {
            name: "error-outline"
            color: Theme.error
            Layout.preferredWidth: Theme.startupErrorIconSize
            Layout.preferredHeight: Theme.startupErrorIconSize
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "startup-error-title"
            text: "Tavrolin 无法启动"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontHeading
            font.weight: Theme.fontWeight(600)
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "startup-error-text"
            text: page.errorText
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
