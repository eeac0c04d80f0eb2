import QtQuick
import QtQuick.Controls
import tavrin.clipboardtab
import tavrin.touches
import tavrin.ui

// One card of the board as its view says: a label card (a glyph over the text or the kind's name),
// a picture, or the empty card with its glyph or spinner; placed by its centre, tilted and scaled.
Item {
    id: face

    required property BoardCardView card
    required property Environment environment
    // The artwork clock cards float by; NaN while it is off.
    property real artworkTime: NaN
    // The paste reveal draws only a part of the card, growing from its centre.
    readonly property real revealed: card.revealProgress < 0 ? 1 : Math.min(card.revealProgress / 0.72, 1)
    readonly property real glyphSize: Math.min(card.cardWidth * 0.32, 38, 48)

    visible: card.visible
    width: card.cardWidth
    height: card.cardHeight
    x: card.centerX - width / 2
    y: card.centerY - height / 2
    rotation: card.rotation + floating.tilt
    transform: Translate { x: floating.drift.x; y: floating.drift.y }
    scale: card.scale
    opacity: card.opacity * (card.retirement < 0.72 ? 1 : 1 - Math.min((card.retirement - 0.72) / 0.28, 1))
    Behavior on opacity { NumberAnimation { duration: 180 } }

    TavrinHeldArtwork {
        id: floating
        time: face.artworkTime
        startedAt: face.card.floatStart
        index: face.card.floatIndex
        amplitude: 2
        frozenAt: face.card.frozenAt
    }

    Item {
        id: mask
        anchors.centerIn: parent
        width: (face.width - 2) * face.revealed + 2
        height: (face.height - 2) * face.revealed + 2
        clip: face.card.revealProgress >= 0 && face.revealed < 1

        Item {
            anchors.centerIn: parent
            width: face.width
            height: face.height

            // Shadow of a picture, larger while lifted.
            Rectangle {
                visible: face.card.hasPicture && !face.card.dimmed
                anchors.fill: parent
                anchors.margins: face.card.lifted ? -3 : -1
                anchors.topMargin: face.card.lifted ? 4 : 5
                radius: face.card.cornerRadius + 2
                color: Qt.rgba(0, 0, 0, face.card.lifted ? 0.22 : 0.16)
            }
            CardPicture {
                visible: face.card.hasPicture
                anchors.fill: parent
                image: face.card.picture
                radius: face.card.cornerRadius
                grayscale: face.card.dimmed
                opacity: face.card.dimmed ? 0.24 : 1
            }
            // A file thumbnail's type symbol.
            SymbolIcon {
                visible: face.card.hasPicture && !face.card.photo
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                width: 18
                height: 18
                name: face.card.symbol
                color: Qt.rgba(0.2, 0.2, 0.2, 0.8)
            }

            // The label card and the empty card.
            Rectangle {
                visible: !face.card.hasPicture
                anchors.fill: parent
                radius: face.card.cornerRadius
                color: face.card.dimmed
                       ? (face.environment.dark ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0.949, 0.949, 0.969, 0.5))
                       : (face.environment.dark ? Qt.rgba(0.17, 0.17, 0.18, 0.94) : Qt.rgba(1, 1, 1, 0.94))
                border.width: 1
                border.color: face.card.dimmed
                              ? (face.environment.dark ? "#48484a" : "#c7c7cc")
                              : (face.environment.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.06))

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    spacing: 10
                    opacity: face.card.dimmed ? 0.44 : 1

                    BusyIndicator {
                        visible: face.card.spinner
                        running: visible
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: face.glyphSize
                        height: face.glyphSize
                        palette.dark: face.environment.dark ? "white" : "black"
                    }
                    SymbolIcon {
                        visible: !face.card.spinner
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: face.glyphSize
                        height: face.glyphSize
                        name: face.card.symbol
                        color: face.environment.dark ? "white" : "black"
                    }
                    Text {
                        visible: !face.card.placeholder
                        width: parent.width
                        text: face.card.label
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        color: face.environment.dark ? "white" : "black"
                    }
                }
            }
        }
    }
}
