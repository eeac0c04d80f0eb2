import QtQuick
import QtQuick.Controls
import tavrin.ui
import tavrin.demo

// The pixel-transfer demonstration over the whole window, always dark: the stage with the cube and its
// two openings, the header with the close button, and the "File Size" card.
Rectangle {
    id: demo

    required property PixelTransferDemoScreen screen
    required property Environment environment

    color: "#07090c"

    Binding {
        target: demo.screen
        property: "stageSize"
        value: Qt.size(demo.width, demo.height)
    }

    TavrinDemoView {
        objectName: "demoStage"
        anchors.fill: parent
        visible: demo.screen.stageShown
        feed: demo.screen.feed
        artwork: demo.screen.artwork
        Accessible.ignored: true
    }
    GestureArea {
        anchors.fill: parent
        visible: demo.screen.stageShown
        handler: demo.screen
    }
    Item {
        // The cube for assistive technologies: its touches come through the area above.
        objectName: "demoCube"
        x: demo.screen.dragTarget.x
        y: demo.screen.dragTarget.y
        width: demo.screen.dragTarget.width
        height: demo.screen.dragTarget.height
        visible: demo.screen.dragTargetShown
        Accessible.role: Accessible.Graphic
        Accessible.name: "Tavrin Cube"
        Accessible.description: "Drag the cube to the left tavrin"
        AccessibleAction.name: "Send through tavrin"
        AccessibleAction.onTriggered: demo.screen.sendThroughTavrin()
    }

    Item {
        id: controls
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.topMargin: 12
        anchors.bottomMargin: 12

        Item {
            id: header
            width: parent.width
            height: 44

            CaldruneLabLabel {
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                fontSize: demo.environment.scaled(17)
                bold: true
                Accessible.ignored: false
                Accessible.role: Accessible.Heading
                Accessible.name: "Caldrune Lab"
            }
            Rectangle {
                objectName: "demoClose"
                anchors.right: parent.right
                width: 44
                height: 44
                radius: 22
                color: Qt.rgba(0.16, 0.17, 0.2, 0.72)
                Accessible.role: Accessible.Button
                Accessible.name: "Close Caldrune Lab"
                Accessible.onPressAction: demo.screen.close()

                SymbolIcon {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    name: "xmark"
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: demo.screen.close()
                }
            }
        }

        Rectangle {
            id: card
            anchors.bottom: parent.bottom
            width: parent.width
            height: settings.implicitHeight + 20
            radius: 18
            color: Qt.rgba(0.13, 0.14, 0.17, 0.72)

            Column {
                id: settings
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 7

                Item {
                    width: parent.width
                    height: sizeTitle.implicitHeight

                    Text {
                        id: sizeTitle
                        text: "File Size"
                        color: "white"
                        font.pixelSize: demo.environment.scaled(15)
                    }
                    Text {
                        objectName: "demoDuration"
                        anchors.right: parent.right
                        text: demo.screen.durationText
                        color: Qt.rgba(0.92, 0.92, 0.96, 0.6)
                        font.pixelSize: demo.environment.scaled(15)
                    }
                }
                Slider {
                    id: slider
                    objectName: "demoSlider"
                    width: parent.width
                    height: 28
                    from: 0.5
                    to: 24
                    stepSize: 0.1
                    value: demo.screen.simulatedDuration
                    enabled: !demo.screen.durationLocked
                    opacity: enabled ? 1 : 0.45
                    Accessible.name: "File Size"
                    onMoved: demo.screen.simulatedDuration = value

                    background: Rectangle {
                        x: slider.leftPadding
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: slider.availableWidth
                        height: 4
                        radius: 2
                        color: Qt.rgba(1, 1, 1, 0.18)

                        Rectangle {
                            width: slider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: Qt.rgba(0.2, 0.59, 0.92, 1)
                        }
                    }
                    handle: Rectangle {
                        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: 24
                        height: 24
                        radius: 12
                        color: "white"
                    }
                }
            }
        }
    }
}
