import QtQuick
import tavrin.preview

// A pairing cube flying back into its grid tile, where its drawing (TileReturnDrawing) puts it on this
// frame, its picture stretched to the size: taking the tile's shape as it arrives, then fading. It lies over the area the return was
// measured in, takes no touches and is hidden from assistive technologies.
Item {
    id: view

    // A TileReturnDrawing; none while the tab has none.
    property QtObject drawing: null

    visible: drawing !== null && drawing.shown
    enabled: false
    Accessible.ignored: true

    PhotoCard {
        id: cube
        readonly property rect placed: view.drawing ? view.drawing.cubeRect : Qt.rect(0, 0, 0, 0)
        x: placed.x
        y: placed.y
        width: placed.width
        height: placed.height
        rotation: view.drawing ? view.drawing.angle : 0
        opacity: view.drawing ? view.drawing.cubeOpacity : 0
        stretched: true
        clearBackground: true
        quickCorners: true
    }
    Binding {
        target: cube
        property: "image"
        when: view.drawing !== null
        value: view.drawing ? view.drawing.image : undefined
        restoreMode: Binding.RestoreNone
    }
}
