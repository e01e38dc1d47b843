import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// The top of an account's card: avatar, name (in full on hover when cut) and its chips.
RowLayout {
    id: root
    required property string uid
    required property string displayName
    required property string avatarText
    required property string typeText
    required property string editionText
    // Colours the avatar letter.
    required property color ink

    spacing: Theme.spacingLarge

    RoundedBox {
        Layout.preferredWidth: Theme.avatarSize
        Layout.preferredHeight: Theme.avatarSize
        Layout.alignment: Qt.AlignTop
        radius: Theme.avatarSize / 2
        // Frosted white on the card's gradient.
        color: Qt.rgba(1, 1, 1, 0.62)
        borderWidth: 1
        borderColor: Qt.rgba(1, 1, 1, 0.76)
        AppText {
            objectName: "account-avatar-" + root.uid
            anchors.centerIn: parent
            text: root.avatarText
            color: root.ink
            weight: 800
        }
    }
    ColumnLayout {
        spacing: Theme.spacingTight
        Layout.fillWidth: true
        AppText {
            objectName: "account-name-" + root.uid
            text: root.displayName
            color: Theme.cardInk
            size: Theme.fontHeading
            weight: 700
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true

            // A cut name can still be read in full.
            HoverHandler {
                id: nameHover
            }
            ToolTip.visible: nameHover.hovered && truncated
            ToolTip.text: root.displayName
            ToolTip.delay: Theme.toolTipDelayMs
        }
        RowLayout {
            spacing: Theme.spacingTight
            AccountMetaChip {
                objectName: "account-type-" + root.uid
                label: qsTr("账号类型")
                value: root.typeText
                color: "#D8F3EE"
                textColor: "#12695E"
            }
            AccountMetaChip {
                objectName: "subscription-type-" + root.uid
                label: qsTr("订阅类型")
                value: root.editionText
                color: "#FFE3AC"
                textColor: "#784800"
            }
        }
    }
}
