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
    readonly property color weekdayColor: "#667085"

    Item {
        id: column
        width: board.boardWidth
        height: board.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter

        // The month and its buttons; 8 below it come the weekdays, 5 below those the days.
        Row {
            id: header
            readonly property real buttonSize: 30
            anchors.right: parent.right
            height: 34
            IconButton {
                objectName: "statistic-month-previous-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: header.buttonSize
                height: header.buttonSize
                iconName: "chevron-left"
                iconColor: board.model.accent
                toolTipText: qsTr("上个月")
                onClicked: board.model.changeMonth(-1)
            }
            AppText {
                objectName: "statistic-month-title-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                // Room for "2026年12月"; a longer month name ("December 2026") widens it.
                width: Math.max(82, implicitWidth)
                text: board.model.monthTitle
                horizontalAlignment: Text.AlignHCenter
                color: Theme.cardInk
                size: Theme.fontSmall
                weight: Font.Bold
            }
            IconButton {
                objectName: "statistic-month-next-" + board.model.title
                anchors.verticalCenter: parent.verticalCenter
                width: header.buttonSize
                height: header.buttonSize
                iconName: "chevron-right"
                iconColor: board.model.accent
                // When there is no next month.
                disabledColor: Theme.withAlpha(board.weekdayColor, 0.3)
                toolTipText: qsTr("下个月")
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
                model: [qsTr("一", "Monday"), qsTr("二", "Tuesday"), qsTr("三", "Wednesday"), qsTr("四", "Thursday"),
                        qsTr("五", "Friday"), qsTr("六", "Saturday"), qsTr("日", "Sunday")]
                AppText {
                    required property int index
                    required property string modelData
                    x: StatisticsLayout.cellOrigin(0, index, board.cellSize).x
                    width: board.cellSize
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    color: board.weekdayColor
                    size: Theme.fontMicro
                    weight: 600
                }
            }
            AppText {
                id: weekdayProbe
                visible: false
                text: qsTr("一", "Monday")
                size: Theme.fontMicro
                weight: 600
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

    // Above everything in the board; it never takes pointer events. A dark box whatever the
    // appearance, with the day's date above its value beside a dot in the card's accent.
    Item {
        id: popover
        objectName: "statistic-day-popover-" + board.model.title
        z: 10
        enabled: false
        readonly property var placement: StatisticsLayout.popoverPlacement(board.model.popoverAnchor, board.width)
        readonly property real paddingHorizontal: 12
        readonly property real paddingVertical: 10
        readonly property real dotSize: 7
        readonly property real dotGap: 7
        readonly property color fill: "#1B2330"
        visible: board.model.popoverShown
        x: placement.left
        y: placement.top
        width: placement.width
        height: popoverLines.implicitHeight + 2 * paddingVertical
        property alias dateText: dateLine.text
        property alias valueText: valueLine.text

        BoxShadow {
            anchors.fill: parent
            boxRadius: Theme.radiusCard
            offsetY: 8
            blur: 18
            color: Qt.rgba(0, 0, 0, 0.26)
        }
        RoundedBox {
            anchors.fill: parent
            radius: Theme.radiusCard
            color: Theme.withAlpha(popover.fill, 0.96)
            borderWidth: 1
            borderColor: Qt.rgba(1, 1, 1, 0.12)
        }
        Column {
            id: popoverLines
            x: popover.paddingHorizontal
            y: popover.paddingVertical
            width: parent.width - 2 * popover.paddingHorizontal
            spacing: 5
            AppText {
                id: dateLine
                width: parent.width
                text: board.model.popoverDateText
                color: Qt.rgba(1, 1, 1, 0.72)
                size: Theme.fontCaption
                weight: 500
                elide: Text.ElideRight
            }
            Row {
                spacing: popover.dotGap
                RoundedBox {
                    anchors.verticalCenter: parent.verticalCenter
                    width: popover.dotSize
                    height: popover.dotSize
                    radius: popover.dotSize / 2
                    color: board.model.accent
                }
                AppText {
                    id: valueLine
                    width: popoverLines.width - (popover.dotSize + popover.dotGap)
                    text: board.model.popoverValueText
                    color: "white"
                    size: Theme.fontLabel
                    weight: 800
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }
}
