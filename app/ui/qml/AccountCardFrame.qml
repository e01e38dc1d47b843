import QtQuick
import QtQuick.Layouts
import Tavrolin

// The face both kinds of account card share: the card's heading at the top, its foot at the
// bottom below a frosted divider. The current account's card is outlined in the primary colour.
GradientBox {
    id: frame
    property bool compact: false
    property bool outlined: false
    // The border when not outlined.
    property color restingBorderColor
    default property alias heading: heading.data
    property alias foot: foot.data

    radius: Theme.radiusCard
    direction: GradientBox.Diagonal
    borderWidth: outlined ? 2 : 1
    borderColor: outlined ? Theme.primary : restingBorderColor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: frame.compact ? 13 : 16
        anchors.bottomMargin: frame.compact ? 11 : 14
        spacing: 0

        ColumnLayout {
            id: heading
            spacing: 0
            Layout.fillWidth: true
        }
        Item {
            Layout.fillHeight: true
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(1, 1, 1, 0.56)
        }
        RowLayout {
            id: foot
            Layout.fillWidth: true
            // Room above the foot.
            Layout.topMargin: frame.compact ? 8 : 12
        }
    }
}
