import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrolin

// The working screen: sidebar, section header, banners and the section's body.
Item {
    id: page
    objectName: "account-switcher-page"
    required property AppStartup startup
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
            Layout.preferredWidth: DisplayRules.sidebarWidth(page.width)
            Layout.fillHeight: true
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.sidebarDivider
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
                height: Theme.busyBarHeight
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
                        duration: Theme.busyBarCycleMs
                    }
                }
            }

            ColumnLayout {
                id: column
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.topMargin: content.compact ? Theme.pageTopPaddingCompact : Theme.pageTopPadding
                width: Math.min(Theme.pageMaxWidth, content.width - 2 * Theme.pagePadding)
                spacing: content.compact ? Theme.spacingMedium : Theme.spacingBlocks

                PageHeader {
                    section: switcher.section
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.contentInset
                    Layout.rightMargin: Theme.contentInset
                    Layout.bottomMargin: content.compact ? Theme.pageHeaderBottomMarginCompact
                                                         : Theme.pageHeaderBottomMargin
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
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: !switcher.hasData ? loadingBody
                                   : switcher.section === "statistics" ? (switcher.statisticsReady ? statisticsBody
                                                                                                  : loadingBody)
                                   : switcher.section === "settings" ? settingsBody
                                   : switcher.accounts.count === 0 ? emptyBody : accountsBody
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
        id: statisticsBody
        StatisticsSection {
            statistics: switcher.statistics
        }
    }

    Component {
        id: settingsBody
        SettingsSection {
            startup: page.startup
        }
    }

    Component {
        id: emptyBody
        EmptyAccounts {
            busy: switcher.busy
            onAddRequested: switcher.addAccount()
        }
    }

    Component {
        id: accountsBody
        ColumnLayout {
            spacing: content.compact ? Theme.spacingTiny : Theme.spacingSmall
            Text {
                text: "已保存账号"
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontHeading
                font.weight: 600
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
        active: false
        sourceComponent: DeleteAccountDialog {
            parent: page
            onConfirmed: uid => switcher.deleteAccount(uid)
        }

        function ask(uid, name) {
            active = true
            item.uid = uid
            item.displayName = name
            item.open()
        }
    }
}
