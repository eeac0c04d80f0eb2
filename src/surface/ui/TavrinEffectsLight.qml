import QtQuick
import tavrin.surface

// The side light of a surface's effects, where the content places it, with the flash of a send over
// it: lit from the left edge, or both mirrored for a surface on the right edge. It takes no touches.
Item {
    id: root

    required property SurfaceLights lights

    enabled: false
    Accessible.ignored: true
    transform: Scale {
        origin.x: root.width / 2
        xScale: root.lights.rightEdge ? -1 : 1
    }

    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Combined
        feed: root.lights.sideFeed
    }
    TransferFlash {
        // It fills the surface: drawn without a flash, it would cost every frame of the window.
        visible: root.lights.flashing
        anchors.fill: parent
        lights: root.lights
    }
}
