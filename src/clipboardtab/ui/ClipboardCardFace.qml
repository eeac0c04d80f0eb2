import QtQuick
import tavrin.clipboardtab
import tavrin.preview
import tavrin.touches
import tavrin.ui

// One card of the board as its view says: a label card (a glyph over the text or the kind's name) on
// glass or, on older systems, on the material with its own shadow; a picture with its shadow; or the
// empty card with its glyph or spinner; placed by its centre, tilted and scaled. A freshly pasted card
// comes into view through its soft mask.
Item {
    id: face
    objectName: "clipboardCard"

    required property BoardCardView card
    required property Environment environment
    // Label cards on glass (newer systems), else on the material.
    property bool glass: true
    // The artwork clock cards float by; NaN while it is off.
    property real artworkTime: NaN
    // Whether the card, while it rests at its own size, is drawn once into a texture of its own and only
    // tilted and moved each frame of its float (off: drawn as it is, every frame).
    property bool reused: false
    // The card is drawn from its texture now.
    readonly property bool layered: still.layer.enabled
    readonly property real glyphSize: Math.min(card.cardWidth * 0.32, 38, 48)

    visible: card.visible
    width: card.cardWidth
    height: card.cardHeight
    x: card.centerX - width / 2
    y: card.centerY - height / 2
    rotation: card.rotation + floating.tilt
    transform: Translate { x: floating.drift.x; y: floating.drift.y }
    scale: card.scale
    opacity: card.opacity
    Behavior on opacity { NumberAnimation { duration: 180 } }

    Palette {
        id: colors
        dark: face.environment.dark
    }
    TavrinHeldArtwork {
        id: floating
        time: face.artworkTime
        startedAt: face.card.floatStart
        index: face.card.floatIndex
        amplitude: 2
        frozenAt: face.card.frozenAt
    }

    // The card and its shadow, reaching the mask's bleed beyond the card so the soft edge can leave it.
    Item {
        id: masked
        x: -face.card.maskBleed
        y: -face.card.maskBleed
        width: face.width + 2 * face.card.maskBleed
        height: face.height + 2 * face.card.maskBleed
        opacity: face.card.retirementOpacity
        layer.enabled: face.card.masked
        layer.effect: ShaderEffect {
            property size areaSize: Qt.size(masked.width, masked.height)
            property size maskSize: Qt.size(face.card.maskWidth, face.card.maskHeight)
            property real cornerRadius: face.card.maskRadius
            property real blur: face.card.maskBlur
            fragmentShader: "qrc:/tavrin/shaders/pasteMask.frag.qsb"
        }

        // The card with what it draws beyond its edges: the glass's hairline, or a shadow. Drawn in all
        // its layers each frame, a card at rest costs the float as much as the whole paper beneath it;
        // from its texture, one quad. The texture is sampled smoothly as the card tilts.
        Item {
            id: still
            // How far beyond the card it draws: a shadow's blur and drop, else the glass's hairline.
            readonly property real reach: face.card.hasPicture || !face.glass ? 56 : 2
            x: face.card.maskBleed - reach
            y: face.card.maskBleed - reach
            width: face.width + 2 * reach
            height: face.height + 2 * reach
            layer.enabled: face.reused && face.card.scale === 1
            layer.smooth: true
            // Below two pixels a point the texture holds twice as many, so that the tilted text is as
            // sharp as when drawn directly.
            layer.textureSize: Qt.size(width * still.density, height * still.density)
            readonly property real density: face.environment.displayScale * (face.environment.displayScale < 2 ? 2 : 1)

            Item {
                x: still.reach
                y: still.reach
                width: face.width
                height: face.height

                // A picture's shadow, larger while lifted.
                LiftShadow {
                    visible: face.card.hasPicture
                    anchors.centerIn: parent
                    width: parent.width + 2 * blur
                    height: parent.height + 2 * blur
                    blur: face.card.lifted ? 47 : 40
                    cornerRadius: face.card.cornerRadius
                    opacity: face.card.dimmed ? 0.24 : 1
                }
                PhotoCard {
                    visible: face.card.hasPicture && face.card.photo
                    anchors.fill: parent
                    image: face.card.picture
                    cornerRadius: face.card.cornerRadius
                    cropped: false
                    quickCorners: false
                    clearBackground: false
                    held: face.card.held
                    boostsSDR: true
                    grayscale: face.card.dimmed
                    opacity: face.card.dimmed ? 0.24 : 1
                }
                FileThumbnailCard {
                    visible: face.card.hasPicture && !face.card.photo
                    anchors.fill: parent
                    image: face.card.picture
                    symbol: face.card.symbol
                    displayScale: face.environment.displayScale
                    held: face.card.held
                    grayscale: face.card.dimmed
                    opacity: face.card.dimmed ? 0.24 : 1
                }

                // The label card and the empty card: greyed while dimmed, else on glass or the material.
                Item {
                    visible: !face.card.hasPicture
                    anchors.fill: parent

                    Rectangle {
                        visible: face.card.dimmed
                        anchors.fill: parent
                        radius: face.card.cornerRadius
                        color: face.environment.dark ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0.949, 0.949, 0.969, 0.5)
                        border.width: 1
                        border.color: face.environment.dark ? "#48484a" : "#c7c7cc"
                    }
                    ClipboardGlass {
                        visible: !face.card.dimmed && face.glass
                        anchors.fill: parent
                        radius: face.card.cornerRadius
                        dark: face.environment.dark
                    }
                    LiftShadow {
                        visible: !face.card.dimmed && !face.glass
                        anchors.centerIn: parent
                        width: parent.width + 2 * blur
                        height: parent.height + 2 * blur
                        darkness: 0.14
                        blur: face.card.lifted ? 38 : 31
                        drop: 5
                        cornerRadius: face.card.cornerRadius
                    }
                    Rectangle {
                        visible: !face.card.dimmed && !face.glass
                        anchors.fill: parent
                        radius: face.card.cornerRadius
                        color: colors.material
                    }

                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 32
                        spacing: 10
                        opacity: face.card.dimmed ? 0.44 : 1

                        LoadingSpinner {
                            visible: face.card.spinner
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: face.glyphSize
                            height: face.glyphSize
                            color: face.environment.dark ? "white" : "black"
                            Accessible.ignored: true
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
}
