import QtQuick
import tavrin.surface

// A surface over a stand-in tab, as a tab lays itself out in it: a backdrop, a grid of tiles and the
// side light placed above them; the surface lays its bottom and embers lights over all of it.
TavrinSurface {
    id: root

    property color backdrop: "transparent"

    Rectangle {
        anchors.fill: parent
        color: root.backdrop
    }
    Grid {
        x: 2
        y: 120
        columns: 3
        spacing: 2
        Repeater {
            model: 15
            Rectangle {
                width: (root.width - 8) / 3
                height: width
                color: Qt.hsla(0.58 + 0.03 * (index % 5), 0.18, 0.30 + 0.04 * (index % 4), 1)
            }
        }
    }
    TavrinEffectsLight {
        anchors.fill: parent
        lights: root.lights
    }
}
