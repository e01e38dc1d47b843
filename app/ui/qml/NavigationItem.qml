import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// One sidebar entry; usable at any time, also while an operation runs.
FocusButton {
    id: item
    property string iconName
    property bool selected: false

    implicitHeight: Theme.navigationItemHeight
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
            offsetY: Theme.navigationShadowOffset
            blur: Theme.navigationShadowBlur
            color: Theme.navigationSelectedShadow
        }
        GradientBox {
            id: selectedBackground
            anchors.fill: parent
            visible: item.selected
            direction: GradientBox.Horizontal
            radius: Theme.radiusCard
            colors: Theme.navigationSelectedGradient
        }
        RoundedBox {
            anchors.fill: parent
            radius: Theme.radiusCard
            visible: !item.selected && item.hovered
            color: Theme.navigationHover
        }
    }
    contentItem: Row {
        leftPadding: Theme.navigationItemPadding
        spacing: Theme.spacingMedium
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.navigationIconSize
            height: Theme.navigationIconSize
            name: item.iconName
            color: item.selected ? Theme.navigationSelectedText : Theme.navigationText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            color: item.selected ? Theme.navigationSelectedText : Theme.navigationText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Theme.fontWeight(item.selected ? 600 : Font.Normal)
        }
    }
}
