import QtQuick
import QtQuick.Layouts
import Tavrolin

// Badge, title and subtitle of the selected section.
RowLayout {
    id: header
    property string section: "accounts"
    readonly property bool accounts: section === "accounts"
    spacing: 12

    GradientBox {
        Layout.preferredWidth: 38
        Layout.preferredHeight: 38
        Layout.alignment: Qt.AlignTop
        radius: 8
        colors: header.accounts ? Theme.accountsGradient : Theme.statisticsGradient
        AppIcon {
            anchors.centerIn: parent
            width: 21
            height: 21
            name: header.accounts ? "manage-accounts" : "data-usage"
            color: Theme.onAccent
        }
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Text {
            objectName: "section-title"
            text: header.accounts ? "账号" : "统计"
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 26
            font.bold: true
        }
        Text {
            objectName: "section-subtitle"
            text: header.accounts ? "通过浏览器授权 WorkBuddy 账号，之后可以快速切换。"
                                  : "本机记录会随 WorkBuddy 的使用情况自动更新。"
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
