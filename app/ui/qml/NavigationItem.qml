import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// One sidebar entry; usable at any time, also while an operation runs. The selected one sits
// on a gradient with a shadow.
FocusButton {
    id: item
    property string iconName
    property bool selected: false
    readonly property color contentColor: selected ? "white" : "#AEB7C5"

    implicitHeight: 44
    cornerRadius: Theme.radiusCard
    checkable: false
    checked: selected
    Accessible.checkable: true
    Accessible.checked: selected

    background: Item {
        BoxShadow {
            anchors.fill: selectedBackground
            visible: item.selected
            boxRadius: Theme.radiusCard
            offsetY: 3
            blur: 10
            color: "#402F6FED"
        }
        GradientBox {
            id: selectedBackground
            anchors.fill: parent
            visible: item.selected
            direction: GradientBox.Horizontal
            radius: Theme.radiusCard
            colors: ["#0A9E8D", "#2F6FED"]
        }
        RoundedBox {
            anchors.fill: parent
            radius: Theme.radiusCard
            visible: !item.selected && item.hovered
            color: Qt.rgba(1, 1, 1, 0.05)
        }
    }
    contentItem: Row {
        leftPadding: 14
        spacing: Theme.spacingMedium
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 19
            height: 19
            name: item.iconName
            color: item.contentColor
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            color: item.contentColor
            weight: item.selected ? 600 : Font.Normal
        }
    }
}
