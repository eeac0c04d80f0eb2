import QtQuick
import tavrin.preview
import tavrin.touches

// The lifted photos over the grid: the cards of the lift, back to front, each where the layer's model
// puts it on this frame, under one soft shadow while the photo is held. It takes no touches and is
// hidden from assistive technologies.
Item {
    id: lifted

    // A LiftLayer.
    required property var cards
    required property bool shown
    required property real shadowOpacity
    // The media time the held cards float by.
    required property real artworkTime

    visible: shown
    enabled: false
    Accessible.ignored: true

    Repeater {
        model: lifted.cards
        delegate: Item {
            id: card

            required property var image
            required property real cardX
            required property real cardY
            required property real cardWidth
            required property real cardHeight
            required property real cornerRadius
            required property real cardRotation
            required property real cardScale
            required property real cardOpacity
            required property bool held
            required property bool boostsSDR
            required property bool clearBackground
            // When the card's float began (NaN: it does not float) and its place in the stack.
            required property real heldSince
            required property int stackIndex

            x: cardX
            y: cardY
            width: cardWidth
            height: cardHeight
            rotation: cardRotation + artwork.tilt
            scale: cardScale
            opacity: cardOpacity
            transform: Translate {
                x: artwork.drift.x
                y: artwork.drift.y
            }

            TavrinHeldArtwork {
                id: artwork
                time: lifted.artworkTime
                startedAt: card.heldSince
                index: card.stackIndex
                amplitude: 1
                frozenAt: NaN
            }

            LiftShadow {
                anchors.centerIn: parent
                width: card.width + 2 * blur
                height: card.height + 2 * blur
                cornerRadius: card.cornerRadius
                strength: lifted.shadowOpacity
                visible: lifted.shadowOpacity > 0
            }
            PhotoCard {
                anchors.fill: parent
                image: card.image
                cornerRadius: card.cornerRadius
                cropped: true
                quickCorners: true
                clearBackground: card.clearBackground
                held: card.held
                boostsSDR: card.boostsSDR
            }
        }
    }
}
