import QtQuick
import QtMultimedia
import tavrin.preview

// The player of a video over black, for the photo viewer and the Files tab's preview: the video playing
// as soon as its file came, a spinner until then, "Couldn’t load this video." when there is none or it
// cannot be played, and, unless whoever shows it has its own, "Done" in the top trailing corner. A poster
// (the video's first frame, when one is at hand) shows fitted until the video draws over it. The player
// (preview::VideoPlayer) decides; this only shows it.
Rectangle {
    id: sheet

    property QtObject player: null
    property real safeTop: 0
    property bool showsDone: true
    property var poster: null
    property size posterSize: Qt.size(0, 0)
    property real displayScale: 1
    signal done()

    color: "black"

    MediaPlayer {
        id: media
        source: sheet.player ? sheet.player.source : ""
        videoOutput: output
        // No audio output: a machine without a sound device plays the picture all the same.
        onErrorOccurred: if (sheet.player) sheet.player.playbackFailed()
    }
    Connections {
        target: sheet.player
        function onChanged() { sheet.follow() }
    }
    function follow() {
        if (player && player.playing && player.source.toString() !== "")
            media.play()
        else
            media.pause()
    }

    Loader {
        anchors.fill: parent
        active: sheet.posterSize.width > 0 && sheet.posterSize.height > 0
        visible: !(sheet.player !== null && sheet.player.failed)
        sourceComponent: FileThumbnailCard {
            objectName: "videoPoster"
            readonly property real fit: Math.min(sheet.width / sheet.posterSize.width, sheet.height / sheet.posterSize.height)
            x: (sheet.width - width) / 2
            y: (sheet.height - height) / 2
            width: sheet.posterSize.width * fit
            height: sheet.posterSize.height * fit
            image: sheet.poster
            displayScale: sheet.displayScale
        }
    }

    VideoOutput {
        id: output
        anchors.fill: parent
        visible: sheet.player !== null && sheet.player.source.toString() !== ""
    }

    Text {
        anchors.centerIn: parent
        visible: sheet.player !== null && sheet.player.failed
        text: sheet.player ? sheet.player.failureText : ""
        color: "white"
        font.pixelSize: 17
    }

    LoadingSpinner {
        anchors.centerIn: parent
        visible: sheet.player !== null && !sheet.player.failed && sheet.player.source.toString() === ""
    }

    Text {
        objectName: "videoDone"
        visible: sheet.showsDone
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: sheet.safeTop + 8
        anchors.rightMargin: 16
        text: "Done"
        color: "#0a84ff"
        font.pixelSize: 17
        font.weight: Font.DemiBold
        MouseArea {
            anchors.fill: parent
            anchors.margins: -12
            onClicked: sheet.done()
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Done"
        Accessible.onPressAction: sheet.done()
    }

    Component.onCompleted: if (player) player.appear()
    Component.onDestruction: if (player) player.disappear()
}
