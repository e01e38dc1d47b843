import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// Asks before a saved account's local sign-in data is deleted.
AppDialog {
    id: dialog
    objectName: "delete-dialog"
    property string uid
    property string displayName
    signal confirmed(string uid)

    contentItem: ColumnLayout {
        spacing: Theme.spacingBlocks
        AppText {
            text: qsTr("删除账号？")
            color: Theme.onSurface
            size: Theme.fontTitle
            weight: Font.Bold
        }
        AppText {
            objectName: "delete-dialog-text"
            text: qsTr("将删除“%1”的本地登录信息。").arg(dialog.displayName)
            color: Theme.onSurface
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: Theme.spacingSmall
            Layout.alignment: Qt.AlignRight
            TextButton {
                id: cancel
                objectName: "delete-cancel"
                text: qsTr("取消")
                onClicked: dialog.reject()
            }
            FocusButton {
                id: confirm
                objectName: "delete-confirm"
                text: qsTr("删除")
                implicitHeight: Theme.buttonHeight
                verticalPadding: Theme.buttonPaddingVertical
                horizontalPadding: Theme.buttonPaddingHorizontal
                onClicked: dialog.accept()
                background: RoundedBox {
                    radius: Theme.radiusControl
                    color: Theme.error
                }
                contentItem: Row {
                    spacing: Theme.spacingTight
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.controlIconSize
                        height: Theme.controlIconSize
                        name: "delete"
                        color: Theme.onAccent
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: confirm.text
                        color: Theme.onAccent
                        size: Theme.fontLabel
                        weight: 600
                    }
                }
            }
        }
    }

    // The safe choice has the focus, so Return or Space right away cancels.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
    onAccepted: confirmed(uid)
}
