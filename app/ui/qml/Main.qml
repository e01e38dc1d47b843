import QtQuick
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
    // Everything, popups included, is drawn under one clip as wide as the window, which
    // changes nothing on screen: the renderer then draws every batch scissored, with one
    // set of pipelines instead of a clipped and an unclipped one.
    contentItem.clip: true
    // What the host hands the screens: the services as they are built, and the version.
    required property AppStartup startup
    required property string appVersion
    required property string appBuild

    TavrolinApp {
        anchors.fill: parent
        startup: window.startup
        appVersion: window.appVersion
        appBuild: window.appBuild
    }

    Component.onCompleted: WindowStartup.prepare(window)
}
