import QtQuick
import Tavrolin

// "v" + the version the host gave; the third tap adds the build.
Item {
    id: label
    objectName: "sidebar-app-version"
    implicitWidth: version.known ? versionText.implicitWidth : 0
    implicitHeight: version.known ? versionText.implicitHeight : 0
    property alias model: version
    property string appVersion
    property string appBuild

    Accessible.role: Accessible.Button
    Accessible.name: version.accessibleName

    AppVersionModel {
        id: version
        version: label.appVersion
        build: label.appBuild
    }

    AppText {
        id: versionText
        visible: version.known
        text: version.text
        color: "#7D8795"
        size: Theme.fontCaption
        weight: Font.Medium
        maximumLineCount: 1
    }

    HoverHandler {
        enabled: version.known
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: version.known
        onTapped: version.tap()
    }
}
