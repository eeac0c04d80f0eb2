import QtQuick
import tavrin.ui

// A plain text button in the tint colour, as a title bar holds them; bordered, it sits on a tinted
// capsule, as the recipient row's Retry does.
Item {
    id: button

    required property Environment environment
    required property string title
    required property color color
    property bool bordered: false
    // The largest the label grows with the text size.
    property real maximumTextSize: 1000
    signal activated()

    implicitWidth: label.implicitWidth + (bordered ? 28 : 16)
    implicitHeight: Math.max(bordered ? 34 : 44, label.implicitHeight + 10)
    width: implicitWidth
    height: implicitHeight
    opacity: area.pressed ? 0.5 : 1

    Rectangle {
        visible: button.bordered
        anchors.centerIn: parent
        width: parent.width
        height: Math.min(parent.height, label.implicitHeight + 14)
        radius: height / 2
        color: Qt.rgba(button.color.r, button.color.g, button.color.b, 0.15)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.title
        color: button.color
        font.pixelSize: Math.min(button.environment.scaled(button.bordered ? 15 : 17), button.maximumTextSize)
        font.weight: button.bordered ? Font.DemiBold : Font.Normal
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.activated()
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: button.activated()
}
