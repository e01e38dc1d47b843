import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The statistics section: the credits and the tokens card, side by side when wide enough.
Flickable {
    id: section
    objectName: "statistics-body"
    required property var statistics
    readonly property bool sideBySide: StatisticsLayout.cardsSideBySide(width)
    readonly property real cardWidth: sideBySide ? (width - 18) / 2 : width

    clip: true
    contentWidth: width
    contentHeight: cards.height + 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Item {
        id: cards
        width: section.width
        height: section.sideBySide ? Math.max(credits.height, tokens.height)
                                   : credits.height + 16 + tokens.height

        UsageStatisticCard {
            id: credits
            width: section.cardWidth
            statistics: section.statistics
            title: "积分"
            iconName: "bolt"
            accent: Theme.creditsAccent
            background: Theme.creditsGradient
            showsTokens: false
        }
        UsageStatisticCard {
            id: tokens
            x: section.sideBySide ? section.cardWidth + 18 : 0
            y: section.sideBySide ? 0 : credits.height + 16
            width: section.cardWidth
            statistics: section.statistics
            title: "Token"
            iconName: "token"
            accent: Theme.tokensAccent
            background: Theme.tokensGradient
            showsTokens: true
        }
    }
}
