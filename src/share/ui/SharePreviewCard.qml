import QtQuick
import tavrin.preview
import tavrin.share
import tavrin.ui

// The card of the first shared item: its photo, page or document, the text's symbol and first lines,
// or the link's symbol, over the item's name and how many items go.
Column {
    id: card

    required property ShareSheet model
    required property size stageSize
    readonly property Environment environment: model.environment
    readonly property bool pictured: model.fileKind === ShareSheet.Image || model.fileKind === ShareSheet.Document
    readonly property size media: model.mediaSize(stageSize)
    readonly property real cornerRadius: model.cornerRadius(media)
    readonly property bool photo: model.fileKind === ShareSheet.Image && model.hasThumbnail

    Palette {
        id: colors
        dark: card.model.environment.dark
    }

    width: model.cardWidth(stageSize)
    spacing: 12

    Accessible.role: Accessible.StaticText
    Accessible.name: model.countText !== "" ? model.fileTitle + ", " + model.countText : model.fileTitle

    Item {
        visible: card.pictured
        anchors.horizontalCenter: parent.horizontalCenter
        width: card.media.width
        height: card.media.height

        // The picture and its shadow, made into one texture once: as the card floats, one quad moves
        // instead of two, and the picture is not blended again over its own shadow in every frame.
        Item {
            anchors.centerIn: parent
            width: parent.width + 2 * shadow.blur
            height: parent.height + 2 * shadow.blur
            layer.enabled: true
            // The card turns as it floats: sampled smoothly, not from the nearest pixel.
            layer.smooth: true

            LiftShadow {
                id: shadow
                anchors.fill: parent
                cornerRadius: card.photo ? card.cornerRadius : 4
                strength: card.model.hasThumbnail ? 1 : 0
                visible: card.model.hasThumbnail
            }
            PhotoCard {
                x: shadow.blur
                y: shadow.blur
                width: card.media.width
                height: card.media.height
                visible: card.photo
                image: card.model.thumbnail
                cornerRadius: card.cornerRadius
                cropped: false
                quickCorners: false
                clearBackground: false
                held: false
                boostsSDR: true
            }
            FileThumbnailCard {
                x: shadow.blur
                y: shadow.blur
                width: card.media.width
                height: card.media.height
                visible: !card.photo
                image: card.model.thumbnail
                symbol: card.model.fileKind === ShareSheet.Image ? "photo" : "doc"
                displayScale: card.environment.displayScale
                held: false
            }
        }
    }

    Column {
        visible: card.model.fileKind === ShareSheet.Text
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        spacing: 10

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 38
            height: 38
            name: "text.alignleft"
            color: colors.label
        }
        Text {
            width: parent.width
            text: card.model.excerpt
            color: colors.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font.pixelSize: card.environment.scaled(15)
            font.weight: Font.Medium
        }
    }

    SymbolIcon {
        visible: card.model.fileKind === ShareSheet.Link
        anchors.horizontalCenter: parent.horizontalCenter
        width: 38
        height: 38
        name: "link"
        color: colors.label
    }

    Column {
        width: parent.width
        spacing: 3

        Text {
            width: parent.width
            text: card.model.fileTitle
            color: colors.label
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: card.environment.scaled(13)
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.model.countText
            color: colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: card.environment.scaled(12)
        }
    }
}
