import QtQuick
import QtQuick.Layouts
import Tavrolin

// One measure's card: header with the busiest day, the four period tiles and the month
// heat map. Its model keeps the visible month while new statistics arrive.
Item {
    id: card
    property alias statistics: cardModel.statistics
    property alias title: cardModel.title
    property alias accent: cardModel.accent
    property alias showsTokens: cardModel.showsTokens
    property alias model: cardModel
    property string iconName
    property var background: []

    readonly property real innerWidth: width - 2 * Theme.statisticCardPadding
    readonly property bool bodySideBySide: StatisticsLayout.bodySideBySide(innerWidth)
    implicitHeight: content.implicitHeight + 2 * Theme.statisticCardPadding
    height: implicitHeight

    UsageStatisticCardModel {
        id: cardModel
    }

    BoxShadow {
        anchors.fill: frame
        boxRadius: Theme.radiusCard
        offsetY: Theme.statisticCardShadowOffset
        blur: Theme.statisticCardShadowBlur
        color: Theme.cardShadow
    }
    GradientBox {
        id: frame
        anchors.fill: parent
        radius: Theme.radiusCard
        direction: GradientBox.Diagonal
        colors: card.background
        stops: [0, 0.56, 1]
        borderWidth: 1
        borderColor: Theme.statisticCardBorder
    }

    ColumnLayout {
        id: content
        x: Theme.statisticCardPadding
        y: Theme.statisticCardPadding
        width: card.innerWidth
        spacing: Theme.spacingBlocks

        RowLayout {
            spacing: Theme.spacingMedium
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.statisticIconTileSize
            RoundedBox {
                Layout.preferredWidth: Theme.statisticIconTileSize
                Layout.preferredHeight: Theme.statisticIconTileSize
                radius: Theme.radiusCard
                color: Theme.statisticIconTile
                AppIcon {
                    anchors.centerIn: parent
                    width: Theme.statisticIconSize
                    height: Theme.statisticIconSize
                    name: card.iconName
                    color: card.accent
                }
            }
            Text {
                objectName: "statistic-card-title-" + card.title
                text: card.title
                color: Theme.cardInk
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontHeading
                font.bold: true
            }
            Text {
                objectName: "statistic-day-summary-" + card.title
                text: cardModel.busiestDayText
                color: Theme.statisticSummaryText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                horizontalAlignment: Text.AlignRight
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        // Summary grid beside the heat map, or above it; placed by hand because the
        // board's height follows its width.
        Item {
            id: body
            readonly property real summaryWidth: card.bodySideBySide
                                                 ? StatisticsLayout.summaryGridWidth(card.innerWidth)
                                                 : card.innerWidth
            Layout.fillWidth: true
            Layout.preferredHeight: card.bodySideBySide
                                    ? Math.max(summary.implicitHeight, board.implicitHeight)
                                    : summary.implicitHeight + Theme.statisticBodyGap + board.implicitHeight

            UsageSummaryGrid {
                id: summary
                model: cardModel
                width: body.summaryWidth
                height: implicitHeight
            }
            Item {
                id: divider
                x: card.bodySideBySide ? body.summaryWidth : 0
                y: card.bodySideBySide ? 0 : summary.height
                width: card.bodySideBySide ? Theme.statisticBodyGap : body.width
                height: card.bodySideBySide ? body.height : Theme.statisticBodyGap
                Rectangle {
                    anchors.centerIn: parent
                    width: card.bodySideBySide ? 1 : parent.width
                    height: card.bodySideBySide ? parent.height : 1
                    color: card.bodySideBySide ? Theme.statisticDividerVertical : Theme.statisticDividerHorizontal
                }
            }
            DailyHeatmapBoard {
                id: board
                model: cardModel
                x: card.bodySideBySide ? divider.x + divider.width : 0
                y: card.bodySideBySide ? 0 : divider.y + divider.height
                width: body.width - x
                height: implicitHeight
            }
        }
    }
}
