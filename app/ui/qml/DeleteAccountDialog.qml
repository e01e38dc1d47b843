import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// Asks before a saved account's local sign-in data is deleted.
Dialog {
    id: dialog
    objectName: "delete-dialog"
    property string uid
    property string displayName
    signal confirmed(string uid)

    modal: true
    dim: true
    focus: true
    width: Math.min(Theme.dialogMaxWidth, parent ? parent.width - 2 * Theme.dialogWindowMargin : Theme.dialogMaxWidth)
    anchors.centerIn: parent
    padding: Theme.dialogPadding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Raised well above the window (elevation 12): a wide soft shadow below the box.
    background: Item {
        BoxShadow {
            anchors.fill: box
            boxRadius: box.radius
            offsetY: Theme.dialogShadowOffset
            blur: Theme.dialogShadowBlur
            color: Theme.dialogShadow
        }
        RoundedBox {
            id: box
            anchors.fill: parent
            radius: Theme.radiusDialog
            color: Theme.surface
            borderWidth: 1
            borderColor: Theme.outline
        }
    }

    contentItem: ColumnLayout {
        spacing: Theme.spacingBlocks
        Text {
            text: "删除账号？"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
        Text {
            objectName: "delete-dialog-text"
            text: "将删除“" + dialog.displayName + "”的本地登录信息。"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: Theme.spacingSmall
            Layout.alignment: Qt.AlignRight
            FocusButton {
                id: cancel
                objectName: "delete-cancel"
                text: "取消"
                implicitHeight: Theme.buttonHeight
                verticalPadding: Theme.buttonPaddingVertical
                horizontalPadding: Theme.buttonPaddingHorizontal
                onClicked: dialog.reject()
                background: RoundedBox {
                    radius: Theme.radiusControl
                    color: cancel.hovered ? Theme.textButtonHover : "transparent"
                }
                contentItem: Text {
                    text: cancel.text
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLabel
                    font.weight: Theme.fontWeight(600)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            FocusButton {
                id: confirm
                objectName: "delete-confirm"
                text: "删除"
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
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: confirm.text
                        color: Theme.onAccent
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontLabel
                        font.weight: Theme.fontWeight(600)
                    }
                }
            }
        }
    }

    // The safe choice has the focus, so Return or Space right away cancels.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
    onAccepted: confirmed(uid)
}
