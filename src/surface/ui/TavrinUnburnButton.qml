import QtQuick
import tavrin.ui
import tavrin.surface

// The undo button of a burn: the countdown ring with the seconds left, then "Unburn". The caller
// works out progress (1 down to 0) and seconds from its deadline.
TavrinFooterAction {
    id: root

    property real progress: 1
    property int seconds: 0

    label: "Unburn"
    leadingInset: 6
    Accessible.description: qsTr("%1 seconds remaining").arg(seconds)

    leading: Item {
        width: 32
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
        CountdownRing {
            anchors.fill: parent
            progress: root.progress
            color: root.environment.dark ? "white" : "black"
        }
        Text {
            anchors.centerIn: parent
            // Digits of one width, so the button does not jitter as it counts down.
            width: digits.width
            horizontalAlignment: Text.AlignHCenter
            text: Number(root.seconds).toLocaleString(Qt.locale(), "f", 0)
            font.pixelSize: 15
            font.weight: Font.DemiBold
            font.family: "monospace"
            color: root.environment.dark ? "white" : "black"
            TextMetrics {
                id: digits
                font.pixelSize: 15
                font.weight: Font.DemiBold
                font.family: "monospace"
                text: "00"
            }
        }
    }
}
