import QtQuick
import tavrin.app
import tavrin.ui

// The chip of a send that waits or runs while its cards are not in sight. Pulling it away, in any
// direction past half its width, cancels the send.
Item {
    id: chip
    objectName: "statusChip"

    required property Environment environment
    required property FooterView footer

    visible: footer.chipShown
    width: text.implicitWidth + 24
    height: Math.max(44, text.implicitHeight + 12)

    Palette {
        id: colors
        dark: chip.environment.dark
    }

    Rectangle {
        id: capsule
        width: parent.width
        height: parent.height
        radius: height / 2
        color: colors.material
        x: drag.active ? drag.translation.x : 0
        y: drag.active ? drag.translation.y : 0
        opacity: drag.active ? Math.max(0.3, 1 - Math.hypot(drag.translation.x, drag.translation.y) / chip.width) : 1

        Text {
            id: text
            anchors.centerIn: parent
            text: chip.footer.chipText
            color: colors.label
            font.pixelSize: chip.environment.scaled(15)
            font.weight: Font.DemiBold
        }
    }
    DragHandler {
        id: drag
        target: null
        onActiveChanged: {
            if (!active && Math.hypot(translation.x, translation.y) > chip.width / 2) {
                chip.footer.cancelSend()
            }
        }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: footer.chipText
    // What the pull does, for those who cannot pull.
    AccessibleAction.name: "Cancel transfer"
    AccessibleAction.onTriggered: chip.footer.cancelSend()
}
