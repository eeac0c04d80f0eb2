import QtQuick
import tavrin.gallery

// One tile of the Photos grid, drawn from its GalleryCell: the background of its state, the picture
// filling the square, the play badge of a video, dimmed through the artwork's opacity. The grid's own
// gestures take every touch; assistive technologies activate the tile as a button.
Item {
    id: tile

    required property QtObject cell
    // The empty fill of a tile without a picture.
    property color emptyFill: Qt.rgba(0.46, 0.46, 0.5, 0.24)

    visible: !cell.contentHidden
    clip: cell.clips
    Accessible.role: Accessible.Button
    Accessible.name: cell.accessibleName
    Accessible.ignored: !cell.actionable
    Accessible.onPressAction: cell.activate()

    // GalleryCellLook::Background: 0 clear, 1 black, 2 the empty fill.
    Rectangle {
        anchors.fill: parent
        color: tile.cell.background === 1 ? "black" : tile.cell.background === 2 ? tile.emptyFill : "transparent"
    }

    Item {
        anchors.fill: parent
        opacity: tile.cell.artworkOpacity

        GalleryTileImage {
            objectName: "tileImage"
            anchors.fill: parent
            cell: tile.cell
            visible: tile.cell.imageShown
        }

        Rectangle {
            objectName: "videoBadge"
            visible: tile.cell.videoBadgeShown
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
