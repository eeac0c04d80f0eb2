import QtQuick

// The background of every footer control: a capsule of translucent material, drawn at 75 % while
// pressed.
Rectangle {
    property bool pressed: false
    property bool dark: false

    radius: height / 2
    color: dark ? Qt.rgba(0.16, 0.16, 0.18, 0.86) : Qt.rgba(0.97, 0.97, 0.98, 0.86)
    border.color: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.08)
    border.width: 1
    opacity: pressed ? 0.75 : 1
}
