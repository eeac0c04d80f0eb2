import QtQuick
import tavrin.cube
import tavrin.surface
import tavrin.ui

// The cube passed between two phones, the same on both: the scrim, the phone edge's light, the cube at
// the right edge with the giving phone's name hint or the waiting label, the offer picker and the
// issue, and the "Choose an iPhone" chooser. While the other phone still holds its cube only the cube
// shows, and touches reach the tabs beneath.
Item {
    id: view

    required property Environment environment
    required property PhonePeerCubeScreen screen
    // False where what lies beneath draws the scrim with itself; the scrim still takes the presses.
    property bool scrimDrawn: true
    // Whether the cube, while it only moves, is drawn once and its picture moved (off: drawn each frame;
    // the window looks the same outside it).
    property bool reusesStill: true
    property SurfaceLights phoneLights: null

    readonly property color pink: Qt.rgba(1, 0.42, 0.72, 1)

    // The view's place in the window, which its gestures and poses are measured in.
    function updateFrame() {
        // Guarded, though required: Qt 6.4's ahead-of-time compiler crashes on the bare assignment.
        if (screen) {
            const origin = view.mapToItem(null, 0, 0);
            screen.frame = Qt.rect(origin.x, origin.y, view.width, view.height);
        }
    }
    onWidthChanged: updateFrame()
    onHeightChanged: updateFrame()
    Component.onCompleted: updateFrame()

    Rectangle {
        anchors.fill: parent
        color: view.scrimDrawn ? "black" : "transparent"
        opacity: view.screen.scrimOpacity
        AccessibleTree.hidden: true

        MouseArea {
            anchors.fill: parent
            enabled: view.screen.takesTouches
            preventStealing: true
        }
    }

    // The phone edge's light, under the cube, where the view is given it.
    Loader {
        anchors.fill: parent
        active: view.phoneLights !== null
        visible: view.screen.showsControls
        sourceComponent: TavrinEffectsLight {
            lights: view.phoneLights
        }
    }

    Item {
        anchors.fill: parent
        visible: view.screen.showsControls
        z: 3

        Column {
            objectName: "phoneCubeControls"
            x: 24
            width: parent.width - 48
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 110
            spacing: 12
            opacity: view.screen.controlsOpacity
            enabled: view.screen.controlsInteractive
            AccessibleTree.hidden: !view.screen.controlsInteractive

            // Several phones offer a cube: which one shows.
            Column {
                visible: view.screen.offerNames.length >= 2
                width: parent.width
                spacing: 6

                Text {
                    text: "Cube from"
                    color: "white"
                    font.pixelSize: 13
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                // The pills wrap onto more lines rather than run off screen, each line centred.
                Item {
                    id: pills

                    readonly property real pillHeight: 32
                    readonly property real gap: 6
                    // Each pill's place: a line takes pills as long as they fit, then is centred.
                    readonly property var places: {
                        const names = view.screen.offerNames
                        const lines = []
                        let used = width
                        for (let i = 0; i < names.length; ++i) {
                            const pill = Math.min(Math.ceil(pillFont.advanceWidth(names[i])) + 24, (view.width - 48) / 2)
                            if (lines.length === 0 || used + gap + pill > width) {
                                lines.push([])
                                used = -gap
                            }
                            lines[lines.length - 1].push(pill)
                            used += gap + pill
                        }
                        const placed = []
                        for (let row = 0; row < lines.length; ++row) {
                            const line = lines[row]
                            let x = (width - line.reduce((sum, pill) => sum + pill, 0) - gap * (line.length - 1)) / 2
                            for (const pill of line) {
                                placed.push({ x: Math.round(x), y: row * (pillHeight + gap), width: pill })
                                x += pill + gap
                            }
                        }
                        return placed
                    }

                    width: parent.width
                    height: places.length > 0 ? places[places.length - 1].y + pillHeight : 0

                    FontMetrics {
                        id: pillFont
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Repeater {
                        model: view.screen.offerNames
                        Rectangle {
                            required property var modelData
                            required property int index
                            readonly property bool chosen: index === view.screen.offerIndex
                            readonly property var place: pills.places[index]
                            x: place ? place.x : 0
                            y: place ? place.y : 0
                            width: place ? place.width : 0
                            height: pills.pillHeight
                            radius: 16
                            color: chosen ? view.pink : Qt.rgba(1, 1, 1, 0.16)
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData
                            Accessible.checked: chosen
                            Accessible.onPressAction: view.screen.pickOffer(index)

                            Text {
                                anchors.centerIn: parent
                                width: parent.width - 16
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                text: parent.modelData
                                color: "white"
                                font: pillFont.font
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: view.screen.pickOffer(parent.index)
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "phoneCubeIssue"
                visible: text.length > 0
                width: parent.width
                text: view.screen.issue
                color: "white"
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Item {
        anchors.fill: parent
        z: 1

        CubeCard {
            objectName: "phoneCube"
            visible: view.screen.cubeShown
            artwork: view.screen.artwork
            aspect: view.screen.aspect
            center: view.screen.cubeCenter
            cardWidth: view.screen.cubeWidth
            angle: view.screen.cubeAngle
            opacity: view.screen.cubeOpacity
            // Not while it fades: the picture would fade as one, the artwork letting its shadow through.
            drawnOnce: view.reusesStill && view.screen.cubeOpacity === 1

            Accessible.role: Accessible.Button
            Accessible.name: "Tavrin Cube"
            Accessible.description: view.screen.cubeHint
            AccessibleTree.hidden: !view.screen.cubeAccessible
            AccessibleAction.name: view.screen.cubeHint
            AccessibleAction.more: view.screen.canReturnCube ? ["Return cube to tavrin"] : []
            AccessibleAction.onTriggered: view.screen.activateCube()
            AccessibleAction.onChosen: view.screen.returnCube()

            GestureArea {
                anchors.fill: parent
                enabled: view.screen.cubeDraggable
                handler: view.screen.senderTouches
            }
        }
        Item {
            anchors.fill: parent
            visible: view.screen.receivingHint.shown
            enabled: false
            AccessibleTree.hidden: true

            // Only where the cue draws: a picture to paint, upload and blend every frame.
            TrialTavrinCue {
                x: view.screen.receivingHint.drawnArea.x
                y: view.screen.receivingHint.drawnArea.y
                width: view.screen.receivingHint.drawnArea.width
                height: view.screen.receivingHint.drawnArea.height
                screenOrigin: Qt.point(x, y)
                hint: view.screen.receivingHint
            }
        }
        Text {
            objectName: "phoneCubeWaiting"
            visible: view.screen.waitingShown
            x: view.screen.waitingCenter.x - width / 2
            y: view.screen.waitingCenter.y - height / 2
            width: view.screen.waitingWidth
            // The text keeps to the part of the label clear of the cube.
            rightPadding: view.screen.waitingWidth - view.screen.waitingClearWidth
            opacity: view.screen.waitingOpacity
            text: "Pull me from another\niPhone"
            color: view.pink
            font.pixelSize: 16
            font.weight: Font.DemiBold
            lineHeight: 0.9
            maximumLineCount: 2
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            AccessibleTree.hidden: opacity === 0
        }
    }

    // The receiving phone's grip: it takes touches only around the incoming cube.
    GestureArea {
        objectName: "phoneCubeGrip"
        z: 2
        visible: !view.screen.sending && view.screen.gripFrame.width > 0
        x: view.screen.gripFrame.x
        y: view.screen.gripFrame.y
        width: view.screen.gripFrame.width
        height: view.screen.gripFrame.height
        handler: view.screen.incomingTouches
        AccessibleTree.hidden: true
    }

    Rectangle {
        anchors.fill: parent
        z: 4
        visible: view.screen.chooserShown
        color: Qt.rgba(0, 0, 0, 0.3)
        AccessibleTree.hidden: true

        MouseArea {
            anchors.fill: parent
            preventStealing: true
        }
    }
    CubeChooser {
        objectName: "phoneChooser"
        z: 5
        visible: view.screen.chooserShown
        anchors.centerIn: parent
        width: Math.min(280, view.width - 32)
        environment: view.environment
        title: "Choose an iPhone"
        names: view.screen.chooserNames
        cancellable: true
        opaque: true
        onChosen: index => view.screen.chooseNearby(index)
        onCancelled: view.screen.cancelChooser()
    }
}
