import QtQuick
import Tavrolin

// One period total. It has no action; it only answers hover and press.
Item {
    id: tile
    property string title
    property string period
    property string label
    property string value
    property color accent
    property alias tileState: tileState
    objectName: "statistic-summary-tile-" + title + "-" + period

    UsageSummaryTileState {
        id: tileState
        accent: tile.accent
        reduceMotion: Theme.reduceMotion
    }

    property real shownScale: tileState.scale
    property color shownBackground: tileState.background
    property color shownBorder: tileState.border
    property color shownShadow: tileState.shadow
    property real shownBarWidth: tileState.barWidth
    property real shownBarOpacity: tileState.barOpacity
    Behavior on shownScale { NumberAnimation { duration: tileState.duration; easing.type: tileState.scaleCurve } }
    Behavior on shownBackground { ColorAnimation { duration: tileState.duration; easing.type: Easing.OutCubic } }
    Behavior on shownBorder { ColorAnimation { duration: tileState.duration; easing.type: Easing.OutCubic } }
    Behavior on shownShadow { ColorAnimation { duration: tileState.duration; easing.type: Easing.OutCubic } }
    Behavior on shownBarWidth { NumberAnimation { duration: tileState.duration; easing.type: Easing.OutCubic } }
    Behavior on shownBarOpacity { NumberAnimation { duration: tileState.duration; easing.type: Easing.OutCubic } }

    Item {
        objectName: "statistic-summary-transform-" + tile.title + "-" + tile.period
        anchors.fill: parent
        scale: tile.shownScale

        BoxShadow {
            anchors.fill: parent
            visible: tile.shownShadow.a > 0.001
            boxRadius: Theme.radiusCard
            offsetY: 5
            blur: 12
            color: tile.shownShadow
        }
        RoundedBox {
            anchors.fill: parent
            radius: Theme.radiusCard
            color: tile.shownBackground
            borderWidth: 1
            borderColor: tile.shownBorder
        }
        Column {
            anchors.fill: parent
            anchors.margins: 10
            // The content centred by its usual height (48), a little above the middle, and at
            // least 6 from the top.
            anchors.topMargin: Math.max(6, (tile.height - 48) / 2 - 2)
            spacing: Theme.spacingTiny
            AppText {
                text: tile.label
                color: tileState.label
                size: Theme.fontSmall
                weight: 600
            }
            // The total shrinks to fit, down to 8.
            AppText {
                objectName: "statistic-summary-value-" + tile.title + "-" + tile.period
                width: parent.width
                text: tile.value
                color: Theme.cardInk
                size: 16
                weight: 800
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            RoundedBox {
                width: tile.shownBarWidth
                height: 2
                radius: height / 2
                color: tile.accent
                opacity: tile.shownBarOpacity
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: hovered ? tileState.enter() : tileState.leave()
        // Hover is not reported while a button is held; catch up once it moves again.
        onPointChanged: if (hovered && !tileState.hovered) tileState.enter()
    }
    PointHandler {
        acceptedButtons: Qt.AllButtons
        onActiveChanged: active ? tileState.press() : tileState.release()
        onPointChanged: if (active) tileState.track(point.position, Qt.size(tile.width, tile.height))
        onCanceled: tileState.release()
    }
}
