import QtQuick
import tavrin.ui
import tavrin.viewer

// The full-screen photo viewer over the Photos grid: the black backdrop, the pages side by side 10 points
// apart, and while the viewer rests the play button of a video and the numbered selection button. The
// item covers the window; the pager (ViewerPager) takes every touch on it, except the new ones while a
// photo lifted out of it lets the grid show through. Escape closes it (its alert or a video's sheet
// first), as the screen reader's "Close" does.
Item {
    id: viewer

    // ViewerPresentation and ViewerPager; none until the application made them.
    property QtObject presentation: null
    property QtObject pager: null
    property real safeTop: 0
    property real safeTrailing: 0
    property real displayScale: 3

    visible: presentation !== null && presentation.open
    // Out of what assistive technologies read while the photo zooms open and while the grid shows
    // through it.
    AccessibleTree.hidden: presentation !== null && (presentation.opening || presentation.passesTouchesToGrid)

    function placePager() {
        if (pager)
            pager.place(mapToItem(null, 0, 0, width, height), displayScale)
    }
    onWidthChanged: placePager()
    onHeightChanged: placePager()
    onPagerChanged: placePager()
    onVisibleChanged: {
        placePager()
        if (visible)
            forceActiveFocus()
    }
    // What the viewer shows over itself goes first: its alert, a video's sheet.
    Keys.onEscapePressed: {
        if (presentation.reachedSelectionLimit)
            presentation.dismissSelectionLimit()
        else if (presentation.showsVideoPlayer)
            presentation.closeVideo()
        else
            pager.dismiss()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: viewer.presentation ? viewer.presentation.backdropOpacity : 0
    }

    Item {
        id: pages
        width: viewer.width
        height: viewer.height
        x: viewer.pager ? viewer.pager.scroll : 0
        opacity: viewer.presentation && viewer.presentation.dismissing ? 0 : 1

        Repeater {
            model: viewer.pager ? [viewer.pager.previousPage, viewer.pager.currentPage, viewer.pager.nextPage] : []
            delegate: ViewerPage {
                required property var modelData
                required property int index
                model: modelData
                x: (index - 1) * (viewer.width + 10)
                width: viewer.width
                height: viewer.height
                motionOffset: viewer.pager ? viewer.pager.motionOffset : Qt.size(0, 0)
                motionScale: viewer.pager ? viewer.pager.motionScale : 1
                motionRotation: viewer.pager ? viewer.pager.motionRotation : 0
                hidesPhoto: viewer.pager ? viewer.pager.hidesPhotos : false
            }
        }
    }

    GestureArea {
        anchors.fill: parent
        enabled: viewer.visible
        handler: viewer.pager
        passesNewPresses: viewer.presentation !== null && viewer.presentation.passesTouchesToGrid
        Accessible.role: Accessible.Graphic
        Accessible.name: viewer.pager && viewer.pager.currentPage ? viewer.pager.currentPage.title : ""
        AccessibleAction.name: "Send to Mac"
        AccessibleAction.more: ["Close"]
        AccessibleAction.onTriggered: viewer.pager.sendCurrent()
        AccessibleAction.onChosen: viewer.pager.dismiss()
    }

    // The play button of a video, in the middle.
    Rectangle {
        objectName: "playVideo"
        anchors.centerIn: parent
        width: 56
        height: 56
        radius: 28
        color: Qt.rgba(0, 0, 0, 0.55)
        visible: viewer.presentation !== null && viewer.presentation.showsChrome && viewer.presentation.displaysVideo
        SymbolIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 2
            width: 25
            height: 25
            name: "play.fill"
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: viewer.presentation.playVideo()
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Play video"
        Accessible.onPressAction: viewer.presentation.playVideo()
    }

    PhotoSelectionButton {
        objectName: "selectPhoto"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Math.max(viewer.safeTop + 8, 12)
        anchors.rightMargin: Math.max(viewer.safeTrailing, 16)
        readonly property bool shown: viewer.presentation !== null && viewer.presentation.showsChrome
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        number: viewer.presentation ? viewer.presentation.selectionNumber : 0
        onToggled: viewer.pager.activateCurrent()
    }
}
