import QtQuick
import tavrin.surface

// The side light of a surface's effects, where the content places it: lit from the left edge, or
// mirrored for a surface on the right edge. It takes no touches.
Item {
    id: root

    required property SurfaceLights lights

    enabled: false
    Accessible.ignored: true

    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Combined
        feed: root.lights.sideFeed
        transform: Scale {
            origin.x: root.width / 2
            xScale: root.lights.rightEdge ? -1 : 1
        }
    }
}
