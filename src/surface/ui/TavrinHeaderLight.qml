import QtQuick
import tavrin.surface
import "WindowPlace.js" as WindowPlace

// The light inside the header's rows: as large as the surface and laid over it wherever the header
// places this item, so that it lines up with the surface's own light. It takes no touches.
Item {
    id: root

    required property SurfaceLights lights

    enabled: false
    Accessible.ignored: true

    TavrinLight {
        readonly property rect bounds: root.lights.surfaceBounds
        // Where the header lies in the window, followed wherever a layout moves it.
        readonly property point origin: {
            const place = WindowPlace.rect(root, 0, 0, 0, 0);
            return Qt.point(place.x, place.y);
        }

        x: bounds.x - origin.x
        y: bounds.y - origin.y
        width: bounds.width
        height: bounds.height
        pass: TavrinLight.Combined
        feed: root.lights.headerFeed
        transform: Scale {
            origin.x: root.lights.surfaceBounds.width / 2
            xScale: root.lights.rightEdge ? -1 : 1
        }
    }
}
