import QtQuick
import tavrin.cube

// The cube artwork at a width, with its shadow, scaled and tilted about its centre.
Item {
    id: card

    required property string artwork
    required property real aspect
    property point center
    property real cardWidth
    property real cardScale: 1
    property real angle: 0
    property real shadowOpacity: 0.21
    property real shadowRadius: 13
    // While the card only moves (its shadow and scale as they are), the artwork and its shadow are drawn
    // once into one texture, which each frame draws where the card is: one quad where the two cost a
    // blended shadow and a mipmapped artwork.
    property bool drawnOnce: false

    x: center.x - width / 2
    y: center.y - height / 2
    width: cardWidth
    height: cardWidth / aspect
    scale: cardScale
    rotation: angle

    Item {
        // The artwork and the shadow around it, which falls 10 points below it.
        objectName: "cubeDrawing"
        x: -card.shadowRadius
        y: -card.shadowRadius
        width: card.width + 2 * card.shadowRadius
        height: card.height + 2 * card.shadowRadius + 10
        layer.enabled: card.drawnOnce
        layer.smooth: true

        ArtworkShadow {
            y: 10
            width: parent.width
            height: card.height + 2 * card.shadowRadius
            source: card.artwork
            radius: card.shadowRadius
            opacity: card.shadowOpacity
        }
        Image {
            x: card.shadowRadius
            y: card.shadowRadius
            width: card.width
            height: card.height
            source: card.artwork
            smooth: true
            mipmap: true
        }
    }
}
