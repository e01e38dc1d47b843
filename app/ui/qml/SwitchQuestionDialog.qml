import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// Asks before a switch would lose the login state of the signed-in account that is not saved:
// save it first, switch without it, or stay.
AppDialog {
    id: dialog
    objectName: "switch-question"
    required property AccountSwitcherModel model
    property string uid
    property string text
    signal answered(string uid, bool save)

    contentItem: ColumnLayout {
        spacing: Theme.spacingBlocks
        AppText {
            objectName: "switch-question-title"
            text: dialog.model.questionTitle
            color: Theme.onSurface
            size: Theme.fontTitle
            weight: Font.Bold
        }
        AppText {
            objectName: "switch-question-text"
            text: dialog.text
            color: Theme.onSurface
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: Theme.spacingSmall
            Layout.alignment: Qt.AlignRight
            TextButton {
                objectName: "switch-question-cancel"
                text: dialog.model.cancelText
                onClicked: dialog.reject()
            }
            TextButton {
                objectName: "switch-question-discard"
                text: dialog.model.discardAndSwitchText
                enabled: !dialog.model.busy
                onClicked: dialog.answer(false)
            }
            FocusButton {
                id: save
                objectName: "switch-question-save"
                text: dialog.model.saveAndSwitchText
                enabled: !dialog.model.busy
                implicitHeight: Theme.buttonHeight
                verticalPadding: Theme.buttonPaddingVertical
                horizontalPadding: Theme.buttonPaddingHorizontal
                onClicked: dialog.answer(true)
                background: RoundedBox {
                    radius: Theme.radiusControl
                    color: save.enabled ? Theme.primary : Theme.disabledFill
                }
                contentItem: AppText {
                    text: save.text
                    color: save.enabled ? Theme.onAccent : Theme.disabled
                    size: Theme.fontLabel
                    weight: 600
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    function answer(saveFirst) {
        close()
        answered(uid, saveFirst)
    }

    // The answer that loses nothing has the focus, so Return or Space right away saves and then switches.
    onOpened: save.forceActiveFocus(Qt.TabFocusReason)
}
