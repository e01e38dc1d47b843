import QtQuick
import QtQuick.Window
import Tavrolin

// The main window; the host sizes and centres it, the start-up shows it.
Window {
    id: window
    objectName: "main-window"
    width: 980
    height: 660
    minimumWidth: 880
    minimumHeight: 560
    title: ""
    visible: false
    color: Theme.windowBackground

    TavrolinApp {
        anchors.fill: parent
    }

    Component.onCompleted: WindowStartup.prepare(window)
}
