import QtQuick
import tavrin.ui

// An indeterminate progress indicator: eight fading spokes turning.
Item {
    id: spinner

    property color color: "white"
    property string label: ""

    implicitWidth: 28
    implicitHeight: 28
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    Repeater {
        model: 8
        // Spokes in proportion to the spinner, so that a small one in a line of text still reads as one.
        Rectangle {
            required property int index
            x: spinner.width / 2 - width / 2
            y: 0
            width: Math.max(1.5, spinner.width * 0.1)
            height: spinner.height * 0.28
            radius: width / 2
            color: spinner.color
            opacity: 0.25 + 0.75 * index / 7
            transform: Rotation {
                origin.x: width / 2
                origin.y: spinner.height / 2
                angle: index * 45
            }
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: OnScreen.shown
    }
}
