import QtQuick
import tavrin.surface

// The footer button that opens the camera; it is never busy.
TavrinFooterAction {
    label: "Take Photo"
    symbol: "camera.fill"
}
