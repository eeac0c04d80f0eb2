import QtQuick
import tavrin.app
import tavrin.ui

// The badge's menu below its top-right corner: a line per peer (a paired one opens to its "Forget"
// item), the notification setup while the desktop is paired, and the demonstration. A tap outside it
// or Escape closes it.
Item {
    id: menu

    required property Environment environment
    required property BadgeView model
    property bool open: false
    // The corner of the badge the menu hangs from, in the parent's coordinates.
    property point anchorPoint: Qt.point(0, 0)
    // The peer line whose destructive item shows.
    property int expandedAction: -1

    signal closed()

    visible: open && model.shownMenu.length > 0
    z: 50
    onOpenChanged: if (!open) expandedAction = -1
    // Escape closes the open menu, as a tap outside it does.
    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onEscapePressed: menu.closed()

    Palette {
        id: colors
        dark: menu.environment.dark
    }

    MouseArea {
        // A tap outside closes the menu. The press is kept, so a drag handler beneath (the status
        // chip's) sees it but cannot take the drag over.
        anchors.fill: parent
        preventStealing: true
        onClicked: menu.closed()
    }
    Rectangle {
        id: card
        objectName: "badgeMenu"
        x: Math.max(8, menu.anchorPoint.x - width)
        y: menu.anchorPoint.y + 8
        width: 262
        height: list.implicitHeight
        radius: 14
        color: menu.environment.dark ? "#252527" : "#f9f9f9"
        border.width: 1
        border.color: menu.environment.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)

        Column {
            id: list
            width: parent.width

            Repeater {
                model: menu.model.shownMenu
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool divider: modelData.kind === "divider"
                    readonly property bool peerMenu: modelData.kind === "peerMenu"
                    width: list.width

                    Rectangle {
                        visible: entry.divider
                        width: parent.width
                        height: 8
                        color: menu.environment.dark ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(0, 0, 0, 0.06)
                    }
                    Item {
                        id: line
                        readonly property string detail: entry.modelData.detail || ""
                        visible: !entry.divider
                        width: parent.width
                        height: Math.max(44, label.implicitHeight + 22)
                        Accessible.role: entry.peerMenu ? Accessible.ButtonMenu : Accessible.MenuItem
                        Accessible.name: entry.modelData.title
                        Accessible.description: detail

                        Column {
                            id: label
                            x: 16
                            width: parent.width - 16 - (entry.peerMenu ? 72 : 52)
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                width: parent.width
                                text: entry.modelData.title
                                color: colors.label
                                wrapMode: Text.Wrap
                                font.pixelSize: menu.environment.scaled(17)
                            }
                            // Why a paired peer cannot connect, where this side knows.
                            Text {
                                objectName: "peerProblem"
                                width: parent.width
                                visible: text !== ""
                                text: line.detail
                                color: colors.secondaryLabel
                                wrapMode: Text.Wrap
                                font.pixelSize: menu.environment.scaled(13)
                            }
                        }
                        SymbolIcon {
                            // A paired peer's line opens to its item, as a submenu does: a chevron
                            // that turns down while open.
                            objectName: "submenuChevron"
                            anchors.right: parent.right
                            anchors.rightMargin: 16 + 20 + 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            visible: entry.peerMenu
                            name: "chevron.right"
                            color: colors.secondaryLabel
                            rotation: menu.expandedAction === entry.modelData.action ? 90 : 0
                        }
                        SymbolIcon {
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            visible: entry.modelData.image !== ""
                            name: entry.modelData.image
                            color: colors.label
                        }
                        Rectangle {
                            // Between two lines; a divider or the end of the menu needs none.
                            anchors.bottom: parent.bottom
                            x: 16
                            width: parent.width - 16
                            height: 1
                            visible: entry.index + 1 < menu.model.shownMenu.length
                                     && menu.model.shownMenu[entry.index + 1].kind !== "divider"
                            color: colors.separator
                            opacity: 0.5
                        }
                        TapHandler {
                            onTapped: {
                                if (entry.peerMenu) {
                                    menu.expandedAction = menu.expandedAction === entry.modelData.action ? -1 : entry.modelData.action
                                } else {
                                    menu.closed()
                                    menu.model.choose(entry.modelData.action)
                                }
                            }
                        }
                    }
                    Item {
                        // The paired peer's one item.
                        visible: entry.peerMenu && menu.expandedAction === entry.modelData.action
                        width: parent.width
                        height: 44
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: entry.modelData.actionTitle

                        Rectangle {
                            anchors.fill: parent
                            color: menu.environment.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.03)
                        }
                        Text {
                            x: 32
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.actionTitle
                            color: colors.destructive
                            font.pixelSize: menu.environment.scaled(17)
                        }
                        TapHandler {
                            onTapped: {
                                menu.closed()
                                menu.model.choose(entry.modelData.action)
                            }
                        }
                    }
                }
            }
        }
    }
}
