import QtQuick
import tavrin.app
import tavrin.ui

// The plain root: the link's status and the peer's name, below the top safe area.
Rectangle {
    id: root

    required property LinkStatusModel status
    required property real topInset
    required property Environment environment
    readonly property bool dark: environment.dark

    color: dark ? "black" : "white"

    Column {
        x: 24
        y: root.topInset + 24
        width: root.width - 48
        spacing: 8

        Text {
            width: parent.width
            text: root.status.statusText
            color: root.dark ? "white" : "black"
            font.pixelSize: root.environment.scaled(34)
            font.weight: Font.Bold
            // Large text sizes wrap the word rather than cut letters off.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: root.status.peerName
            color: root.dark ? "#ebebf5" : "#3c3c43"
            font.pixelSize: root.environment.scaled(17)
            elide: Text.ElideRight
        }
    }
}
