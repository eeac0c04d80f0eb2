import QtQuick

// A pairing cube on its way in from a peer, drawn where one sample of its flight puts it: its centre,
// width and tilt in degrees (PairingCubeFlight gives them). It lies over the whole workspace and takes
// no touches.
Item {
    id: flying

    required property point center
    required property real cubeWidth
    required property real angle
    // Width over height of the artwork.
    readonly property real aspect: 1.1487179487179486

    Image {
        source: "qrc:/tavrin/app/Tavrin Cube.png"
        width: flying.cubeWidth
        height: flying.cubeWidth / flying.aspect
        x: flying.center.x - width / 2
        y: flying.center.y - height / 2
        rotation: flying.angle
        smooth: true
        mipmap: true
    }
}
