import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The application root: builds the services once, then shows the accounts screen or the
// start-up error for the rest of the run.
Item {
    id: root
    objectName: "tavrolin-app"

    AppStartup {
        id: appStartup
    }

    Loader {
        anchors.fill: parent
        sourceComponent: appStartup.status === AppStartup.Ready ? readyPage
                       : appStartup.status === AppStartup.Failed ? failedPage : buildingPage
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
            errorText: appStartup.errorText
        }
    }

    Component {
        id: readyPage
        AccountSwitcherPage {
            startup: appStartup
        }
    }

    Component.onCompleted: Qt.application.name = "Tavrolin"
}
