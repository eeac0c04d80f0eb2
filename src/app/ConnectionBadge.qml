import QtQuick
import tavrin.app
import tavrin.ui

// The round status control in the header: the glyph of the two links, and by the badge's content a
// close button, the menu of the peers, or the button that shows the pairing cube.
Item {
    id: badge

    required property Environment environment
    required property BadgeView model
    // The glass of the newer systems, else a circle of the material.
    property bool glass: true
    property bool menuOpen: false
    readonly property bool showsButton: model.content !== BadgeView.GlyphOnly

    width: 44
    height: 44
    opacity: model.opacity
    enabled: model.interactive && !model.disabled
    Accessible.ignored: !model.interactive || model.content === BadgeView.GlyphOnly
    Accessible.role: Accessible.Button
    Accessible.name: model.content === BadgeView.CloseButton ? "Close tavrin setup" : "Tavrins"
    Accessible.description: model.content === BadgeView.PairingButton ? "Shows the pairing cube" : ""
    Accessible.onPressAction: badge.activate()

    function activate() {
        if (model.content === BadgeView.Menu) {
            menuOpen = !menuOpen
        } else {
            model.press()
        }
    }

    Palette {
        id: colors
        dark: badge.environment.dark
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: badge.glass ? (badge.environment.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.7)) : colors.material
        border.width: badge.glass ? 1 : 0
        border.color: badge.environment.dark ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0, 0, 0, 0.08)
        scale: tap.pressed ? 0.94 : 1
    }
    StatusGlyphView {
        id: glyph
        objectName: "badgeGlyph"
        anchors.centerIn: parent
        width: 33
        height: 30
        visible: badge.model.content !== BadgeView.CloseButton
        macStatus: badge.model.macStatus
        phoneStatus: badge.model.phoneStatus
        orbitPhase: badge.model.orbitPhase
        color: colors.label
    }
    // The orbit moves only where it is seen, on the window's frame clock.
    Binding {
        target: badge.model
        property: "glyphShown"
        value: glyph.OnScreen.shown && badge.opacity > 0
    }
    SymbolIcon {
        anchors.centerIn: parent
        visible: badge.model.content === BadgeView.CloseButton
        width: 14
        height: 14
        name: "xmark"
        color: colors.label
    }
    TapHandler {
        id: tap
        enabled: badge.showsButton
        onTapped: badge.activate()
        onLongPressed: if (badge.model.content === BadgeView.PairingButton) badge.menuOpen = true
    }
}
