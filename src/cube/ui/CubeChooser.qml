import QtQuick
import tavrin.ui

// The panel that asks which device the cube goes to: a title, one button per device (the list scrolls
// past 240 points, with its indicator), and a Cancel button when `cancellable`. It is a little
// translucent, as a material is, unless `opaque` (an alert, which hides what lies beneath).
Rectangle {
    id: chooser

    required property Environment environment
    required property string title
    required property var names
    property bool cancellable: false
    property bool opaque: false

    signal chosen(int index)
    signal cancelled()

    readonly property color ink: environment.dark ? "white" : "black"

    width: 280
    height: column.implicitHeight + 32
    radius: 22
    color: environment.dark ? Qt.rgba(0.17, 0.17, 0.18, opaque ? 1 : 0.92) : Qt.rgba(0.96, 0.96, 0.97, opaque ? 1 : 0.92)

    component ChoiceButton: Rectangle {
        id: button
        required property string label
        property bool prominent: true
        signal clicked()

        height: Math.max(44, labelText.implicitHeight + 16)
        radius: height / 2
        color: !prominent ? "transparent"
                          : area.pressed ? Qt.rgba(0.0, 0.40, 0.85, 1) : Qt.rgba(0.0, 0.48, 1.0, 1)
        border.width: prominent ? 0 : 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: button.clicked()

        Text {
            id: labelText
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: button.label
            color: button.prominent ? "white" : chooser.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Text {
            text: chooser.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: chooser.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Flickable {
            id: list
            objectName: "cubeChooserList"
            width: parent.width
            height: Math.min(choices.implicitHeight, 240)
            contentHeight: choices.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            readonly property bool overflows: contentHeight > height

            Column {
                id: choices
                x: 2
                // Room for the scroll indicator beside the buttons when the list scrolls.
                width: list.width - (list.overflows ? 10 : 4)
                spacing: 8

                Repeater {
                    model: chooser.names
                    ChoiceButton {
                        required property var modelData
                        required property int index
                        width: choices.width
                        label: modelData
                        onClicked: chooser.chosen(index)
                    }
                }
            }

            // Shows that more names lie beyond the panel's edge, and where the shown ones are.
            Rectangle {
                objectName: "cubeChooserScrollIndicator"
                visible: list.overflows
                parent: list
                x: list.width - width
                y: list.visibleArea.yPosition * list.height
                width: 3
                height: list.visibleArea.heightRatio * list.height
                radius: 1.5
                color: chooser.ink
                opacity: list.moving ? 0.5 : 0.3
                AccessibleTree.hidden: true
            }
        }
        ChoiceButton {
            visible: chooser.cancellable
            width: parent.width
            label: "Cancel"
            prominent: false
            onClicked: chooser.cancelled()
        }
    }
}
