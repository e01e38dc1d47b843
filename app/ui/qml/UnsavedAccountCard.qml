import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// The account WorkBuddy is signed in with when Tavrolin has not saved it: who it is, that it
// is not saved, and the button that saves it. Plain where a saved card has its colours.
PressTilt {
    id: root
    required property AccountSwitcherModel model
    required property string uid
    required property string displayName
    required property string avatarText
    required property string typeText
    required property string editionText
    required property color ink
    property bool compact: false

    tiltKey: "unsaved-account-tilt"
    tiltEnabled: true

    GradientBox {
        objectName: "unsaved-account-card"
        anchors.fill: parent
        radius: Theme.radiusCard
        direction: GradientBox.Diagonal
        colors: Theme.addCardGradient
        stops: [0, 0.56, 1]
        borderWidth: Theme.currentCardBorderWidth
        borderColor: Theme.primary

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.accountCardPadding
            anchors.topMargin: root.compact ? Theme.accountCardTopPaddingCompact : Theme.accountCardPadding
            anchors.bottomMargin: root.compact ? Theme.accountCardBottomPaddingCompact : Theme.accountCardBottomPadding
            spacing: 0

            AccountHeading {
                uid: root.uid
                displayName: root.displayName
                avatarText: root.avatarText
                typeText: root.typeText
                editionText: root.editionText
                ink: root.ink
                Layout.fillWidth: true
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
                Text {
                    objectName: "unsaved-account-label"
                    text: root.model.unsavedLabel
                    color: Theme.cardInk
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLabel
                    font.weight: Theme.fontWeight(600)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                CardActionButton {
                    objectName: "save-current-account"
                    Layout.alignment: Qt.AlignBottom
                    text: root.model.saving ? root.model.savingText : root.model.saveText
                    iconName: root.model.saving ? "hourglass" : "plus"
                    enabled: !root.model.busy
                    onClicked: root.model.saveCurrentAccount()
                }
            }
        }
    }
}
