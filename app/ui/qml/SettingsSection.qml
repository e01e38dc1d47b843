import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// The settings section: the warning before the signed-in account's credits run out. Every
// change is saved at once.
Item {
    id: section
    objectName: "settings-body"
    required property AppStartup startup

    SettingsModel {
        id: settings
        startup: section.startup
    }

    RoundedBox {
        id: card
        readonly property real padding: 18
        width: Math.min(parent.width, 640)
        height: content.implicitHeight + 2 * padding
        radius: Theme.radiusCard
        color: Theme.surface
        borderWidth: 1
        borderColor: Theme.cardBorder

        ColumnLayout {
            id: content
            x: card.padding
            y: card.padding
            width: card.width - 2 * card.padding
            spacing: Theme.spacingMedium

            RowLayout {
                spacing: Theme.spacingMedium
                Layout.fillWidth: true
                AppText {
                    text: qsTr("积分不足提醒")
                    color: Theme.onSurface
                    size: Theme.fontHeading
                    weight: 600
                    Layout.fillWidth: true
                }
                Switch {
                    id: warningSwitch
                    objectName: "low-credits-warning"
                    enabled: settings.available
                    checked: settings.lowCreditsWarning
                    palette.dark: Theme.primary
                    palette.midlight: Theme.withAlpha(Theme.outline, 0.4)
                    Accessible.name: qsTr("积分不足提醒")
                    onToggled: {
                        settings.lowCreditsWarning = checked
                        checked = Qt.binding(() => settings.lowCreditsWarning)
                    }
                }
            }
            AppText {
                text: qsTr("当前账号的剩余积分低于下限时，菜单栏图标提醒一次，并指出积分最多的账号；积分回到下限以上后再次低于下限时才会再提醒。")
                color: Theme.secondaryText
                size: Theme.fontSmall
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: Theme.spacingMedium
                enabled: settings.available && settings.lowCreditsWarning
                AppText {
                    text: qsTr("提醒下限")
                    color: parent.enabled ? Theme.onSurface : Theme.disabled
                }
                SpinBox {
                    id: thresholdBox
                    objectName: "low-credits-threshold"
                    from: 0
                    to: settings.maximumThreshold
                    stepSize: 5
                    editable: true
                    value: settings.lowCreditsThreshold
                    // The figure as the cards and the menu show credits: "1300", not "1,300".
                    textFromValue: (figure, locale) => figure.toString()
                    valueFromText: (text, locale) => {
                        const figure = parseInt(text, 10)
                        return Number.isNaN(figure) ? thresholdBox.value : figure
                    }
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    Accessible.name: qsTr("提醒下限")
                    onValueModified: {
                        settings.lowCreditsThreshold = value
                        value = Qt.binding(() => settings.lowCreditsThreshold)
                    }
                }
                AppText {
                    text: qsTr("积分")
                    color: parent.enabled ? Theme.secondaryText : Theme.disabled
                }
            }
            AppText {
                objectName: "settings-error"
                visible: settings.errorText !== ""
                text: settings.errorText
                color: Theme.error
                size: Theme.fontSmall
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
