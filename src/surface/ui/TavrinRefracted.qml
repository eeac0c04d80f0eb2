import QtQuick
import tavrin.surface
import "WindowPlace.js" as WindowPlace

// Content seen through the glass in front of the edge light: while the ripple lights up and reaches
// this item, its content is drawn offscreen, clipped to the item and padded by (26, 18) points, and
// put on screen through the ripple shader, which may carry the content out into that padding (cut at
// the item's edge unless `drawsBeyondBounds`); otherwise the content is drawn as it is. The item
// follows the ripple's every frame only while the light shows and the tab is active: a dark edge
// makes no layer, no extra pass and no updates.
Item {
    id: root

    // The surface's ripple (SurfaceView.ripple); none: never refracted.
    property TavrinRippleState ripple: null
    // Only the visible tab follows the ripple.
    property bool active: true
    // False for content that is not drawn at all (a hidden tile).
    property bool refractable: true
    // The content leaves a transparent margin: the shader shows it clear rather than mirroring the
    // content at the item's edge.
    property bool hasTransparentMargin: false
    // What the glass carries out of the item is drawn, as far as the padding: for content with room
    // around it (a cell among gaps). Otherwise the refracted content ends at the item's edge.
    property bool drawsBeyondBounds: false
    // Whether the content is drawn through the ripple now.
    readonly property bool refracting: tileRefraction.enabled
    readonly property bool bottomRipple: tileRefraction.bottom > 0.5

    default property alias content: contentItem.data

    readonly property bool lit: active && refractable && ripple !== null && ripple.lit

    TavrinRefraction {
        id: tileRefraction
        state: root.lit ? root.ripple : null
        // Read again as anything above moves; only while the light shows.
        tileFrame: root.lit ? WindowPlace.rect(root, 0, 0, root.width, root.height) : Qt.rect(0, 0, 0, 0)
        hasTransparentMargin: root.hasTransparentMargin
    }

    Item {
        id: contentItem
        anchors.fill: parent
        // What lies beyond the item is the shader's to draw.
        clip: tileRefraction.enabled
    }

    Item {
        anchors.fill: parent
        clip: tileRefraction.enabled && !root.drawsBeyondBounds

        Loader {
            active: tileRefraction.enabled
            sourceComponent: TavrinRipple {
                x: tileRefraction.layerRect.x
                y: tileRefraction.layerRect.y
                width: tileRefraction.layerRect.width
                height: tileRefraction.layerRect.height
                refraction: tileRefraction
                source: ShaderEffectSource {
                    sourceItem: contentItem
                    sourceRect: tileRefraction.layerRect
                    hideSource: true
                }
            }
        }
    }
}
