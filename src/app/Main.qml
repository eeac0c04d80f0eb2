import QtQuick
import QtQuick.Window
import tavrin.app
import tavrin.ui

// The application's window, phone-sized, around the root screen.
Window {
    id: window

    required property LinkStatusModel status
    required property DeviceProfile device
    required property Environment environment

    width: device.windowWidth
    height: device.windowHeight
    title: "Tavrin Vask"
    visible: true
    color: root.color

    StatusRoot {
        id: root
        anchors.fill: parent
        status: window.status
        topInset: window.device.topInset
        environment: window.environment
    }
}
