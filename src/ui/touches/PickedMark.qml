import QtQuick
import tavrin.ui

// The mark on a tile a picking click chose for the next lifted stack: a tinted disc with a check at the
// picture's top right corner, ringed in white so that it reads on any picture, and a veil that fades
// the picture a little.
Item {
    id: mark

    // The rectangle the mark sits in (the tile's picture), in the parent's coordinates.
    property rect frame: Qt.rect(0, 0, width, height)
    // A picture that fills its frame takes the veil; an icon with clear parts does without.
    property bool veiled: true
    property bool dark: false

    Palette {
        id: colors
        dark: mark.dark
    }

    Rectangle {
        objectName: "pickedVeil"
        visible: mark.veiled
        x: mark.frame.x
        y: mark.frame.y
        width: mark.frame.width
        height: mark.frame.height
        color: Qt.rgba(1, 1, 1, 0.28)
    }
    Rectangle {
        objectName: "pickedMark"
        x: mark.frame.x + mark.frame.width - width - 5
        y: mark.frame.y + 5
        width: 22
        height: 22
        radius: 11
        color: colors.tint
        border.width: 1.5
        border.color: "white"

        SymbolIcon {
            anchors.centerIn: parent
            width: 12
            height: 12
            name: "checkmark"
            color: "white"
        }
    }
}
