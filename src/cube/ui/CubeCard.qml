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

    x: center.x - width / 2
    y: center.y - height / 2
    width: cardWidth
    height: cardWidth / aspect
    scale: cardScale
    rotation: angle

    ArtworkShadow {
        x: -card.shadowRadius
        y: -card.shadowRadius + 10
        width: card.width + 2 * card.shadowRadius
        height: card.height + 2 * card.shadowRadius
        source: card.artwork
        radius: card.shadowRadius
        opacity: card.shadowOpacity
    }
    Image {
        anchors.fill: parent
        source: card.artwork
        smooth: true
        mipmap: true
    }
}
