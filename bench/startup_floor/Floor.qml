import QtQuick
import QtQuick.Controls.Basic

// A gradient, Chinese text and a button, in a window of Tavrolin's size.
Window {
    width: 980
    height: 660
    visible: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#EEF3FF" }
            GradientStop { position: 1; color: "#F8F1FF" }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        Text {
            text: "已保存账号"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Button {
            text: "切换到此账号"
        }
    }
}
