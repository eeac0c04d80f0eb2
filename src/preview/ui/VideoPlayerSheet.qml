import QtQuick
import QtMultimedia
import tavrin.preview
import tavrin.ui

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
    // The timeline under the video: the play and pause button, the time played, the played part of
    // its track and the time left, so that a playing video shows that it plays.
    property bool showsTimeline: false
    property real safeBottom: 0
    signal done()

    color: "black"

    MediaPlayer {
        id: media
        source: sheet.player ? sheet.player.source : ""
        videoOutput: output
        // No audio output: a machine without a sound device plays the picture all the same.
        onErrorOccurred: if (sheet.player) sheet.player.playbackFailed()
        onMediaStatusChanged: if (mediaStatus === MediaPlayer.EndOfMedia && sheet.player) sheet.player.ended()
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

    Item {
        id: timeline
        objectName: "videoTimeline"
        visible: sheet.showsTimeline && sheet.player !== null && sheet.player.source.toString() !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + sheet.safeBottom
        height: 44

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(0.12, 0.12, 0.13, 0.82)
        }
        SymbolIcon {
            id: playPause
            objectName: "videoPlayPause"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: sheet.player && sheet.player.playing ? "pause.fill" : "play.fill"
            color: "white"
            Accessible.role: Accessible.Button
            Accessible.name: sheet.player && sheet.player.playing ? "Pause" : "Play"
            Accessible.onPressAction: sheet.player.togglePlaying()
            TapHandler {
                margin: 12
                onTapped: sheet.player.togglePlaying()
            }
        }
        Text {
            id: played
            objectName: "videoPlayed"
            anchors.left: playPause.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.player ? sheet.player.timeText(media.position) : ""
            color: "white"
            font.pixelSize: 13
        }
        Text {
            id: left
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.player ? "-" + sheet.player.timeText(media.duration - media.position) : ""
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13
        }
        Rectangle {
            id: track
            anchors.left: played.right
            anchors.right: left.left
            anchors.margins: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.3)
            Rectangle {
                objectName: "videoProgress"
                width: media.duration > 0 ? parent.width * Math.min(media.position / media.duration, 1) : 0
                height: parent.height
                radius: parent.radius
                color: "white"
            }
        }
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
