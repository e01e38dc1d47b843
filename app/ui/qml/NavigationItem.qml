import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Tavrolin

// One sidebar entry; usable at any time, also while an operation runs.
FocusButton {
    id: item
    property string iconName
    property bool selected: false

    implicitHeight: 44
    cornerRadius: 8
    checkable: false
    checked: selected
    Accessible.checkable: true
    Accessible.checked: selected

    background: Item {
        DropShadow {
            anchors.fill: selectedBackground
            source: selectedBackground
            visible: item.selected
            verticalOffset: 3
            radius: 10
            samples: 21
            color: Theme.navigationSelectedShadow
            transparentBorder: true
        }
        GradientBox {
            id: selectedBackground
            anchors.fill: parent
            visible: item.selected
            direction: GradientBox.Horizontal
            radius: 8
            colors: Theme.navigationSelectedGradient
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            visible: !item.selected && item.hovered
            color: Theme.navigationHover
        }
    }
    contentItem: Row {
        leftPadding: 14
        spacing: 10
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 19
            height: 19
            name: item.iconName
            color: item.selected ? Theme.navigationSelectedText : Theme.navigationText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            color: item.selected ? Theme.navigationSelectedText : Theme.navigationText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: item.selected ? 600 : Font.Normal
        }
    }
}
