import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// Asks before a switch would lose the login state of the signed-in account that is not saved:
// save it first, switch without it, or stay.
Dialog {
    id: dialog
    objectName: "switch-question"
    required property AccountSwitcherModel model
    property string uid
    property string text
    signal answered(string uid, bool save)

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

    component TextButton: FocusButton {
        id: textButton
        implicitHeight: Theme.buttonHeight
        verticalPadding: Theme.buttonPaddingVertical
        horizontalPadding: Theme.buttonPaddingHorizontal
        background: RoundedBox {
            radius: Theme.radiusControl
            color: textButton.hovered && textButton.enabled ? Theme.textButtonHover : "transparent"
        }
        contentItem: Text {
            text: textButton.text
            color: textButton.enabled ? Theme.primary : Theme.disabled
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLabel
            font.weight: Theme.fontWeight(600)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    contentItem: ColumnLayout {
        spacing: Theme.spacingBlocks
        Text {
            objectName: "switch-question-title"
            text: dialog.model.questionTitle
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
        Text {
            objectName: "switch-question-text"
            text: dialog.text
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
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
                contentItem: Text {
                    text: save.text
                    color: save.enabled ? Theme.onAccent : Theme.disabled
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLabel
                    font.weight: Theme.fontWeight(600)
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
