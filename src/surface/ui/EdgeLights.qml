import QtQuick
import tavrin.surface

// The side edge's light and the bottom edge's light over a backdrop, as the surface lays them over
// its content: both fill the surface; the side light is lit from the left edge. A recovery plume, when
// given, rises from the bottom edge as a tab places it above its footer.
Item {
    id: root

    required property EffectFrameFeed sideFeed
    required property EffectFrameFeed bottomFeed
    property RecoveryPlume plume: null
    property color backdrop: "transparent"

    Rectangle {
        anchors.fill: parent
        color: root.backdrop
    }
    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Combined
        feed: root.sideFeed
    }
    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Bottom
        feed: root.bottomFeed
    }
    Loader {
        active: root.plume !== null
        anchors.bottom: parent.bottom
        width: parent.width
        height: item ? item.height : 0
        sourceComponent: TavrinRecoveryPlume {
            plume: root.plume
        }
    }
}
