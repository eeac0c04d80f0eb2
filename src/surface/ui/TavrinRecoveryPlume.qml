import QtQuick
import tavrin.surface

// The recovery plume above a footer: the recovery light over an area as high as the plume needs.
// It takes no touches.
Item {
    id: root

    required property RecoveryPlume plume

    height: plume.areaHeight
    enabled: false
    Accessible.ignored: true

    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Recovery
        feed: root.plume.feed
    }
}
