import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The statistics section: the credits and the tokens card, side by side when wide enough.
Flickable {
    id: section
    objectName: "statistics-body"
    required property AccountSwitcherModel model
    readonly property bool sideBySide: StatisticsLayout.cardsSideBySide(width)
    readonly property real cardWidth: sideBySide ? (width - Theme.statisticCardSpacing) / 2 : width

    clip: true
    contentWidth: width
    contentHeight: cards.height + Theme.statisticsBottomPadding
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Item {
        id: cards
        width: section.width
        height: section.sideBySide ? Math.max(credits.height, tokens.height)
                                   : credits.height + Theme.statisticCardStackSpacing + tokens.height

        UsageStatisticCard {
            id: credits
            width: section.cardWidth
            statistics: section.model.statistics
            title: "积分"
            iconName: "bolt"
            accent: Theme.creditsAccent
            background: Theme.creditsGradient
            showsTokens: false
        }
        UsageStatisticCard {
            id: tokens
            x: section.sideBySide ? section.cardWidth + Theme.statisticCardSpacing : 0
            y: section.sideBySide ? 0 : credits.height + Theme.statisticCardStackSpacing
            width: section.cardWidth
            statistics: section.model.statistics
            title: "Token"
            iconName: "token"
            accent: Theme.tokensAccent
            background: Theme.tokensGradient
            showsTokens: true
        }
    }
}
