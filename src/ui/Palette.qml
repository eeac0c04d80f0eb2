import QtQuick

// The system colours the screens use, light and dark.
QtObject {
    property bool dark: false

    readonly property color label: dark ? "white" : "black"
    readonly property color secondaryLabel: dark ? Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.6)
                                                 : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.6)
    readonly property color groupedBackground: dark ? "black" : "#f2f2f7"
    // The same, fading out: the soft edge under the header.
    readonly property color groupedBackgroundVeil: dark ? Qt.rgba(0, 0, 0, 0.85) : Qt.rgba(0.949, 0.949, 0.969, 0.85)
    readonly property color groupedBackgroundClear: dark ? Qt.rgba(0, 0, 0, 0) : Qt.rgba(0.949, 0.949, 0.969, 0)
    readonly property color material: dark ? Qt.rgba(0.13, 0.13, 0.14, 0.86) : Qt.rgba(0.97, 0.97, 0.98, 0.86)
    readonly property color separator: dark ? Qt.rgba(84 / 255, 84 / 255, 88 / 255, 0.65)
                                            : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)
    readonly property color tint: dark ? "#0a84ff" : "#007aff"
    readonly property color destructive: dark ? "#ff453a" : "#ff3b30"
    readonly property color green: dark ? "#30d158" : "#34c759"
    readonly property color teal: dark ? "#40c8e0" : "#30b0c7"
    // The plain background of a sheet.
    readonly property color background: dark ? "black" : "white"
}
