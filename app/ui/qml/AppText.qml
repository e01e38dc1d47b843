import QtQuick
import Tavrolin

// Text in the theme's font: a size of the type scale (Theme.fontBody unless told) at a weight
// asked through the theme, which picks the face the family has.
Text {
    property int size: Theme.fontBody
    property int weight: Font.Normal

    font.family: Theme.fontFamily
    font.pixelSize: size
    font.weight: Theme.fontWeight(weight)
}
