import QtQuick

// The glass a label card or the status line is drawn on (newer systems): a clear pane that lets the
// ruled paper show faintly through, lit along its rim and brightest near its top edge.
Rectangle {
    id: glass

    property bool dark: false

    color: dark ? Qt.rgba(0.24, 0.24, 0.26, 0.62) : Qt.rgba(1, 1, 1, 0.8)
    border.width: 1
    border.color: dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.95)

    // The light caught in the upper part of the pane.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: Math.max(glass.radius - 1, 0)
        gradient: Gradient {
            GradientStop { position: 0; color: glass.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 0.55) }
            GradientStop { position: 0.45; color: Qt.rgba(1, 1, 1, 0) }
        }
    }
    // A hairline that keeps the pane apart from a light backdrop.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: glass.radius + 1
        color: "transparent"
        border.width: 1
        border.color: glass.dark ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(0, 0, 0, 0.07)
    }
}
