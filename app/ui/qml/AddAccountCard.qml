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
        text: qsTr("添加账号")
        cornerRadius: Theme.radiusCard
        onClicked: root.addRequested()

        background: GradientBox {
            radius: Theme.radiusCard
            direction: GradientBox.Diagonal
            colors: Theme.plainCardGradient
            stops: [0, 0.56, 1]
            borderWidth: 1
            borderColor: button.enabled ? Theme.withAlpha(Theme.primary, 0.46) : Theme.withAlpha(Theme.disabled, 0.22)
        }
        contentItem: Item {
            ColumnLayout {
                anchors.centerIn: parent
                spacing: Theme.spacingMedium
                // A circle the size of an avatar.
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
                        width: 20
                        height: 20
                        name: "plus"
                        color: button.enabled ? Theme.onAccent : Theme.disabled
                    }
                }
                AppText {
                    text: qsTr("添加账号")
                    color: button.enabled ? "#245EAD" : Theme.disabled
                    weight: Font.Bold
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }
}
