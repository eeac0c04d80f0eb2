import QtQuick
import QtQuick.Controls
import tavrin.preview
import tavrin.ui

// The in-app preview of a file over the whole window: its name and "Done" in a bar at the top, then
// the image fitted, the PDF's pages one under the other, the text, scrolling where it is taller than
// the window, or the video playing in the shared player. A spinner while it is read. Escape closes it as "Done" does. The preview
// (FilePreview) decides what is shown; this only draws it.
Rectangle {
    id: sheet

    required property Environment environment
    required property QtObject preview
    property real safeTop: 0
    property real safeBottom: 0

    readonly property bool dark: environment.dark
    readonly property real barHeight: 44
    readonly property color ink: dark ? "white" : "black"

    color: dark ? "black" : "#f2f2f7"
    focus: true
    Keys.onEscapePressed: preview.close()

    // Touches on the sheet never reach the grid under it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // An image fitted into the space under the bar.
        FileThumbnailCard {
            objectName: "previewImage"
            visible: sheet.preview.kind === "image" && !sheet.preview.loading
            readonly property size fitted: {
                const w = sheet.preview.pictureSize.width, h = sheet.preview.pictureSize.height
                if (!(w > 0 && h > 0))
                    return Qt.size(0, 0)
                const scale = Math.max(0, Math.min((content.width - 32) / w, (content.height - 32) / h))
                return Qt.size(w * scale, h * scale)
            }
            anchors.centerIn: parent
            width: fitted.width
            height: fitted.height
            image: sheet.preview.picture
            displayScale: sheet.environment.displayScale
        }

        // A PDF's pages, each as wide as the window less its margins, drawn as they come into view.
        ListView {
            id: pages
            objectName: "previewPages"
            anchors.fill: parent
            visible: sheet.preview.kind === "pdf" && !sheet.preview.loading
            clip: true
            spacing: 16
            topMargin: 16
            bottomMargin: 16
            model: visible ? sheet.preview.pageCount : 0
            readonly property real firstAspect: sheet.preview.pictureSize.height > 0
                                                ? sheet.preview.pictureSize.width / sheet.preview.pictureSize.height : 0.77
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: pageSlot
                required property int index
                readonly property var drawn: { sheet.preview.pagesRevision; return sheet.preview.page(index) }
                readonly property size drawnSize: { sheet.preview.pagesRevision; return sheet.preview.pageSize(index) }
                readonly property bool isDrawn: { sheet.preview.pagesRevision; return sheet.preview.isPageDrawn(index) }
                readonly property real aspect: drawnSize.width > 0 && drawnSize.height > 0 ? drawnSize.width / drawnSize.height : pages.firstAspect
                width: pages.width
                height: (pages.width - 32) / aspect
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    height: parent.height
                    color: "white"
                    visible: !pageSlot.isDrawn
                }
                FileThumbnailCard {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    height: parent.height
                    visible: pageSlot.isDrawn
                    image: pageSlot.drawn
                    displayScale: sheet.environment.displayScale
                }
            }
        }

        // A text as it is, wrapped to the window.
        Flickable {
            objectName: "previewText"
            anchors.fill: parent
            visible: sheet.preview.kind === "text" && !sheet.preview.loading
            clip: true
            contentWidth: width
            contentHeight: textBody.height + 32
            ScrollBar.vertical: ScrollBar {}
            TextEdit {
                id: textBody
                x: 16
                y: 16
                width: parent.width - 32
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: sheet.preview.kind === "text" ? sheet.preview.text : ""
                font.pixelSize: 15
                color: sheet.ink
                selectionColor: "#0a84ff"
            }
        }

        // A video in the shared player, its first frame shown until it plays.
        Loader {
            objectName: "previewVideo"
            anchors.fill: parent
            active: sheet.preview.kind === "video" && !sheet.preview.loading && sheet.preview.videoPlayer !== null
            sourceComponent: VideoPlayerSheet {
                player: sheet.preview.videoPlayer
                showsDone: false
                showsTimeline: true
                safeBottom: sheet.safeBottom
                poster: sheet.preview.picture
                posterSize: sheet.preview.pictureSize
                displayScale: sheet.environment.displayScale
            }
        }

        BusyIndicator {
            anchors.centerIn: parent
            visible: sheet.preview.loading
            running: OnScreen.shown
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: sheet.safeTop + sheet.barHeight
        color: sheet.dark ? "#1c1c1e" : "#f9f9f9"

        Text {
            objectName: "previewName"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            height: sheet.barHeight
            width: parent.width - 2 * 84
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            text: sheet.preview.title
            color: sheet.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "previewDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            height: sheet.barHeight
            verticalAlignment: Text.AlignVCenter
            text: "Done"
            color: "#0a84ff"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            MouseArea {
                anchors.fill: parent
                anchors.margins: -12
                onClicked: sheet.preview.close()
            }
            Accessible.role: Accessible.Button
            Accessible.name: "Done"
            Accessible.onPressAction: sheet.preview.close()
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1 / sheet.environment.displayScale
            color: sheet.dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.2)
        }
    }
}
