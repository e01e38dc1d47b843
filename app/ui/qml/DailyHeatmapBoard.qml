import QtQuick
import Qt5Compat.GraphicalEffects
import Tavrolin

// The month heat map: month navigation, weekday row, day grid and the hovered day's popover.
// The board spans the width it is given; its content column is at most 274 wide, centred.
Item {
    id: board
    required property UsageStatisticCardModel model
    objectName: "statistic-daily-board-" + model.title
    implicitHeight: grid.y + grid.height
    readonly property real boardWidth: StatisticsLayout.boardWidth(width)
    readonly property real cellSize: StatisticsLayout.cellSize(boardWidth)
    readonly property real gridHeight: StatisticsLayout.gridHeight(boardWidth)

    Item {
        id: column
        width: board.boardWidth
        height: board.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter

        Row {
            id: header
            anchors.right: parent.right
            height: 34
            IconButton {
                objectName: "statistic-month-previous-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                iconName: "chevron-left"
                iconColor: board.model.accent
                toolTipText: "上个月"
                onClicked: board.model.changeMonth(-1)
            }
            Text {
                objectName: "statistic-month-title-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: 82
                text: board.model.monthTitle
                horizontalAlignment: Text.AlignHCenter
                color: Theme.cardInk
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
            IconButton {
                objectName: "statistic-month-next-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                iconName: "chevron-right"
                iconColor: board.model.accent
                disabledColor: Theme.heatmapMonthButtonDisabled
                toolTipText: "下个月"
                enabled: board.model.nextMonthEnabled
                onClicked: board.model.changeMonth(1)
            }
        }

        Item {
            id: weekdays
            y: header.height + 8
            width: parent.width
            height: weekdayProbe.height
            Repeater {
                model: ["一", "二", "三", "四", "五", "六", "日"]
                Text {
                    required property int index
                    required property string modelData
                    x: index * (board.cellSize + 4)
                    width: board.cellSize
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.heatmapWeekdayText
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    font.weight: 600
                }
            }
            Text {
                id: weekdayProbe
                visible: false
                text: "一"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: 600
            }
        }
        Item {
            id: grid
            y: weekdays.y + weekdays.height + 5
            width: parent.width
            height: board.gridHeight

            Repeater {
                model: board.model.days
                HeatmapDayCell {
                    boardItem: board
                    card: board.model
                    cellSize: board.cellSize
                }
            }
        }
    }

    // Above everything in the board; it never takes pointer events.
    Item {
        id: popover
        objectName: "statistic-day-popover-" + board.model.title
        z: 10
        enabled: false
        readonly property var placement: StatisticsLayout.popoverPlacement(board.model.popoverAnchor, board.width)
        visible: board.model.popoverShown
        x: placement.left
        y: placement.top
        width: placement.width
        height: popoverLines.implicitHeight + 20
        property alias dateText: dateLine.text
        property alias valueText: valueLine.text

        Rectangle {
            id: popoverShadowSource
            anchors.fill: parent
            radius: 8
            color: "black"
            visible: false
        }
        DropShadow {
            anchors.fill: parent
            source: popoverShadowSource
            verticalOffset: 8
            radius: 18
            samples: 37
            color: Theme.heatmapPopoverShadow
            transparentBorder: true
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.heatmapPopoverFill
            border.width: 1
            border.color: Theme.heatmapPopoverBorder
        }
        Column {
            id: popoverLines
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 5
            Text {
                id: dateLine
                width: parent.width
                text: board.model.popoverDateText
                color: Theme.heatmapPopoverDateText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: 500
                elide: Text.ElideRight
            }
            Row {
                spacing: 7
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: board.model.accent
                }
                Text {
                    id: valueLine
                    width: popoverLines.width - 14
                    text: board.model.popoverValueText
                    color: Theme.heatmapPopoverValueText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: 800
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }
}
