import QtQuick
import Tavrolin

// Today and yesterday over this month and this year, two by two.
Item {
    id: summary
    required property UsageStatisticCardModel model
    readonly property real tileWidth: Math.max(0, (width - grid.spacing) / 2)
    implicitHeight: 2 * tileWidth / Theme.summaryTileAspectRatio + grid.spacing

    Grid {
        id: grid
        columns: 2
        spacing: Theme.spacingSmall

        Repeater {
            model: summary.model.summaryPeriods
            UsageSummaryTile {
                required property var modelData
                width: summary.tileWidth
                height: summary.tileWidth / Theme.summaryTileAspectRatio
                title: summary.model.title
                period: modelData.name
                label: modelData.label
                value: summary.model.periodTexts[modelData.name]
                accent: summary.model.accent
            }
        }
    }
}
