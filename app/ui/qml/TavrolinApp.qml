import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The application root: while the host builds the services, then the accounts screen or the
// start-up error for the rest of the run.
Item {
    id: root
    objectName: "tavrolin-app"
    required property AppStartup startup
    required property string appVersion
    required property string appBuild

    Loader {
        anchors.fill: parent
        sourceComponent: root.startup.status === AppStartup.Ready ? readyPage
                       : root.startup.status === AppStartup.Failed ? failedPage : buildingPage
    }

    Component {
        id: buildingPage
        Item {
            objectName: "startup-progress"
            BusyIndicator {
                anchors.centerIn: parent
                running: true
                palette.dark: Theme.progress
            }
        }
    }

    Component {
        id: failedPage
        StartupErrorPage {
            errorText: root.startup.errorText
        }
    }

    Component {
        id: readyPage
        AccountSwitcherPage {
            startup: root.startup
            appVersion: root.appVersion
            appBuild: root.appBuild
        }
    }

    Component.onCompleted: Qt.application.name = "Tavrolin"
}
