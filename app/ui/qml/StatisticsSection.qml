import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The statistics section: the credits and the tokens card, side by side when wide enough.
Flickable {
    id: section
    objectName: "statistics-body"
    required property AccountSwitcherModel model
    readonly property bool sideBySide: StatisticsLayout.cardsSideBySide(width)
    // Between the cards side by side, and stacked.
    readonly property real cardSpacing: 18
    readonly property real stackSpacing: 16
    readonly property real cardWidth: sideBySide ? (width - cardSpacing) / 2 : width

    clip: true
    contentWidth: width
    contentHeight: cards.height + 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Item {
        id: cards
        width: section.width
        height: section.sideBySide ? Math.max(credits.height, tokens.height)
                                   : credits.height + section.stackSpacing + tokens.height

        UsageStatisticCard {
            id: credits
            width: section.cardWidth
            statistics: section.model.statistics
            title: qsTr("积分")
            iconName: "bolt"
            accent: "#087D70"
            background: ["#C8F4E6", "#E4F8DC", "#FFE6B8"]
            showsTokens: false
        }
        UsageStatisticCard {
            id: tokens
            x: section.sideBySide ? section.cardWidth + section.cardSpacing : 0
            y: section.sideBySide ? 0 : credits.height + section.stackSpacing
            width: section.cardWidth
            statistics: section.model.statistics
            title: "Token"
            iconName: "token"
            accent: "#6441D8"
            background: ["#DCE8FF", "#E6D8FF", "#FFD6E5"]
            showsTokens: true
        }
    }
}
