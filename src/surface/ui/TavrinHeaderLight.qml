import QtQuick
import tavrin.surface

// The light inside the header's rows: as large as the surface and laid over it wherever the header
// places this item, so that it lines up with the surface's own light. It takes no touches.
Item {
    id: root

    required property SurfaceLights lights

    enabled: false
    Accessible.ignored: true

    TavrinLight {
        readonly property rect bounds: root.lights.surfaceBounds
        // Where the header lies in the window. Reading each ancestor's place makes it follow a
        // layout that moves the header or anything above it, after it was made as much as before.
        readonly property point origin: {
            for (let item = root; item; item = item.parent) {
                item.x;
                item.y;
            }
            return root.mapToItem(null, 0, 0);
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
