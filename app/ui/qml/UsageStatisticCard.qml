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

    readonly property real padding: 18
    readonly property real iconTileSize: 32
    // The band between the summary tiles and the heat map, with the divider in its middle.
    readonly property real bodyGap: 28
    readonly property real innerWidth: width - 2 * padding
    readonly property bool bodySideBySide: StatisticsLayout.bodySideBySide(innerWidth)
    implicitHeight: content.implicitHeight + 2 * padding
    height: implicitHeight

    UsageStatisticCardModel {
        id: cardModel
    }

    BoxShadow {
        anchors.fill: frame
        boxRadius: Theme.radiusCard
        offsetY: 1
        blur: 6
        color: "#1A19324D"
    }
    GradientBox {
        id: frame
        anchors.fill: parent
        radius: Theme.radiusCard
        direction: GradientBox.Diagonal
        colors: card.background
        stops: [0, 0.56, 1]
        borderWidth: 1
        borderColor: Theme.cardBorder
    }

    ColumnLayout {
        id: content
        x: card.padding
        y: card.padding
        width: card.innerWidth
        spacing: Theme.spacingBlocks

        RowLayout {
            spacing: Theme.spacingMedium
            Layout.fillWidth: true
            Layout.preferredHeight: card.iconTileSize
            RoundedBox {
                Layout.preferredWidth: card.iconTileSize
                Layout.preferredHeight: card.iconTileSize
                radius: Theme.radiusCard
                color: "white"
                AppIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: card.iconName
                    color: card.accent
                }
            }
            AppText {
                objectName: "statistic-card-title-" + card.title
                text: card.title
                color: Theme.cardInk
                size: Theme.fontHeading
                weight: Font.Bold
            }
            AppText {
                objectName: "statistic-day-summary-" + card.title
                text: cardModel.busiestDayText
                color: "#5A6577"
                size: Theme.fontCaption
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
                                    : summary.implicitHeight + card.bodyGap + board.implicitHeight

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
                width: card.bodySideBySide ? card.bodyGap : body.width
                height: card.bodySideBySide ? body.height : card.bodyGap
                Rectangle {
                    anchors.centerIn: parent
                    width: card.bodySideBySide ? 1 : parent.width
                    height: card.bodySideBySide ? parent.height : 1
                    color: Theme.withAlpha(Theme.cardInk, card.bodySideBySide ? 0.12 : 0.11)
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
