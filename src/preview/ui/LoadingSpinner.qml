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
        Rectangle {
            required property int index
            x: spinner.width / 2 - width / 2
            y: 0
            width: 3
            height: spinner.height * 0.28
            radius: 1.5
            color: spinner.color
            opacity: 0.25 + 0.75 * index / 7
            transform: Rotation {
                origin.x: 1.5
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
