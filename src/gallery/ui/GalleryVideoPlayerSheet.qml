import QtQuick
import QtMultimedia

// The full-screen player of a viewer's video over black: the video playing as soon as its file came,
// a spinner until then, "Couldn’t load this video." when there is none or it cannot be played, and
// "Done" in the top trailing corner. The player (GalleryVideoPlayer) decides; this only shows it.
Rectangle {
    id: sheet

    property QtObject player: null
    property real safeTop: 0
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
