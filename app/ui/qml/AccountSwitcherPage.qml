import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// The working screen: sidebar, section header, banners and the section's body.
Item {
    id: page
    objectName: "account-switcher-page"
    required property AppStartup startup
    required property string appVersion
    required property string appBuild
    property alias model: switcher

    AccountSwitcherModel {
        id: switcher
        startup: page.startup
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            model: switcher
            appVersion: page.appVersion
            appBuild: page.appBuild
            Layout.preferredWidth: DisplayRules.sidebarWidth(page.width)
            Layout.fillHeight: true
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            // The line between the sidebar and the content.
            color: Qt.rgba(0, 0, 0, 0.08)
        }

        Item {
            id: content
            objectName: "content-area"
            readonly property bool compact: height < 620
            Layout.fillWidth: true
            Layout.fillHeight: true

            GradientBox {
                anchors.fill: parent
                direction: GradientBox.Diagonal
                colors: [Theme.contentGradientStart, Theme.contentGradientEnd]
            }

            Item {
                id: busyBar
                objectName: "busy-bar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 2
                clip: true
                visible: switcher.busy
                z: 2
                Rectangle {
                    id: runner
                    width: parent.width * 0.3
                    height: parent.height
                    color: Theme.progress
                    NumberAnimation on x {
                        running: busyBar.visible
                        loops: Animation.Infinite
                        from: -runner.width
                        to: busyBar.width
                        // One pass.
                        duration: 1200
                    }
                }
            }

            ColumnLayout {
                id: column
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                // At most 1240 wide; less room above the header on a compact page.
                anchors.topMargin: content.compact ? 18 : 28
                width: Math.min(1240, content.width - 2 * Theme.pagePadding)
                spacing: content.compact ? Theme.spacingMedium : Theme.spacingBlocks

                PageHeader {
                    section: switcher.section
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.contentInset
                    Layout.rightMargin: Theme.contentInset
                    Layout.bottomMargin: content.compact ? 2 : 8
                }
                // A banner is made only while it has a message to show.
                Loader {
                    active: switcher.errorText !== ""
                    visible: active
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.contentInset
                    Layout.rightMargin: Theme.contentInset
                    sourceComponent: MessageBanner {
                        objectName: "error-banner"
                        error: true
                        text: switcher.errorText
                        onClosed: switcher.clearError()
                    }
                }
                Loader {
                    active: switcher.successText !== ""
                    visible: active
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.contentInset
                    Layout.rightMargin: Theme.contentInset
                    sourceComponent: MessageBanner {
                        objectName: "success-banner"
                        error: false
                        text: switcher.successText
                        onClosed: switcher.clearSuccess()
                    }
                }

                Loader {
                    id: body
                    // The sections past the first screen load from their files when first
                    // shown, so that the start compiles only what it shows.
                    readonly property string shows: !switcher.hasData ? "loading"
                        : switcher.section === "statistics" ? (switcher.statisticsReady ? "statistics" : "loading")
                        : switcher.section === "settings" ? "settings"
                        : switcher.accounts.count === 0 ? "empty" : "accounts"

                    function show() {
                        if (shows === "loading")
                            sourceComponent = loadingBody
                        else if (shows === "accounts")
                            sourceComponent = accountsBody
                        else if (shows === "statistics")
                            setSource("StatisticsSection.qml", { model: switcher })
                        else if (shows === "settings")
                            setSource("SettingsSection.qml", { startup: page.startup })
                        else
                            setSource("EmptyAccounts.qml", { model: switcher })
                    }

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onShowsChanged: show()
                    Component.onCompleted: show()
                }
            }
        }
    }

    Component {
        id: loadingBody
        Item {
            objectName: "data-progress"
            BusyIndicator {
                anchors.centerIn: parent
                running: true
                palette.dark: Theme.progress
            }
        }
    }

    Component {
        id: accountsBody
        ColumnLayout {
            spacing: content.compact ? Theme.spacingTiny : Theme.spacingSmall
            AppText {
                text: qsTr("已保存账号")
                color: Theme.onSurface
                size: Theme.fontHeading
                weight: 600
                Layout.leftMargin: Theme.contentInset
            }
            AccountGrid {
                model: switcher
                compact: content.compact
                Layout.fillWidth: true
                Layout.fillHeight: true
                onDeleteRequested: (uid, name) => deleteDialog.ask(uid, name)
            }
        }
    }

    // Made when first asked for, and kept: most sessions delete nothing.
    Loader {
        id: deleteDialog

        function ask(uid, name) {
            if (!item)
                setSource("DeleteAccountDialog.qml", { parent: page })
            item.uid = uid
            item.displayName = name
            item.open()
        }
    }
    Connections {
        target: deleteDialog.item
        function onConfirmed(uid) { switcher.deleteAccount(uid) }
    }

    // Made when first asked for, and kept: only a switch away from an unsaved account asks.
    Loader {
        id: switchQuestion

        function ask(uid, text) {
            if (!item)
                setSource("SwitchQuestionDialog.qml", { parent: page, model: switcher })
            item.uid = uid
            item.text = text
            item.open()
        }
    }
    Connections {
        target: switcher
        function onSwitchQuestionAsked(uid, text) { switchQuestion.ask(uid, text) }
    }
    Connections {
        target: switchQuestion.item
        function onAnswered(uid, save) { switcher.switchLeavingUnsaved(uid, save) }
    }
}
