import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// One saved account: avatar, name, chips, credits, and switch or current badge.
PressTilt {
    id: root
    required property var account
    required property bool busy
    required property string busyUid
    property bool compact: false
    signal switchRequested(string uid)
    signal deleteRequested(string uid, string displayName)

    readonly property bool current: account.current
    tiltKey: "account-tilt-" + account.uid
    tiltEnabled: true

    GradientBox {
        objectName: "account-card-" + root.account.uid
        anchors.fill: parent
        radius: 8
        direction: GradientBox.Diagonal
        colors: [root.account.color0, root.account.color1, root.account.color2]
        stops: [0, 0.52, 1]
        borderWidth: root.current ? 2 : 1
        borderColor: root.current ? Theme.primary : Qt.rgba(1, 1, 1, 0.66)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            anchors.topMargin: root.compact ? 13 : 16
            anchors.bottomMargin: root.compact ? 11 : 14
            spacing: 0

            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Rectangle {
                    Layout.preferredWidth: 38
                    Layout.preferredHeight: 38
                    Layout.alignment: Qt.AlignTop
                    radius: 19
                    color: Qt.rgba(1, 1, 1, 0.62)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.76)
                    Text {
                        objectName: "account-avatar-" + root.account.uid
                        anchors.centerIn: parent
                        text: root.account.avatarText
                        color: root.account.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: 800
                    }
                }
                ColumnLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Text {
                        objectName: "account-name-" + root.account.uid
                        text: root.account.displayName
                        color: "#172033"
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: 700
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        Layout.fillWidth: true

                        // A cut name can still be read in full.
                        HoverHandler {
                            id: nameHover
                        }
                        ToolTip.visible: nameHover.hovered && truncated
                        ToolTip.text: root.account.displayName
                        ToolTip.delay: 400
                    }
                    RowLayout {
                        spacing: 6
                        AccountMetaChip {
                            objectName: "account-type-" + root.account.uid
                            label: "账号类型"
                            value: root.account.typeText
                            color: "#D8F3EE"
                            textColor: "#12695E"
                        }
                        AccountMetaChip {
                            objectName: "subscription-type-" + root.account.uid
                            label: "订阅类型"
                            value: root.account.editionText
                            color: "#FFE3AC"
                            textColor: "#784800"
                        }
                    }
                }
                IconButton {
                    objectName: "delete-account-" + root.account.uid
                    Layout.alignment: Qt.AlignTop
                    iconName: "delete"
                    iconColor: "#172033"
                    toolTipText: root.current ? "当前账号不能删除" : "删除账号"
                    enabled: !root.busy && !root.current
                    onClicked: root.deleteRequested(root.account.uid, root.account.displayName)
                }
            }

            Item {
                Layout.fillHeight: true
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Qt.rgba(1, 1, 1, 0.56)
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: root.compact ? 8 : 12
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        text: "剩余积分"
                        color: "#3D4A5C"
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    // Meant in tabular digits, as are the statistics' figures; Qt 6.4 has no way to
                    // ask a font for them (font features arrive in Qt 6.6), so digits keep the
                    // font's own widths here and there.
                    Text {
                        objectName: "account-credits-" + root.account.uid
                        text: root.account.creditsText
                        color: "#172033"
                        font.family: Theme.fontFamily
                        font.pixelSize: root.compact ? 18 : 20
                        font.weight: 800
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                Loader {
                    Layout.alignment: Qt.AlignBottom
                    sourceComponent: root.current ? badge : switchButton
                }
            }
        }
    }

    Component {
        id: badge
        CurrentBadge {}
    }

    Component {
        id: switchButton
        FocusButton {
            id: button
            readonly property bool switching: root.busyUid === root.account.uid
            objectName: "switch-account-" + root.account.uid
            text: switching ? "切换中" : "切换"
            enabled: !root.busy
            implicitHeight: 34
            leftPadding: 12
            rightPadding: 14
            background: Rectangle {
                radius: 6
                color: button.hovered && button.enabled ? Qt.rgba(1, 1, 1, 0.62) : Qt.rgba(1, 1, 1, 0.42)
                border.width: 1
                border.color: Theme.outline
            }
            contentItem: Row {
                spacing: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 17
                    height: 17
                    name: button.switching ? "hourglass" : "sync"
                    color: button.enabled ? Theme.primary : Theme.disabled
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    color: button.enabled ? Theme.primary : Theme.disabled
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: 600
                }
            }
            onClicked: root.switchRequested(root.account.uid)
        }
    }
}
