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
        width: Math.min(460, page.width - 48)
        spacing: 12

        AppIcon {
            name: "error-outline"
            color: Theme.error
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "startup-error-title"
            text: "Tavrolin 无法启动"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: 600
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "startup-error-text"
            text: page.errorText
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
