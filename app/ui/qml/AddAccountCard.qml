import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// The last cell of the grid: starts the browser authorization of a new account.
PressTilt {
    id: root
    required property bool busy
    signal addRequested()

    tiltKey: "add-account-tilt"
    tiltEnabled: !busy

    FocusButton {
        id: button
        objectName: "add-account-card"
        anchors.fill: parent
        enabled: !root.busy
        text: "添加账号"
        cornerRadius: Theme.radiusCard
        onClicked: root.addRequested()

        background: GradientBox {
            radius: Theme.radiusCard
            direction: GradientBox.Diagonal
            colors: Theme.addCardGradient
            stops: [0, 0.56, 1]
            borderWidth: 1
            borderColor: button.enabled ? Theme.addCardBorder : Theme.addCardBorderDisabled
        }
        contentItem: Item {
            ColumnLayout {
                anchors.centerIn: parent
                spacing: Theme.spacingMedium
                Item {
                    Layout.preferredWidth: Theme.avatarSize
                    Layout.preferredHeight: Theme.avatarSize
                    Layout.alignment: Qt.AlignHCenter
                    GradientBox {
                        anchors.fill: parent
                        radius: Theme.avatarSize / 2
                        colors: button.enabled ? Theme.accountsGradient : [Theme.disabledFill]
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        width: Theme.addCardIconSize
                        height: Theme.addCardIconSize
                        name: "plus"
                        color: button.enabled ? Theme.onAccent : Theme.disabled
                    }
                }
                Text {
                    text: "添加账号"
                    color: button.enabled ? Theme.addCardText : Theme.disabled
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }
}
