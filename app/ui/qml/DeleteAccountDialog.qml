import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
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
    width: Math.min(420, parent ? parent.width - 48 : 420)
    anchors.centerIn: parent
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Raised well above the window (elevation 12): a wide soft shadow below the box.
    background: Item {
        RectangularGlow {
            anchors.fill: box
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            glowRadius: 18
            spread: 0.05
            cornerRadius: box.radius + glowRadius
            color: Theme.dialogShadow
        }
        Rectangle {
            id: box
            anchors.fill: parent
            radius: 10
            color: Theme.surface
            border.width: 1
            border.color: Theme.outline
        }
    }

    contentItem: ColumnLayout {
        spacing: 16
        Text {
            text: "删除账号？"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.bold: true
        }
        Text {
            objectName: "delete-dialog-text"
            text: "将删除“" + dialog.displayName + "”的本地登录信息。"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            FocusButton {
                id: cancel
                objectName: "delete-cancel"
                text: "取消"
                implicitHeight: 36
                padding: 6
                horizontalPadding: 8
                onClicked: dialog.reject()
                background: Rectangle {
                    radius: 6
                    color: cancel.hovered ? Theme.textButtonHover : "transparent"
                }
                contentItem: Text {
                    text: cancel.text
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: 600
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            FocusButton {
                id: confirm
                objectName: "delete-confirm"
                text: "删除"
                implicitHeight: 36
                padding: 6
                horizontalPadding: 8
                onClicked: dialog.accept()
                background: Rectangle {
                    radius: 6
                    color: Theme.error
                }
                contentItem: Row {
                    spacing: 6
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 17
                        height: 17
                        name: "delete"
                        color: Theme.onAccent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: confirm.text
                        color: Theme.onAccent
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: 600
                    }
                }
            }
        }
    }

    // The safe choice has the focus, so Return or Space right away cancels.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
    onAccepted: confirmed(uid)
}
