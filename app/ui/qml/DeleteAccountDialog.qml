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
    width: Math.min(420, parent ? parent.width - 48 : 420)
    anchors.centerIn: parent
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 10
        color: Theme.surface
        border.width: 1
        border.color: Theme.outline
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
            Button {
                id: cancel
                objectName: "delete-cancel"
                text: "取消"
                flat: true
                implicitHeight: 36
                Accessible.name: text
                onClicked: dialog.reject()
                background: Rectangle {
                    radius: 6
                    color: cancel.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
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
            Button {
                id: confirm
                objectName: "delete-confirm"
                text: "删除"
                implicitHeight: 36
                Accessible.name: text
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
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: confirm.text
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: 600
                    }
                }
            }
        }
    }

    onAccepted: confirmed(uid)
}
