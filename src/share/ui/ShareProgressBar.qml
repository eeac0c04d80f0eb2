import QtQuick
import tavrin.share
import tavrin.ui

// The sending progress in teal: the part sent, or a segment sweeping across while the size is unknown.
Item {
    id: bar

    required property ShareSheet model
    readonly property bool indeterminate: model.progress < 0

    Palette {
        id: colors
        dark: bar.model.environment.dark
    }

    Accessible.role: Accessible.ProgressBar
    Accessible.name: model.progressLabel

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 4
        radius: 2
        color: colors.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.08)
        clip: true

        Rectangle {
            height: parent.height
            radius: 2
            color: colors.teal
            width: bar.indeterminate ? parent.width * 0.35 : parent.width * bar.model.progress
            // Sweeps once a second and a half while the size is unknown.
            x: bar.indeterminate ? ((bar.model.time / 1.5) % 1 * 1.35 - 0.35) * parent.width : 0
        }
    }
}
