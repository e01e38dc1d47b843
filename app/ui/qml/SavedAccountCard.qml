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

    GradientBox {
        objectName: "account-card-" + root.uid
        anchors.fill: parent
        radius: Theme.radiusCard
        direction: GradientBox.Diagonal
        colors: root.colors
        stops: [0, 0.52, 1]
        borderWidth: root.current ? Theme.currentCardBorderWidth : 1
        borderColor: root.current ? Theme.primary : Theme.accountCardBorder

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.accountCardPadding
            anchors.topMargin: root.compact ? Theme.accountCardTopPaddingCompact : Theme.accountCardPadding
            anchors.bottomMargin: root.compact ? Theme.accountCardBottomPaddingCompact : Theme.accountCardBottomPadding
            spacing: 0

            RowLayout {
                spacing: Theme.spacingLarge
                Layout.fillWidth: true
                RoundedBox {
                    Layout.preferredWidth: Theme.avatarSize
                    Layout.preferredHeight: Theme.avatarSize
                    Layout.alignment: Qt.AlignTop
                    radius: Theme.avatarSize / 2
                    color: Theme.avatarFill
                    borderWidth: 1
                    borderColor: Theme.avatarBorder
                    Text {
                        objectName: "account-avatar-" + root.uid
                        anchors.centerIn: parent
                        text: root.avatarText
                        color: root.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Theme.fontWeight(800)
                    }
                }
                ColumnLayout {
                    spacing: Theme.spacingTight
                    Layout.fillWidth: true
                    Text {
                        objectName: "account-name-" + root.uid
                        text: root.displayName
                        color: Theme.cardInk
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                        font.weight: Theme.fontWeight(700)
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
                            label: "账号类型"
                            value: root.typeText
                            color: Theme.accountTypeChip
                            textColor: Theme.accountTypeChipText
                        }
                        AccountMetaChip {
                            objectName: "subscription-type-" + root.uid
                            label: "订阅类型"
                            value: root.editionText
                            color: Theme.subscriptionChip
                            textColor: Theme.subscriptionChipText
                        }
                    }
                }
                IconButton {
                    objectName: "delete-account-" + root.uid
                    Layout.alignment: Qt.AlignTop
                    iconName: "delete"
                    iconColor: Theme.cardInk
                    toolTipText: root.current ? "当前账号不能删除" : "删除账号"
                    enabled: !root.busy && !root.current
                    onClicked: root.deleteRequested(root.uid, root.displayName)
                }
            }

            Item {
                Layout.fillHeight: true
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.accountCardDivider
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: root.compact ? Theme.accountCardFooterGapCompact : Theme.accountCardFooterGap
                ColumnLayout {
                    spacing: Theme.spacingLines
                    Layout.fillWidth: true
                    Text {
                        text: "剩余积分"
                        color: Theme.accountCardLabel
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    // Meant in tabular digits, as are the statistics' figures; Qt 6.4 has no way to
                    // ask a font for them (font features arrive in Qt 6.6), so digits keep the
                    // font's own widths here and there.
                    Text {
                        objectName: "account-credits-" + root.uid
                        text: root.creditsText
                        color: Theme.cardInk
                        font.family: Theme.fontFamily
                        font.pixelSize: root.compact ? Theme.fontFigureLargeCompact : Theme.fontFigureLarge
                        font.weight: Theme.fontWeight(800)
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
            readonly property bool switching: root.busyUid === root.uid
            objectName: "switch-account-" + root.uid
            text: switching ? "切换中" : "切换"
            enabled: !root.busy
            implicitHeight: Theme.switchButtonHeight
            leftPadding: Theme.switchButtonLeadingPadding
            rightPadding: Theme.switchButtonTrailingPadding
            background: RoundedBox {
                radius: Theme.radiusControl
                color: button.hovered && button.enabled ? Theme.switchButtonHover : Theme.switchButtonFill
                borderWidth: 1
                borderColor: Theme.outline
            }
            contentItem: Row {
                spacing: Theme.spacingTight
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.controlIconSize
                    height: Theme.controlIconSize
                    name: button.switching ? "hourglass" : "sync"
                    color: button.enabled ? Theme.primary : Theme.disabled
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    color: button.enabled ? Theme.primary : Theme.disabled
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLabel
                    font.weight: Theme.fontWeight(600)
                }
            }
            onClicked: root.switchRequested(root.uid)
        }
    }
}
