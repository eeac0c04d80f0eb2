import QtQuick
import tavrin.cards
import tavrin.preview

// The transfer cards over one edge of a tab: a PreviewOverlay's rows, bottom card first, each where the
// model puts it on this frame, under the overlay's one shadow. Only a card's pull-back strip takes
// touches; the finger's travel goes to the model in window coordinates.
Item {
    id: overlay

    // A PreviewOverlay; none draws nothing.
    property var cards: null

    visible: cards !== null && cards.shown
    clip: true

    CardShadow {
        anchors.fill: parent
        overlay: overlay.cards
        enabled: false
    }

    Repeater {
        model: overlay.cards ? overlay.cards : 0
        delegate: Item {
            id: row

            required property string cardID
            required property string stackID
            required property var image
            required property var tileImage
            required property real tileFade
            required property real cardX
            required property real cardY
            required property real cardWidth
            required property real cardHeight
            required property real cardRotation
            required property real cornerRadius
            required property real cardOpacity
            required property bool cropped
            required property bool held
            required property rect strip
            required property string filename

            anchors.fill: parent

            Item {
                id: card
                x: row.cardX
                y: row.cardY
                width: row.cardWidth
                height: row.cardHeight
                rotation: row.cardRotation
                opacity: row.cardOpacity
                enabled: false
                Accessible.ignored: true

                PhotoCard {
                    anchors.fill: parent
                    visible: overlay.cards.photos && row.tileFade < 1
                    image: row.image
                    cornerRadius: row.cornerRadius
                    cropped: row.cropped
                    quickCorners: false
                    clearBackground: true
                    held: row.held
                    boostsSDR: !row.held
                }
                FileThumbnailCard {
                    anchors.fill: parent
                    visible: !overlay.cards.photos && row.tileFade < 1
                    image: row.image
                    symbol: "doc"
                }
                PhotoCard {
                    anchors.fill: parent
                    visible: row.tileFade > 0
                    opacity: Math.min(row.tileFade, 1)
                    image: row.tileImage
                    cornerRadius: row.cornerRadius
                    cropped: true
                    clearBackground: true
                }
            }

            // The pull-back strip along the card's edge.
            MouseArea {
                id: pull
                property point start
                property bool pulling: false

                x: row.strip.x
                y: row.strip.y
                width: row.strip.width
                height: row.strip.height
                visible: row.strip.width > 0
                preventStealing: true
                Accessible.role: Accessible.Button
                Accessible.name: "Outgoing file preview"
                Accessible.description: row.filename
                Accessible.onPressAction: overlay.cards.cancelTransfer(row.stackID)

                onPressed: (mouse) => {
                    start = mapToItem(null, mouse.x, mouse.y)
                    pulling = false
                }
                onPositionChanged: (mouse) => {
                    const p = mapToItem(null, mouse.x, mouse.y)
                    if (!pulling && Math.abs(p.x - start.x) < 1 && Math.abs(p.y - start.y) < 1)
                        return
                    pulling = true
                    overlay.cards.pullChanged(row.stackID, p.x, p.x - start.x, p.y - start.y)
                }
                onReleased: (mouse) => {
                    const p = mapToItem(null, mouse.x, mouse.y)
                    if (pulling)
                        overlay.cards.pullEnded(row.stackID, p.x, p.x - start.x, p.y - start.y)
                    pulling = false
                }
                onCanceled: {
                    if (pulling)
                        overlay.cards.pullCancelled()
                    pulling = false
                }
            }
        }
    }
}
