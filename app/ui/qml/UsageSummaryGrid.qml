import QtQuick
import Tavrolin

// Today and yesterday over this month and this year, two by two.
Item {
    id: summary
    required property UsageStatisticCardModel model
    readonly property real tileWidth: Math.max(0, (width - grid.spacing) / 2)
    // A tile's width over its height.
    readonly property real tileAspectRatio: 1.45
    implicitHeight: 2 * tileWidth / tileAspectRatio + grid.spacing

    Grid {
        id: grid
        columns: 2
        spacing: Theme.spacingSmall

        Repeater {
            model: summary.model.summaryPeriods
            UsageSummaryTile {
                required property var modelData
                width: summary.tileWidth
                height: summary.tileWidth / summary.tileAspectRatio
                title: summary.model.title
                period: modelData.name
                label: modelData.label
                value: summary.model.periodTexts[modelData.name]
                accent: summary.model.accent
            }
        }
    }
}
