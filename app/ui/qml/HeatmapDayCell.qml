import QtQuick
import Tavrolin

// One day of the heat map. Future days are pale and inert; the others open the popover.
// The emphasised look grows and moves only the drawing, never the hit area.
Item {
    id: cell
    required property int day
    required property string key
    required property int row
    required property int column
    required property bool future
    required property color fill
    required property color numberColor
    required property bool numberShadowed
    required property string accessibleName
    required property Item boardItem
    required property UsageStatisticCardModel card
    required property real cellSize
    readonly property point origin: StatisticsLayout.cellOrigin(row, column, cellSize)
    readonly property real emphasisTarget: card.emphasisTarget(day, card.hoveredDay)
    readonly property point direction: card.moveDirection(day, card.hoveredDay)
    readonly property var emphasis: card.emphasisLook(emphasisTarget, card.accent)
    // How long a change of look takes.
    readonly property int duration: Theme.reduceMotion ? 0 : 150

    objectName: key
    x: origin.x
    y: origin.y
    width: cellSize
    height: cellSize
    z: card.hoveredDay === day ? 2 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleName

    property real shownEmphasis: emphasisTarget
    property color shownFill: fill
    property color shownBorder: emphasis.borderColor
    property real shownBorderWidth: emphasis.borderWidth
    property color shownShadow: emphasis.shadow
    Behavior on shownEmphasis { NumberAnimation { duration: cell.duration; easing.type: Easing.OutCubic } }
    Behavior on shownFill { ColorAnimation { duration: cell.duration; easing.type: Easing.OutCubic } }
    Behavior on shownBorder { ColorAnimation { duration: cell.duration; easing.type: Easing.OutCubic } }
    Behavior on shownBorderWidth { NumberAnimation { duration: cell.duration; easing.type: Easing.OutCubic } }
    Behavior on shownShadow { ColorAnimation { duration: cell.duration; easing.type: Easing.OutCubic } }

    Item {
        id: drawing
        anchors.fill: parent
        scale: 1 + 0.13 * cell.shownEmphasis
        transform: Translate {
            x: 1.6 * cell.shownEmphasis * cell.direction.x
            y: 1.6 * cell.shownEmphasis * cell.direction.y
        }

        BoxShadow {
            anchors.fill: parent
            visible: cell.shownShadow.a > 0.001
            boxRadius: Theme.radiusSmall
            offsetY: 4
            blur: 10
            color: cell.shownShadow
        }
        RoundedBox {
            anchors.fill: parent
            radius: Theme.radiusSmall
            color: cell.shownFill
            borderWidth: cell.shownBorderWidth
            borderColor: cell.shownBorder
        }
        AppText {
            id: number
            anchors.centerIn: parent
            text: cell.day
            color: cell.numberColor
            size: Theme.fontMicro
            weight: cell.emphasis.weight
            lineHeight: 1
            // A dark rim keeps a light number readable on a strong cell.
            style: cell.numberShadowed ? Text.Outline : Text.Normal
            styleColor: Qt.rgba(0, 0, 0, 0.2)
        }
    }

    HoverHandler {
        enabled: !cell.future
        cursorShape: Qt.ArrowCursor
        onHoveredChanged: hovered ? cell.card.showDay(cell.day, cell.mapToItem(cell.boardItem, point.position))
                                  : cell.card.hideDay(cell.day)
    }
}
