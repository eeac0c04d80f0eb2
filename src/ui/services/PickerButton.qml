import QtQuick

// A text button on the camera's dark background, reachable by assistive technologies.
Text {
    id: button

    signal activated()

    color: enabled ? "white" : "gray"
    font.pixelSize: 18
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) button.activated()

    TapHandler {
        enabled: button.enabled
        onTapped: button.activated()
    }
}
