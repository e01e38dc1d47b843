import QtQuick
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
            height: Theme.heatmapHeaderHeight
            IconButton {
                objectName: "statistic-month-previous-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.heatmapMonthButtonSize
                height: Theme.heatmapMonthButtonSize
                iconName: "chevron-left"
                iconColor: board.model.accent
                toolTipText: "上个月"
                onClicked: board.model.changeMonth(-1)
            }
            Text {
                objectName: "statistic-month-title-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.heatmapMonthTitleWidth
                text: board.model.monthTitle
                horizontalAlignment: Text.AlignHCenter
                color: Theme.cardInk
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: true
            }
            IconButton {
                objectName: "statistic-month-next-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.heatmapMonthButtonSize
                height: Theme.heatmapMonthButtonSize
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
            y: header.height + Theme.heatmapHeaderGap
            width: parent.width
            height: weekdayProbe.height
            Repeater {
                model: ["一", "二", "三", "四", "五", "六", "日"]
                Text {
                    required property int index
                    required property string modelData
                    x: index * (board.cellSize + Theme.heatmapCellGap)
                    width: board.cellSize
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.heatmapWeekdayText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMicro
                    font.weight: Theme.fontWeight(600)
                }
            }
            Text {
                id: weekdayProbe
                visible: false
                text: "一"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontMicro
                font.weight: Theme.fontWeight(600)
            }
        }
        Item {
            id: grid
            y: weekdays.y + weekdays.height + Theme.heatmapWeekdayGap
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
        height: popoverLines.implicitHeight + 2 * Theme.heatmapPopoverPaddingVertical
        property alias dateText: dateLine.text
        property alias valueText: valueLine.text

        BoxShadow {
            anchors.fill: parent
            boxRadius: Theme.radiusCard
            offsetY: Theme.heatmapPopoverShadowOffset
            blur: Theme.heatmapPopoverShadowBlur
            color: Theme.heatmapPopoverShadow
        }
        RoundedBox {
            anchors.fill: parent
            radius: Theme.radiusCard
            color: Theme.heatmapPopoverFill
            borderWidth: 1
            borderColor: Theme.heatmapPopoverBorder
        }
        Column {
            id: popoverLines
            x: Theme.heatmapPopoverPaddingHorizontal
            y: Theme.heatmapPopoverPaddingVertical
            width: parent.width - 2 * Theme.heatmapPopoverPaddingHorizontal
            spacing: Theme.heatmapPopoverLineSpacing
            Text {
                id: dateLine
                width: parent.width
                text: board.model.popoverDateText
                color: Theme.heatmapPopoverDateText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Theme.fontWeight(500)
                elide: Text.ElideRight
            }
            Row {
                spacing: Theme.heatmapPopoverDotGap
                RoundedBox {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.heatmapPopoverDotSize
                    height: Theme.heatmapPopoverDotSize
                    radius: Theme.heatmapPopoverDotSize / 2
                    color: board.model.accent
                }
                Text {
                    id: valueLine
                    width: popoverLines.width - (Theme.heatmapPopoverDotSize + Theme.heatmapPopoverDotGap)
                    text: board.model.popoverValueText
                    color: Theme.heatmapPopoverValueText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLabel
                    font.weight: Theme.fontWeight(800)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }
}
