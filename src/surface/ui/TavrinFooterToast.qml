import QtQuick
import tavrin.ui

// A short message on a capsule above the bottom edge. It rises into place from below the edge and
// leaves fading while it sinks 14 points; under reduced motion it only fades.
Item {
    id: root

    required property Environment environment
    property string message
    property real bottomInset: 0
    property bool shown: message !== ""

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: 44 + bottomInset
    visible: opacity > 0

    readonly property real travel: root.environment.reduceMotion ? 0 : (shown ? bottomInset + 44 : 14)
    opacity: shown ? 1 : 0
    transform: Translate { id: shift; y: 0 }

    onShownChanged: {
        shift.y = shown ? travel : 0
        slide.to = shown ? 0 : travel
        slide.restart()
    }
    NumberAnimation { id: slide; target: shift; property: "y"; duration: 250; easing.type: Easing.OutCubic }
    Behavior on opacity { NumberAnimation { duration: 200 } }

    FooterCapsule {
        id: capsule
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.top: parent.top
        height: 44
        dark: root.environment.dark

        Text {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: root.message
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            fontSizeMode: Text.Fit
            font.pixelSize: {
                root.environment.textSize // followed by the binding; scaled() is a call
                return root.environment.scaled(13)
            }
            minimumPixelSize: font.pixelSize * 0.75
            font.weight: Font.DemiBold
            color: root.environment.dark ? "white" : "black"
        }
    }
}
