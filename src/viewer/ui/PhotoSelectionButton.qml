import QtQuick
import tavrin.viewer

// The round button that selects the shown photo: hollow and translucent while it is not selected, blue
// with the photo's number in the selection once it is. The whole 44-point square takes the tap.
Item {
    id: button

    // The photo's place in the selection from 1; 0 while it is not selected.
    property int number: 0
    signal toggled()

    width: 44
    height: 44

    Rectangle {
        id: circle
        anchors.centerIn: parent
        width: 32
        height: 32
        radius: 16
        color: button.number > 0 ? "#0a84ff" : Qt.rgba(0, 0, 0, 0.18)
        border.width: button.number > 0 ? 0 : 2
        border.color: "white"

        // The number with tabular digits: each character sits in a cell as wide as the widest digit of
        // the locale, so the label keeps its width as the number changes, whatever the font's own figures.
        Row {
            objectName: "selectionNumber"
            anchors.centerIn: parent
            visible: button.number > 0

            Repeater {
                model: Number(button.number).toLocaleString(Qt.locale(), "f", 0).split("")

                Text {
                    required property string modelData
                    width: Math.max(digits.widest, digits.advanceWidth(modelData))
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    color: "white"
                    font: digits.font
                }
            }
        }
    }

    // The shadow of the circle as drawn (a hollow one casts its ring and its faint fill): black at
    // 0.25, 2 points soft, 1 point down.
    RoundButtonShadow {
        z: -1
        x: circle.x - margin
        y: circle.y - margin + 1
        width: circle.width + 2 * margin
        height: width
        fillOpacity: circle.color.a
        ringWidth: circle.border.width
        radius: 2
        darkness: 0.25
    }

    FontMetrics {
        id: digits

        // The advance of the locale's widest digit.
        readonly property real widest: {
            const zero = Qt.locale().zeroDigit.charCodeAt(0)
            let width = 0
            for (let i = 0; i < 10; ++i) {
                width = Math.max(width, advanceWidth(String.fromCharCode(zero + i)))
            }
            return width
        }

        font.pixelSize: 17
        font.weight: Font.DemiBold
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.toggled()
    }

    Accessible.role: Accessible.Button
    Accessible.name: button.number > 0 ? "Deselect photo" : "Select photo"
    Accessible.description: button.number > 0 ? "Selection " + button.number : ""
    Accessible.checked: button.number > 0
    Accessible.checkable: true
    Accessible.onPressAction: button.toggled()
}
