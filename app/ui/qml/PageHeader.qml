import QtQuick
import QtQuick.Layouts
import Tavrolin

// Badge, title and subtitle of the selected section.
RowLayout {
    id: header
    property string section: "accounts"
    readonly property bool accounts: section === "accounts"
    readonly property bool settings: section === "settings"
    readonly property bool statisticsShown: !accounts && !settings
    spacing: Theme.spacingLarge

    GradientBox {
        Layout.preferredWidth: 38
        Layout.preferredHeight: 38
        Layout.alignment: Qt.AlignTop
        radius: Theme.radiusCard
        colors: header.statisticsShown ? ["#FF914D", "#7A5AF8"] : Theme.accountsGradient
        AppIcon {
            anchors.centerIn: parent
            width: 21
            height: 21
            name: header.accounts ? "manage-accounts" : header.settings ? "settings" : "data-usage"
            color: Theme.onAccent
        }
    }
    ColumnLayout {
        spacing: Theme.spacingLines
        Layout.fillWidth: true
        AppText {
            objectName: "section-title"
            text: header.accounts ? qsTr("账号") : header.settings ? qsTr("设置") : qsTr("统计")
            color: Theme.onSurface
            size: Theme.fontPageTitle
            weight: Font.Bold
        }
        AppText {
            objectName: "section-subtitle"
            text: header.accounts ? qsTr("通过浏览器授权 WorkBuddy 账号，之后可以快速切换。")
                : header.settings ? qsTr("修改后立即保存，对窗口和菜单栏都生效。")
                                  : qsTr("本机记录会随 WorkBuddy 的使用情况自动更新。")
            color: Theme.secondaryText
            size: Theme.fontSmall
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
