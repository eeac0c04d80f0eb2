import QtQuick
import tavrin.clipboardtab
import tavrin.preview
import tavrin.surface
import tavrin.ui

// The Clipboard tab: the ruled board with this device's card at its centre, the desktop's card in the
// side tavrin at the left edge and the card under the finger above both; the footer with the status
// line or the update hint, and the paste control. Everything it draws, the view decides.
Item {
    id: tab
    objectName: "clipboardTab"

    required property Environment environment
    property ClipboardTabView view: null
    // The desktop edge's surface, which draws the bottom prompt.
    property SurfaceView surface: null
    // The ripple of that edge's light.
    property TavrinRippleState ripple: surface ? surface.ripple : null
    property real contentTop: 0
    property real contentBottom: 0
    // The top safe inset without the header.
    property real screenTopInset: 0
    property bool active: false
    // Cards and the status line on glass (newer systems), else on the material.
    property bool glass: true
    // The surface's artwork clock, which the resting and held cards float by.
    readonly property real artworkTime: surface && surface.artworkTime !== undefined ? surface.artworkTime : NaN
    // Whether the paper, which stands still while the cards float over it, may be drawn once into a
    // texture of its own and drawn again only when it changes.
    property bool paperReused: true
    // Whether each resting card may be drawn once into a texture of its own, and from it as it floats.
    property bool cardsReused: true
    // The paper is drawn from its texture now: an opaque quad that covers the whole window, so that
    // what lies beneath it need not be drawn.
    readonly property bool paperLayered: paper.layer.enabled
    // What the window draws over the tab (the header, the tab bar, the badge) moves or changes: it stays
    // out of the paper.
    property bool chromeMoves: false
    // Where what the window draws above the cards (the header, the badge) ends, in the tab's coordinates.
    property real chromeTop: contentTop
    // While the resting cards keep clear of them, the footer and the window's header, tab bar and badge
    // (given `chromeParent` as their parent) are drawn into the paper's texture, beneath the cards: a frame
    // of the float then draws the paper's quad and the cards, and nothing else.
    readonly property bool chromeInPaper: paperLayered && !chromeMoves && view !== null && !view.fingerCard.visible
                                          && !view.bottomPrompt && view.activityText === "" && cardsClearOfChrome
    readonly property Item chromeParent: chromeHost
    // Every resting card, tilted and floating with what it draws beyond its edges, lies between the
    // header and the footer, which span the window's width: none of them overlaps what goes into the
    // paper, which then looks the same beneath the cards as over them.
    readonly property bool cardsClearOfChrome: {
        if (!view)
            return false
        const top = tab.chromeTop
        const bottom = tab.height - tab.contentBottom - footer.height
        for (const card of [view.previousCard, view.phoneCard, view.macCard]) {
            if (!card.visible)
                continue
            // Half its height at its tilt and at most 5 degrees more as it floats, what it draws beyond
            // its edges, and the float's drift.
            const tilt = Math.min(Math.abs(card.rotation) + 5, 90) * Math.PI / 180
            const reach = (card.cardWidth * Math.sin(tilt) + card.cardHeight * Math.cos(tilt)) / 2 * card.scale
                          + (card.hasPicture || !tab.glass ? 56 : 2) + 8
            if (card.centerY - reach < top || card.centerY + reach > bottom)
                return false
        }
        return true
    }

    function report() {
        if (!view)
            return
        const origin = board.mapToItem(null, 0, 0)
        view.setGeometry(Qt.rect(origin.x, origin.y, board.width, board.height), tab.contentTop,
                         tab.contentBottom, footer.height)
    }

    onActiveChanged: if (view) active ? view.appear() : view.disappear()
    onViewChanged: { report(); if (view && active) view.appear() }
    onWidthChanged: report()
    onHeightChanged: report()
    onContentTopChanged: report()
    onContentBottomChanged: report()
    Component.onCompleted: report()

    Palette {
        id: colors
        dark: tab.environment.dark
    }

    // The ruled paper, bending as a whole with the edge light's ripple while the tab is active.
    TavrinRefracted {
        id: paperRefraction
        objectName: "paperRefraction"
        anchors.fill: parent
        ripple: tab.ripple
        active: tab.active

        Item {
            id: paper
            objectName: "clipboardPaper"
            anchors.fill: parent
            // Each frame of the float would otherwise draw the paper's colour and both rulings over the
            // whole window (three full-window quads, two of them blended); through its texture the paper
            // costs one quad, drawn unblended as the paper is opaque. The ripple draws the paper itself.
            layer.enabled: tab.paperReused && tab.visible && !paperRefraction.refracting
            layer.effect: OpaqueLayer {}

            Rectangle {
                anchors.fill: parent
                color: colors.groupedBackground
            }
            ClipboardGridLines {
                anchors.fill: parent
                major: false
                displayScale: tab.environment.displayScale
                screenTopInset: tab.screenTopInset
                lineWidth: 1 / tab.environment.displayScale
                color: Qt.rgba(0.56, 0.56, 0.58, tab.environment.dark ? 0.11 : 0.09)
            }
            ClipboardGridLines {
                anchors.fill: parent
                major: true
                displayScale: tab.environment.displayScale
                screenTopInset: tab.screenTopInset
                lineWidth: 0.5
                color: Qt.rgba(0.56, 0.56, 0.58, tab.environment.dark ? 0.34 : 0.26)
            }
            Item {
                id: chromeHost
                anchors.fill: parent
            }
        }
    }

    Item {
        id: board
        anchors.fill: parent
    }
    // The cards, once the tab has its view.
    Loader {
        anchors.fill: parent
        active: tab.view !== null
        sourceComponent: cards
    }
    Component {
        id: cards

        Item {
            anchors.fill: parent

            ClipboardCardFace {
                z: 1
                card: tab.view.previousCard
                environment: tab.environment
                glass: tab.glass
                artworkTime: tab.artworkTime
                reused: tab.cardsReused
            }
            ClipboardCardFace {
                id: phoneCard
                z: 1.5
                card: tab.view.phoneCard
                environment: tab.environment
                glass: tab.glass
                artworkTime: tab.artworkTime
                reused: tab.cardsReused
                Accessible.role: card.placeholder ? Accessible.Button : Accessible.StaticText
                Accessible.name: "iPhone clipboard"
                Accessible.description: card.accessibleValue
                Accessible.onPressAction: if (card.placeholder) tab.view.tapPlaceholder()
                AccessibleAction.name: card.placeholder ? "" : "Send to Mac"
                AccessibleAction.onTriggered: tab.view.sendToMac()
                AccessibleTree.hidden: !card.accessible

                GestureArea {
                    anchors.fill: parent
                    enabled: phoneCard.card.touchable
                    handler: phoneCard.card.placeholder ? tab.view.placeholderTouches : tab.view.phoneTouches
                }
            }
            ClipboardCardFace {
                id: macCard
                z: 0.5
                card: tab.view.macCard
                environment: tab.environment
                glass: tab.glass
                artworkTime: tab.artworkTime
                reused: tab.cardsReused
                Accessible.role: Accessible.StaticText
                Accessible.name: "Mac clipboard"
                Accessible.description: card.accessibleValue
                AccessibleAction.name: "Copy from Mac"
                AccessibleAction.onTriggered: tab.view.copyFromMac()
                AccessibleTree.hidden: !card.accessible

                GestureArea {
                    anchors.fill: parent
                    handler: tab.view.macTouches
                }
            }
            ClipboardCardFace {
                id: fingerCard
                z: 3
                card: tab.view.fingerCard
                environment: tab.environment
                glass: tab.glass
                artworkTime: tab.artworkTime

                // Parked and waiting: pulled away to the right, it cancels.
                Accessible.role: Accessible.StaticText
                Accessible.name: fingerCard.card.accessibleValue
                AccessibleAction.name: fingerCard.card.touchable ? "Cancel transfer" : ""
                AccessibleAction.onTriggered: tab.view.cancelPendingTransfer()
                AccessibleTree.hidden: !fingerCard.card.accessible

                GestureArea {
                    anchors.fill: parent
                    enabled: fingerCard.card.touchable
                    handler: tab.view.parkedTouches
                }
            }
        }
    }

    TavrinBottomPrompt {
        view: tab.surface
        environment: tab.environment
        title: "Drop to Clear Clipboard"
        held: tab.view ? tab.view.bottomPromptHeld : false
        visible: tab.view ? tab.view.bottomPrompt : false
        anchors.horizontalCenter: parent.horizontalCenter
        y: tab.height - tab.contentBottom - 280.6
        width: 240
        height: 44
    }

    TavrinBurnFooter {
        parent: tab.chromeInPaper ? chromeHost : tab
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tab.contentBottom
        hidden: tab.view ? tab.view.bottomPrompt : false
        reduceMotion: tab.environment.reduceMotion
        height: footer.height

        Column {
            id: footer
            width: parent.width
            spacing: 10
            onHeightChanged: tab.report()

            Text {
                visible: tab.view && tab.view.showsUpdateHint
                width: parent.width - 32
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: tab.environment.dark ? "#ebebf5" : "#3c3c43"
                text: "Update Tavrin on your Mac to drag clipboard items."
            }

            // The status line: what the exchange with the desktop is doing, or why it failed.
            Item {
                id: statusLine
                visible: tab.view && tab.view.showsStatusLine
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(statusRow.implicitWidth + 28, tab.width - 32)
                height: Math.max(44, statusRow.implicitHeight + 16)
                transform: Translate { x: tab.view ? tab.view.statusOffset : 0 }
                Accessible.role: Accessible.StaticText
                Accessible.name: tab.view ? (tab.view.activityText !== "" ? tab.view.activityText : tab.view.errorText) : ""
                AccessibleAction.name: tab.view && tab.view.canCancel ? "Cancel transfer" : ""
                AccessibleAction.onTriggered: tab.view.cancelPendingTransfer()

                ClipboardGlass {
                    visible: tab.glass
                    anchors.fill: parent
                    radius: height / 2
                    dark: tab.environment.dark
                }
                Rectangle {
                    visible: !tab.glass
                    anchors.fill: parent
                    radius: height / 2
                    color: colors.material
                }

                Row {
                    id: statusRow
                    anchors.centerIn: parent
                    spacing: 8
                    LoadingSpinner {
                        objectName: "statusSpinner"
                        visible: tab.view && tab.view.activityText !== ""
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        color: tab.environment.dark ? "white" : "black"
                        Accessible.ignored: true
                    }
                    SymbolIcon {
                        visible: tab.view && tab.view.activityText === ""
                        name: "exclamationmark.circle"
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        color: tab.environment.dark ? "white" : "black"
                    }
                    // As wide as the capsule at its widest leaves beside the symbol, a text of two lines
                    // in lines of even length, centred.
                    Text {
                        id: statusText
                        objectName: "statusText"
                        width: TextBalance.width(text, font, tab.width - 32 - 28 - 18 - 8)
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: tab.environment.accessibilityTextSize ? 100 : 2
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: tab.environment.dark ? "white" : "black"
                        text: tab.view ? (tab.view.activityText !== "" ? tab.view.activityText : tab.view.errorText) : ""
                    }
                }
                // Pulled away to the right, it cancels what it tells of.
                GestureArea {
                    anchors.fill: parent
                    enabled: tab.view && tab.view.canCancel
                    handler: tab.view ? tab.view.statusTouches : null
                }
            }

            // The paste control: reads the clipboard when pressed.
            Item {
                id: pasteControl
                objectName: "pasteControl"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(102, 300)
                height: 44
                enabled: tab.view && tab.view.pasteEnabled
                opacity: enabled ? 1 : 0.5
                Accessible.role: Accessible.Button
                Accessible.name: "Paste"
                Accessible.description: "Previews the iPhone clipboard"
                Accessible.onPressAction: tab.view.paste()

                FooterCapsule {
                    anchors.fill: parent
                    dark: tab.environment.dark
                    pressed: pasteTap.pressed
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        name: "clipboard"
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        color: tab.environment.dark ? "white" : "black"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Paste"
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        color: tab.environment.dark ? "white" : "black"
                    }
                }
                TapHandler {
                    id: pasteTap
                    onTapped: tab.view.paste()
                }
            }
        }
    }
}
