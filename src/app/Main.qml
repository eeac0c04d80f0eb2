import QtQuick
import QtQuick.Window
import tavrin.app
import tavrin.ui

// The application's window, phone-sized, around the root screen.
Window {
    id: window

    required property LinkStatusModel status
    // The application's models; the screens that need more than the status bind to it.
    property RootState root: null
    required property DeviceProfile device
    required property Environment environment

    width: device.windowWidth
    height: device.windowHeight
    title: "Tavrin Vask"
    visible: true
    color: statusRoot.color

    StatusRoot {
        id: statusRoot
        anchors.fill: parent
        status: window.status
        topInset: window.device.topInset
        environment: window.environment
    }
}
