import QtQuick
import tavrin.gallery
import tavrin.surface
import tavrin.touches
import tavrin.ui

// One tile of the Photos grid, drawn from its GalleryCell: the background of its state, the picture
// filling the square, the play badge of a video, dimmed through the artwork's opacity; while the edge
// light reaches the tile, picture and badge are drawn through its ripple within the tile's square,
// which shows clear where the glass moves them off an edge; a photo picked for the next lifted stack
// carries the picked mark. The grid's own
// gestures take every touch; assistive technologies activate the tile as a button or send its photo
// to the desktop with its "Send to Mac" action.
Item {
    id: tile

    required property QtObject cell
    // The surface's ripple the grid follows (GalleryView.ripple); none while the tab hides.
    property TavrinRippleState ripple: null
    // The empty fill of a tile without a picture.
    property color emptyFill: Qt.rgba(0.46, 0.46, 0.5, 0.24)

    visible: !cell.contentHidden
    clip: cell.clips
    Accessible.role: Accessible.Button
    Accessible.name: cell.accessibleName
    Accessible.ignored: !cell.actionable
    Accessible.onPressAction: cell.activate()
    AccessibleAction.keepsPress: true
    AccessibleAction.name: cell.actionable ? "Send to Mac" : ""
    AccessibleAction.onTriggered: cell.sendToMac()

    // GalleryCellLook::Background: 0 clear, 1 black, 2 the empty fill.
    Rectangle {
        anchors.fill: parent
        color: tile.cell.background === 1 ? "black" : tile.cell.background === 2 ? tile.emptyFill : "transparent"
    }

    // The artwork, dimmed while its photo is lifted: the grid says whether a change is eased over
    // 0.18 s from where it is, or set at once.
    Item {
        id: artwork

        readonly property real dimming: tile.cell.artworkOpacity

        function follow() {
            fade.stop()
            if (tile.cell.artworkOpacityAnimates) {
                fade.from = opacity
                fade.to = dimming
                fade.start()
            } else {
                opacity = dimming
            }
        }

        anchors.fill: parent
        onDimmingChanged: follow()
        Component.onCompleted: opacity = dimming

        NumberAnimation {
            id: fade
            target: artwork
            property: "opacity"
            duration: 180
        }

        TavrinRefracted {
            objectName: "tileRefraction"
            anchors.fill: parent
            ripple: tile.ripple
            refractable: tile.cell.refractionShown
            hasTransparentMargin: true

            Rectangle {
                anchors.fill: parent
                visible: tile.cell.refractionShown && !tile.cell.hasImage
                color: tile.emptyFill
            }
            GalleryTileImage {
                objectName: "tileImage"
                anchors.fill: parent
                cell: tile.cell
                visible: tile.cell.imageShown || tile.cell.refractionShown
            }

            Rectangle {
                objectName: "videoBadge"
                visible: tile.cell.videoBadgeShown || (tile.cell.refractionShown && tile.cell.video)
                x: parent.width - 25
                y: parent.height - 25
                width: 20
                height: 20
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.55)

                Image {
                    anchors.centerIn: parent
                    // Loaded only for a tile that shows the badge.
                    source: parent.visible ? "image://symbol/play.fill?color=white" : ""
                    sourceSize: Qt.size(11, 11)
                }
            }
        }
    }

    PickedMark {
        anchors.fill: parent
        visible: tile.cell.pickedMarkShown
    }
}
