import QtQuick
import tavrin.ui

// Wraps a screen's footer: while an item burns the footer slides 32 points down (only fades under
// reduced motion), disappears, takes no touches and is hidden from assistive technologies with all
// it holds.
Item {
    id: root

    property bool hidden: false
    property bool reduceMotion: false
    default property alias content: holder.data
    // Where the footer is headed; its slide and fade animate there.
    readonly property real offset: hidden && !reduceMotion ? 32 : 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    enabled: !hidden
    AccessibleTree.hidden: hidden

    Item {
        id: holder
        anchors.fill: parent
        opacity: root.hidden ? 0 : 1
        transform: Translate {
            y: root.offset
            Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.InOutQuad } }
        }
        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.InOutQuad } }
    }
}
