import QtQuick
import tavrin.filestab
import tavrin.preview
import tavrin.surface
import tavrin.touches

// One cell of the Files grid, drawn from its FileCell: the thumbnail fitted into the square slot at the
// top with a soft shadow (the blank page while a picture is late), and the centred caption under it.
// While the edge light reaches the cell, all of it is drawn through the light's ripple, which may carry
// the picture and caption out of the cell into the gaps around it. A file picked for the next lifted
// stack carries the picked mark. The grid's own gestures take every touch; assistive technologies
// activate the cell as a button.
Item {
    id: tile

    required property QtObject cell
    property bool dark: false
    // The edge's ripple and whether the tab follows it.
    property TavrinRippleState ripple: null
    property bool rippleActive: false

    Accessible.role: Accessible.Button
    Accessible.name: cell.name
    Accessible.onPressAction: cell.activate()

    TavrinRefracted {
        id: content
        objectName: "cellRefraction"
        anchors.fill: parent
        ripple: tile.ripple
        active: tile.rippleActive
        // Under the bottom light the cell's transparent parts stay clear.
        hasTransparentMargin: content.bottomRipple
        // A picture that fills its slot is lifted whole over the gap above the cell.
        drawsBeyondBounds: true

        Item {
            id: slot
            anchors.horizontalCenter: parent.horizontalCenter
            width: tile.cell.side
            height: tile.cell.side
            opacity: tile.cell.thumbnailOpacity

            // The shadow: a soft rim under the picture, none for type icons.
            Rectangle {
                visible: !tile.cell.systemIcon && (tile.cell.hasImage || tile.cell.placeholderShown)
                anchors.centerIn: picture
                anchors.verticalCenterOffset: tile.dark ? 0 : 1
                width: picture.width + 3
                height: picture.height + 3
                radius: 5
                color: tile.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, tile.cell.hasImage ? 0.15 : 0.24)
                opacity: 0.5
            }
            FileThumbnailCard {
                id: picture
                objectName: "fileThumbnail"
                anchors.centerIn: parent
                width: tile.cell.iconSize.width
                height: tile.cell.iconSize.height
                visible: tile.cell.hasImage
                image: tile.cell.image
                symbol: tile.cell.symbol
            }
            BlankFilePage {
                objectName: "blankPage"
                anchors.centerIn: parent
                width: tile.cell.iconSize.width
                height: tile.cell.iconSize.height
                visible: !tile.cell.hasImage && tile.cell.placeholderShown
            }
            PickedMark {
                anchors.fill: parent
                visible: tile.cell.picked
                // Over the picture, else over the whole slot.
                frame: tile.cell.iconSize.width > 0
                       ? Qt.rect((slot.width - tile.cell.iconSize.width) / 2, (slot.height - tile.cell.iconSize.height) / 2,
                                 tile.cell.iconSize.width, tile.cell.iconSize.height)
                       : Qt.rect(0, 0, slot.width, slot.height)
                veiled: tile.cell.hasImage && !tile.cell.systemIcon
            }
        }

        Column {
            anchors.top: slot.bottom
            anchors.topMargin: 7
            width: parent.width
            spacing: 2

            // Two lines at most, a long name cut in its middle so that its end and extension stay.
            Text {
                id: caption
                objectName: "fileName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: FileNames.caption(tile.cell.name, caption.font, caption.width, 2)
                font.pixelSize: 15
                maximumLineCount: 2
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: tile.dark ? "white" : "black"
            }
            Text {
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                text: tile.cell.dateLine
                font.pixelSize: 13
                elide: Text.ElideRight
                color: tile.dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6)
            }
            Text {
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                text: tile.cell.detailLine
                font.pixelSize: 13
                elide: Text.ElideRight
                color: tile.dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6)
            }
        }
    }
}
