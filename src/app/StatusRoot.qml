import QtQuick
import tavrin.app

// The plain root: the link's status and the peer's name, below the top safe area.
Rectangle {
    id: root

    required property LinkStatusModel status
    required property real topInset
    required property bool dark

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
            font.pixelSize: 34
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: root.status.peerName
            color: root.dark ? "#ebebf5" : "#3c3c43"
            font.pixelSize: 17
            elide: Text.ElideRight
        }
    }
}
