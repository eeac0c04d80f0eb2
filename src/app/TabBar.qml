import QtQuick
import tavrin.app
import tavrin.ui

// The tab bar: Photos, Files and Clipboard with their symbols. From system 26 a capsule that floats
// above the home indicator; before, a bar across the bottom on the material. It fades with the photo
// viewer's chrome, and sinks away while a drag uses the bottom target.
Item {
    id: bar

    required property Environment environment
    required property TabsView tabs
    required property bool floating

    readonly property var sections: [
        { title: "Photos", symbol: "photo.on.rectangle" },
        { title: "Files", symbol: "folder" },
        { title: "Clipboard", symbol: "clipboard" }
    ]
    // White on the Photos tab, the label colour on the others (names, for the symbols' URLs).
    readonly property string tint: tabs.selection === 0 || environment.dark ? "white" : "black"
    readonly property string inactive: "gray"

    // The clearance holds the inset under the bar: the capsule floats above its part of it, the standing
    // bar reaches down over all of it.
    height: floating ? tabs.tabBarClearance - Math.min(tabs.bottomInset, 21) : tabs.tabBarClearance
    opacity: tabs.tabBarOpacity
    transform: Translate { y: bar.tabs.tabBarOffset }
    enabled: tabs.tabBarInteractive && !tabs.locked
    AccessibleTree.hidden: !tabs.tabBarInteractive

    Palette {
        id: colors
        dark: bar.environment.dark
    }

    Rectangle {
        id: background
        x: bar.floating ? 20 : 0
        y: bar.floating ? 4 : 0
        width: bar.floating ? parent.width - 40 : parent.width
        height: bar.floating ? 54 : parent.height
        radius: bar.floating ? height / 2 : 0
        color: colors.material
        border.width: bar.floating ? 1 : 0
        border.color: bar.environment.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.06)

        Rectangle {
            visible: !bar.floating
            width: parent.width
            height: 1
            color: colors.separator
        }
        Row {
            x: bar.floating ? 4 : 0
            width: parent.width - 2 * x
            height: bar.floating ? parent.height : 49

            Repeater {
                model: bar.sections
                delegate: Item {
                    id: item
                    required property var modelData
                    required property int index
                    readonly property bool selected: bar.tabs.selection === index
                    width: parent.width / 3
                    height: parent.height

                    Rectangle {
                        // The selected tab's own capsule inside the floating bar.
                        anchors.fill: parent
                        anchors.margins: 4
                        radius: height / 2
                        visible: bar.floating && item.selected
                        color: bar.environment.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.07)
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        SymbolIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 24
                            height: 24
                            name: item.modelData.symbol
                            color: item.selected ? bar.tint : bar.inactive
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: item.modelData.title
                            color: item.selected ? bar.tint : bar.inactive
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }
                    Accessible.role: Accessible.PageTab
                    Accessible.name: item.modelData.title
                    Accessible.onPressAction: bar.tabs.selectTab(item.index)
                    TapHandler {
                        onTapped: bar.tabs.selectTab(item.index)
                    }
                }
            }
        }
    }
}
