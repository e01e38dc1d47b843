import QtQuick
import QtQuick.Window
import Tavrolin

// The main window; the host sizes and centres it, the start-up shows it.
Window {
    id: window
    objectName: "main-window"
    width: Theme.windowWidth
    height: Theme.windowHeight
    minimumWidth: Theme.windowMinimumWidth
    minimumHeight: Theme.windowMinimumHeight
    title: ""
    visible: false
    color: Theme.windowBackground

    TavrolinApp {
        anchors.fill: parent
    }

    Component.onCompleted: WindowStartup.prepare(window)
}
