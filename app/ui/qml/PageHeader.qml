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
        Layout.preferredWidth: Theme.sectionBadgeSize
        Layout.preferredHeight: Theme.sectionBadgeSize
        Layout.alignment: Qt.AlignTop
        radius: Theme.radiusCard
        colors: header.statisticsShown ? Theme.statisticsGradient : Theme.accountsGradient
        AppIcon {
            anchors.centerIn: parent
            width: Theme.sectionBadgeIconSize
            height: Theme.sectionBadgeIconSize
            name: header.accounts ? "manage-accounts" : header.settings ? "settings" : "data-usage"
            color: Theme.onAccent
        }
    }
    ColumnLayout {
        spacing: Theme.spacingLines
        Layout.fillWidth: true
        Text {
            objectName: "section-title"
            text: header.accounts ? "账号" : header.settings ? "设置" : "统计"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontPageTitle
            font.bold: true
        }
        Text {
            objectName: "section-subtitle"
            text: header.accounts ? "通过浏览器授权 WorkBuddy 账号，之后可以快速切换。"
                : header.settings ? "修改后立即保存，对窗口和菜单栏都生效。"
                                  : "本机记录会随 WorkBuddy 的使用情况自动更新。"
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
