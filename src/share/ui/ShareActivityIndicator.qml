import QtQuick
import tavrin.share
import tavrin.ui

// An indeterminate activity indicator: eight bars around a centre, the brightest one stepping round
// twelve times a second on the sheet's own frames, so that it draws with the particles rather than
// asking for frames of its own.
Item {
    id: indicator

    required property ShareSheet model
    property color color: "gray"
    readonly property int step: Math.floor(model.time * 12) % 8

    Repeater {
        model: 8
        Rectangle {
            required property int index
            x: (indicator.width - width) / 2
            y: 0
            width: Math.max(2, indicator.width * 0.09)
            height: indicator.height * 0.28
            radius: width / 2
            color: indicator.color
            // The newest bar is the brightest; those behind it fade.
            opacity: 1 - 0.1 * ((indicator.step - index + 8) % 8)
            transform: Rotation {
                origin.x: width / 2
                origin.y: indicator.height / 2
                angle: index * 45
            }
        }
    }
}
