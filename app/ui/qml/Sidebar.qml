import QtQuick
import QtQuick.Layouts
import Tavrolin

// The dark panel at the left: logo and name, the two sections, the version label.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    required property AccountSwitcherModel model
    required property string appVersion
    required property string appBuild
    gradient: Gradient {
        GradientStop { position: 0; color: "#20242B" }
        GradientStop { position: 1; color: "#171A20" }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: 22
        spacing: Theme.spacingSmall

        RowLayout {
            spacing: Theme.spacingMedium
            Layout.fillWidth: true
            Layout.bottomMargin: 18
            TavrolinLogo {
                objectName: "sidebar-logo"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
            }
            AppText {
                text: "Tavrolin"
                color: "white"
                size: 17
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        NavigationItem {
            objectName: "nav-accounts"
            text: qsTr("账号")
            iconName: "person"
            selected: sidebar.model.section === "accounts"
            onClicked: sidebar.model.section = "accounts"
            Layout.fillWidth: true
        }
        NavigationItem {
            objectName: "nav-statistics"
            text: qsTr("统计")
            iconName: "bar-chart"
            selected: sidebar.model.section === "statistics"
            onClicked: sidebar.model.section = "statistics"
            Layout.fillWidth: true
        }
        NavigationItem {
            objectName: "nav-settings"
            text: qsTr("设置")
            iconName: "settings"
            selected: sidebar.model.section === "settings"
            onClicked: sidebar.model.section = "settings"
            Layout.fillWidth: true
        }

        Item {
            Layout.fillHeight: true
        }

        AppVersionLabel {
            appVersion: sidebar.appVersion
            appBuild: sidebar.appBuild
            Layout.alignment: Qt.AlignRight
        }
    }
}
