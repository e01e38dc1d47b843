import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// One saved account: avatar, name, chips, credits, and switch or current badge.
PressTilt {
    id: root
    required property string uid
    required property string displayName
    required property string avatarText
    required property string typeText
    required property string editionText
    required property string creditsText
    required property bool current
    // Background gradient at stops 0, 0.52 and 1; ink colours the avatar letter.
    required property var colors
    required property color ink
    required property bool busy
    required property string busyUid
    property bool compact: false
    signal switchRequested(string uid)
    signal deleteRequested(string uid, string displayName)

    tiltKey: "account-tilt-" + root.uid
    tiltEnabled: true

    AccountCardFrame {
        objectName: "account-card-" + root.uid
        anchors.fill: parent
        colors: root.colors
        stops: [0, 0.52, 1]
        compact: root.compact
        outlined: root.current
        restingBorderColor: Qt.rgba(1, 1, 1, 0.66)

        RowLayout {
            spacing: Theme.spacingLarge
            Layout.fillWidth: true
            AccountHeading {
                uid: root.uid
                displayName: root.displayName
                avatarText: root.avatarText
                typeText: root.typeText
                editionText: root.editionText
                ink: root.ink
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "delete-account-" + root.uid
                Layout.alignment: Qt.AlignTop
                iconName: "delete"
                iconColor: Theme.cardInk
                toolTipText: root.current ? qsTr("当前账号不能删除") : qsTr("删除账号")
                enabled: !root.busy && !root.current
                onClicked: root.deleteRequested(root.uid, root.displayName)
            }
        }

        foot: [
            ColumnLayout {
                spacing: Theme.spacingLines
                Layout.fillWidth: true
                AppText {
                    text: qsTr("剩余积分")
                    color: "#3D4A5C"
                    size: Theme.fontSmall
                }
                // Meant in tabular digits, as are the statistics' figures; Qt 6.4 has no way to
                // ask a font for them (font features arrive in Qt 6.6), so digits keep the
                // font's own widths here and there.
                AppText {
                    objectName: "account-credits-" + root.uid
                    text: root.creditsText
                    color: Theme.cardInk
                    size: root.compact ? 18 : 20
                    weight: 800
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            },
            Loader {
                Layout.alignment: Qt.AlignBottom
                sourceComponent: root.current ? badge : switchButton
            }
        ]
    }

    Component {
        id: badge
        CurrentBadge {}
    }

    Component {
        id: switchButton
        CardActionButton {
            readonly property bool switching: root.busyUid === root.uid
            objectName: "switch-account-" + root.uid
            text: switching ? qsTr("切换中") : qsTr("切换")
            iconName: switching ? "hourglass" : "sync"
            enabled: !root.busy
            onClicked: root.switchRequested(root.uid)
        }
    }
}
