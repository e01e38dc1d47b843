import QtQuick
import QtQuick.Controls.Basic
import Tavrolin

// The signed-in account when it is not saved, the saved-account cards in index order, then
// the add card; equal cells that wrap.
Flickable {
    id: grid
    objectName: "account-grid"
    required property AccountSwitcherModel model
    property bool compact: false
    signal deleteRequested(string uid, string displayName)

    readonly property int columns: DisplayRules.gridColumns(width)
    // Closer and lower cards in a compact (low) window.
    readonly property real spacing: compact ? 14 : 16
    readonly property real cardWidth: DisplayRules.cardWidth(width, columns, spacing)
    readonly property real cardHeight: compact ? 158 : 178

    clip: true
    contentWidth: width
    contentHeight: flow.height + 2 * Theme.contentInset
    boundsBehavior: Flickable.StopAtBounds
    // Off while everything fits, so that it never covers the cards' edges for nothing.
    ScrollBar.vertical: ScrollBar {
        policy: grid.contentHeight > grid.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    // Keeps the control the keyboard moved to in view.
    function reveal(item) {
        for (let up = item; up !== null; up = up.parent) {
            if (up === flow) {
                const box = item.mapToItem(flow, 0, 0, item.width, item.height)
                const top = flow.y + box.y - Theme.contentInset
                const bottom = flow.y + box.y + box.height + Theme.contentInset
                if (top < contentY) {
                    contentY = Math.max(0, top)
                } else if (bottom > contentY + height) {
                    contentY = Math.min(contentHeight - height, bottom - height)
                }
                return
            }
        }
    }
    Connections {
        target: grid.Window.window
        function onActiveFocusItemChanged() {
            const item = grid.Window.activeFocusItem
            if (item !== null && item.visualFocus === true) {
                grid.reveal(item)
            }
        }
    }

    Flow {
        id: flow
        x: Theme.contentInset
        y: Theme.contentInset
        width: grid.width - 2 * Theme.contentInset
        spacing: grid.spacing

        Repeater {
            model: grid.model.unsavedAccount
            delegate: UnsavedAccountCard {
                model: grid.model
                width: grid.cardWidth
                height: grid.cardHeight
                compact: grid.compact
            }
        }
        Repeater {
            model: grid.model.accounts
            delegate: SavedAccountCard {
                width: grid.cardWidth
                height: grid.cardHeight
                compact: grid.compact
                busy: grid.model.busy
                busyUid: grid.model.busyUid
                onSwitchRequested: uid => grid.model.switchTo(uid)
                onDeleteRequested: (uid, name) => grid.deleteRequested(uid, name)
            }
        }
        AddAccountCard {
            width: grid.cardWidth
            height: grid.cardHeight
            busy: grid.model.busy
            onAddRequested: grid.model.addAccount()
        }
    }
}
