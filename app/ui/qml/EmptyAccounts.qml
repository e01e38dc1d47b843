import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// Shown in place of the grid when no account is saved. Its button saves the signed-in account
// when WorkBuddy has one, as its sentence says, and otherwise adds one through the browser.
Item {
    id: root
    objectName: "empty-accounts"
    required property AccountSwitcherModel model

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (root.height - implicitHeight) / 2)
        width: Math.min(360, root.width)
        spacing: Theme.spacingLarge

        AccountEmptyIllustration {
            Layout.preferredWidth: 104
            Layout.preferredHeight: 83.2
            Layout.alignment: Qt.AlignHCenter
            surface: Theme.surface
            outlineVariant: Theme.outline
            secondaryText: Theme.secondaryText
            accent: Theme.primary
        }
        AppText {
            text: qsTr("还没有保存任何账号")
            color: Theme.onSurface
            size: Theme.fontHeading
            weight: 600
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            text: qsTr("打开 WorkBuddy 登录后，点这里把当前登录态存到 Tavrolin，之后就能一键来回切换。")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        FocusButton {
            id: add
            objectName: "empty-add-account"
            text: qsTr("添加账号")
            enabled: !root.model.busy
            implicitHeight: Theme.buttonHeight
            Layout.fillWidth: true
            onClicked: {
                if (root.model.hasUnsavedCurrent)
                    root.model.saveCurrentAccount()
                else
                    root.model.addAccount()
            }
            background: RoundedBox {
                radius: Theme.radiusControl
                color: add.enabled ? Theme.primary : Theme.disabledFill
            }
            contentItem: Item {
                implicitHeight: 20
                Row {
                    anchors.centerIn: parent
                    spacing: Theme.spacingTight
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.controlIconSize
                        height: Theme.controlIconSize
                        name: "plus"
                        color: add.enabled ? Theme.onAccent : Theme.disabled
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: add.text
                        color: add.enabled ? Theme.onAccent : Theme.disabled
                        size: Theme.fontLabel
                        weight: 600
                    }
                }
            }
        }
    }
}
