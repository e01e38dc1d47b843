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

    AccountCardFrame {
        objectName: "unsaved-account-card"
        anchors.fill: parent
        colors: Theme.plainCardGradient
        stops: [0, 0.56, 1]
        compact: root.compact
        outlined: true

        AccountHeading {
            uid: root.uid
            displayName: root.displayName
            avatarText: root.avatarText
            typeText: root.typeText
            editionText: root.editionText
            ink: root.ink
            Layout.fillWidth: true
        }

        foot: [
            AppText {
                objectName: "unsaved-account-label"
                text: root.model.unsavedLabel
                color: Theme.cardInk
                size: Theme.fontLabel
                weight: 600
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            },
            CardActionButton {
                objectName: "save-current-account"
                Layout.alignment: Qt.AlignBottom
                text: root.model.saving ? root.model.savingText : root.model.saveText
                iconName: root.model.saving ? "hourglass" : "plus"
                enabled: !root.model.busy
                onClicked: root.model.saveCurrentAccount()
            }
        ]
    }
}
