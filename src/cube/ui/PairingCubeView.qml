import QtQuick
import tavrin.cube
import tavrin.surface
import tavrin.ui

// The pairing cube screen over the workspace: the dimmed backdrop, the two edges' lights, the floating
// cube with its cues, and while the desktop has the cube its departure, the chooser or the waiting text,
// and the cube coming back at the left edge.
Item {
    id: view

    required property Environment environment
    property PairingCubeScreen screen: null
    // False where what lies beneath draws the backdrop with itself.
    property bool backdropDrawn: true
    // Whether the floating cube, while it only moves, is drawn once and its picture moved (off: drawn
    // each frame; the window looks the same outside it).
    property bool reusesStill: true
    property SurfaceLights macLights: null
    property SurfaceLights phoneLights: null

    readonly property bool showsCube: screen !== null && screen.presented
    readonly property real cubeWidth: Math.min(0.51 * width, 215)
    readonly property int content: showsCube ? screen.content : -1
    readonly property color pink: Qt.rgba(1, 0.42, 0.72, 1)

    // The screen's place in the window, which its gestures and poses are measured in.
    function updateFrame() {
        if (screen) {
            const origin = view.mapToItem(null, 0, 0);
            screen.frame = Qt.rect(origin.x, origin.y, view.width, view.height);
        }
    }
    onWidthChanged: updateFrame()
    onHeightChanged: updateFrame()
    onScreenChanged: updateFrame()
    Component.onCompleted: updateFrame()

    Rectangle {
        anchors.fill: parent
        visible: view.backdropDrawn
        color: "black"
        opacity: view.showsCube ? view.screen.backdropOpacity : 0
        AccessibleTree.hidden: true
    }
    // An edge's light, where the screen is given one.
    Loader {
        anchors.fill: parent
        active: view.macLights !== null
        visible: view.showsCube
        sourceComponent: TavrinEffectsLight {
            lights: view.macLights
        }
    }
    Loader {
        anchors.fill: parent
        active: view.phoneLights !== null
        visible: view.showsCube
        sourceComponent: TavrinEffectsLight {
            lights: view.phoneLights
        }
    }
    // The screen takes every press and keeps it, so nothing under it hears it: a drag handler beneath
    // still sees the press but cannot take the drag over.
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        AccessibleTree.hidden: true
    }

    // The floating cube and its cues, falling with it when it is thrown away.
    Item {
        id: interactive
        width: view.width
        height: view.height
        y: view.showsCube ? view.screen.fallOffset : 0
        visible: view.content === PairingCubeScreen.Interactive

        Repeater {
            model: view.showsCube ? [view.screen.macHint, view.screen.phoneHint] : []
            Item {
                required property TrialHintView modelData
                x: modelData.mask.x
                y: modelData.mask.y
                width: modelData.mask.width
                height: modelData.mask.height
                clip: true
                visible: modelData.shown
                enabled: false
                AccessibleTree.hidden: true

                // Only the part of the mask the cue draws in (a picture to paint, upload and blend every
                // frame), in whole points so that its pixels lie where the screen's lie.
                TrialTavrinCue {
                    x: parent.modelData.drawnArea.x - parent.x
                    y: parent.modelData.drawnArea.y - parent.y
                    width: parent.modelData.drawnArea.width
                    height: parent.modelData.drawnArea.height
                    screenOrigin: Qt.point(parent.modelData.drawnArea.x, parent.modelData.drawnArea.y)
                    hint: parent.modelData
                }
            }
        }

        CubeCard {
            objectName: "pairingCube"
            artwork: view.showsCube ? view.screen.artwork : ""
            aspect: view.showsCube ? view.screen.aspect : 1
            visible: view.showsCube
            // Not while held, nor on the way back from the hold, when its scale and shadow change.
            drawnOnce: view.reusesStill && view.showsCube && !view.screen.held && view.screen.cardScale === 1
            center: view.showsCube ? view.screen.cardCenter : Qt.point(0, 0)
            cardWidth: view.showsCube ? view.screen.cardWidth : 0
            cardScale: view.showsCube ? view.screen.cardScale : 1
            angle: view.showsCube ? view.screen.cardAngle : 0
            shadowOpacity: view.showsCube ? view.screen.shadowOpacity : 0
            shadowRadius: view.showsCube ? view.screen.shadowRadius : 13
            enabled: view.showsCube && !view.screen.falling

            Accessible.role: Accessible.Button
            Accessible.name: "Tavrin Cube"
            AccessibleTree.hidden: !view.showsCube || view.screen.falling
            AccessibleAction.name: "Close tavrin setup"
            AccessibleAction.more: view.showsCube ? [view.screen.macAvailable ? "Connect Mac" : "",
                                                    view.screen.phoneAvailable ? "Connect iPhone" : ""] : []
            AccessibleAction.onTriggered: view.screen.closeSetup()
            AccessibleAction.onChosen: name => name === "Connect Mac" ? view.screen.connectMac()
                                                                     : view.screen.connectPhone()

            GestureArea {
                anchors.fill: parent
                handler: view.showsCube ? view.screen.touches : null
            }
        }
    }

    // The hand-over's problem under the floating cube.
    Text {
        visible: view.content === PairingCubeScreen.Interactive && text.length > 0
        text: view.showsCube ? view.screen.issue : ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: view.height / 2 + view.cubeWidth / 2 + 32 - height / 2
        width: view.width - 56
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: view.pink
        font.pixelSize: 20
        font.weight: Font.DemiBold
    }

    CubeCard {
        artwork: view.showsCube ? view.screen.artwork : ""
        aspect: view.showsCube ? view.screen.aspect : 1
        visible: view.content === PairingCubeScreen.Departure || view.content === PairingCubeScreen.EdgeCard
        center: view.showsCube ? view.screen.cardCenter : Qt.point(0, 0)
        cardWidth: view.showsCube ? view.screen.cardWidth : 0
        cardScale: view.showsCube ? view.screen.cardScale : 1
        angle: view.showsCube ? view.screen.cardAngle : 0
        shadowOpacity: view.showsCube ? view.screen.shadowOpacity : 0
        shadowRadius: view.showsCube ? view.screen.shadowRadius : 13
        enabled: false
        AccessibleTree.hidden: true
    }

    // While the desktop has the cube: the desktops to choose from, or what the phone waits for.
    Item {
        anchors.fill: parent
        visible: view.content === PairingCubeScreen.MacProgress

        Text {
            visible: view.showsCube && view.screen.targets.length === 0
            anchors.centerIn: parent
            width: view.width - 56
            text: view.showsCube ? view.screen.waitingText : ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: view.pink
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        CubeChooser {
            objectName: "macChooser"
            visible: view.showsCube && view.screen.targets.length > 0
            anchors.centerIn: parent
            width: Math.min(280, view.width - 32)
            environment: view.environment
            title: "Choose a Mac"
            names: view.showsCube ? view.screen.targets.map(target => target.name) : []
            onChosen: index => view.screen.chooseTarget(view.screen.targets[index].id)
        }
    }
}
