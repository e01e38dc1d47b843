import QtQuick
import Tavrolin

// Wraps a card: it leans toward the pointer, lifts and glows while hovered, tilts more
// while pressed. It only watches the pointer; the card still gets every tap.
Item {
    id: tilt
    property string tiltKey
    property bool tiltEnabled: true
    property alias tiltState: tiltState
    default property alias content: card.data
    // Its opacity follows the tilt.
    readonly property color shadowColor: "#1A2740"

    PressTiltState {
        id: tiltState
        enabled: tilt.tiltEnabled
        reduceMotion: Theme.reduceMotion
        size: Qt.size(tilt.width, tilt.height)
    }

    // Shown values follow the state's targets along the look's duration and curve.
    property real shownRotationX: tiltState.rotationX
    property real shownRotationY: tiltState.rotationY
    property real shownScale: tiltState.scale
    property real shownOffsetY: tiltState.offsetY
    property real shownGlow: tiltState.glowOpacity
    property real shownShadowOpacity: tiltState.shadowOpacity
    property real shownShadowBlur: tiltState.shadowBlur
    property real shownShadowOffset: tiltState.shadowOffset
    Behavior on shownRotationX { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownRotationY { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownScale { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownOffsetY { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownGlow { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownShadowOpacity { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownShadowBlur { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }
    Behavior on shownShadowOffset { NumberAnimation { duration: tiltState.duration; easing.type: tiltState.curve } }

    Item {
        id: layer
        objectName: tilt.tiltKey
        anchors.fill: parent
        transform: Matrix4x4 {
            matrix: tiltState.transform(tilt.shownRotationX, tilt.shownRotationY)
        }

        Item {
            anchors.fill: parent
            scale: tilt.shownScale

            Item {
                id: lifted
                anchors.fill: parent
                transform: Translate { y: tilt.shownOffsetY }

                BoxShadow {
                    anchors.fill: parent
                    boxRadius: Theme.radiusCard
                    offsetY: tilt.shownShadowOffset
                    blur: tilt.shownShadowBlur
                    color: Theme.withAlpha(tilt.shadowColor, tilt.shownShadowOpacity)
                }

                Item {
                    id: card
                    anchors.fill: parent
                }

                TiltGlow {
                    anchors.fill: parent
                    radius: Theme.radiusCard
                    origin: tiltState.glowOrigin
                    opacity: tilt.shownGlow
                    visible: opacity > 0
                }
            }
        }
    }

    // On the wrapper, an ancestor of the card: hover still reaches the card's own controls
    // (their tooltips and hover looks) while the tilt follows the pointer over them.
    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? tiltState.enter(point.position) : tiltState.leave()
        onPointChanged: if (hovered) tiltState.hover(point.position)
    }

    // Above the card, taking only a passive grab so that the card keeps its taps.
    Item {
        anchors.fill: parent
        z: 1

        PointHandler {
            id: press
            acceptedButtons: Qt.AllButtons
            property int trackedId: -1
            onActiveChanged: {
                if (active) {
                    trackedId = point.id
                    tiltState.press(point.id, point.pressedButtons, point.position)
                } else {
                    tiltState.release(trackedId)
                    trackedId = -1
                }
            }
            onPointChanged: if (active) tiltState.move(point.id, point.position)
            onCanceled: tiltState.release(trackedId)
        }
    }
}
