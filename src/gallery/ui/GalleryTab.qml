import QtQuick
import tavrin.collection
import tavrin.gallery
import tavrin.cards
import tavrin.lift
import tavrin.preview
import tavrin.surface
import tavrin.ui
import tavrin.viewer

// The Photos tab, always dark: the library as a bottom-aligned grid on our collection view, the scrub
// handle along its right edge while the user scrubs, the loading indicator or the empty library's note
// while there is nothing to show, the burn prompt while a photo is held over the bottom target, and
// the camera row in the footer, which slides away while the bottom target takes its place, with the
// recovery plume and toast above it after a burn.
Item {
    id: tab

    required property Environment environment
    // The tab's model (GalleryView); none until the application made it.
    property QtObject gallery: null
    // The lifted photos' layer (LiftLayer); none until the application made it.
    property QtObject photoLift: null
    // The photo viewer (ViewerPresentation) and its pages (ViewerPager); none until made.
    property QtObject photoViewer: null
    property QtObject viewerPager: null
    // The transfer cards over the tab (PhotosTabCards: its mac and phone overlays); none until made.
    property QtObject photoCards: null
    property real contentTop: 0
    // The window's top safe area, which the viewer's selection button keeps below.
    property real safeTop: 0
    property real contentBottom: 0
    property bool active: false
    // The desktop edge's surface (SurfaceView): its ripple, which the tiles near the lit edge refract
    // by while the tab is active, and its bottom target, which draws the burn prompt.
    property QtObject surface: null
    property TavrinRippleState ripple: surface ? surface.ripple : null

    // "Take Photo".
    signal requestCamera()

    // The grid's model learns where the tab is: its insets, its rectangle in the window and the scale.
    function placeGallery() {
        if (gallery)
            gallery.place(contentTop, contentBottom, mapToItem(null, 0, 0, width, height), environment.displayScale)
    }
    onWidthChanged: placeGallery()
    onHeightChanged: placeGallery()
    onContentTopChanged: placeGallery()
    onContentBottomChanged: placeGallery()
    onGalleryChanged: placeGallery()
    Component.onCompleted: placeGallery()

    Binding {
        target: tab.gallery
        when: tab.gallery !== null
        property: "ripple"
        value: tab.active ? tab.ripple : null
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    CollectionViewItem {
        id: grid
        objectName: "galleryGrid"
        anchors.fill: parent
        view: tab.gallery ? tab.gallery.gridView : null
        enabled: tab.gallery !== null && tab.gallery.showsCells
        AccessibleTree.hidden: !enabled || (tab.gallery !== null && !tab.gallery.gridAccessible)
        displayScale: tab.environment.displayScale
        indicatorColor: Qt.rgba(1, 1, 1, 0.45)
        delegate: GalleryTile {
            ripple: tab.gallery ? tab.gallery.ripple : null
        }
    }

    // The scrub handle: the label colour at 0.78 over the grid's right edge.
    Rectangle {
        objectName: "scrollHandle"
        visible: tab.gallery !== null && tab.gallery.handleShown
        x: visible ? tab.gallery.handleFrame.x : 0
        y: visible ? tab.gallery.handleFrame.y : 0
        width: 8
        height: visible ? tab.gallery.handleFrame.height : 0
        radius: 4
        color: Qt.rgba(1, 1, 1, 0.78)
        Accessible.ignored: true
    }

    LoadingSpinner {
        objectName: "loadingPhotos"
        anchors.centerIn: parent
        visible: tab.gallery !== null && tab.gallery.overlay === 1
        label: tab.gallery ? tab.gallery.loadingLabel : ""
    }

    Text {
        objectName: "emptyLibrary"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -tab.contentBottom / 2
        visible: tab.gallery !== null && tab.gallery.overlay === 2
        text: tab.gallery ? tab.gallery.emptyText : ""
        color: Qt.rgba(0.92, 0.92, 0.96, 0.6)
        font.pixelSize: 17
    }

    // The photo viewer over the grid, covering the window from the tab's place in it as the lift does.
    PhotoViewer {
        objectName: "photoViewer"
        readonly property point windowOrigin: tab.mapToItem(null, 0, 0)
        x: -windowOrigin.x
        y: -windowOrigin.y
        width: tab.Window.width
        height: tab.Window.height
        z: 5
        presentation: tab.photoViewer
        pager: tab.viewerPager
        safeTop: tab.safeTop
        displayScale: tab.environment.displayScale
    }

    // The video sheet of the viewer, over everything of the tab.
    Loader {
        readonly property point windowOrigin: tab.mapToItem(null, 0, 0)
        x: -windowOrigin.x
        y: -windowOrigin.y
        width: tab.Window.width
        height: tab.Window.height
        z: 20
        active: tab.photoViewer !== null && tab.photoViewer.showsVideoPlayer
        sourceComponent: VideoPlayerSheet {
            player: tab.photoViewer.videoPlayer
            safeTop: tab.safeTop
            onDone: tab.photoViewer.closeVideo()
        }
    }

    // The transfer cards of the desktop's edge and of the other phone's, over the grid and below the
    // lifted photos.
    TransferCards {
        objectName: "macCards"
        anchors.fill: parent
        z: 6
        cards: tab.photoCards ? tab.photoCards.mac : null
    }
    TransferCards {
        objectName: "phoneCards"
        anchors.fill: parent
        z: 6
        cards: tab.photoCards ? tab.photoCards.phone : null
    }

    // The pairing cube's photo flying back into its tile, when the phone it was offered to did not take
    // it; under the lifted photos.
    PairingCubeTileReturnView {
        objectName: "cubeTileReturn"
        readonly property point windowOrigin: tab.mapToItem(null, 0, 0)
        x: -windowOrigin.x
        y: -windowOrigin.y
        width: tab.Window.width
        height: tab.Window.height
        z: 9
        drawing: tab.photoLift ? tab.photoLift.cubeReturn : null
    }

    // The lifted photos over everything else of the tab. The lift places them in window coordinates, so
    // the layer covers the window from the tab's place in it.
    LiftedPhotos {
        objectName: "liftedPhotos"
        readonly property point windowOrigin: tab.mapToItem(null, 0, 0)
        x: -windowOrigin.x
        y: -windowOrigin.y
        width: tab.Window.width
        height: tab.Window.height
        z: 10
        cards: tab.photoLift
        shown: tab.photoLift !== null && tab.photoLift.shown
        shadowOpacity: tab.photoLift !== null ? tab.photoLift.shadowOpacity : 0
        artworkTime: tab.photoLift !== null ? tab.photoLift.artworkTime : 0
    }

    // Where the bottom target's light draws its prompt while a photo is held over it.
    TavrinBottomPrompt {
        view: tab.surface
        environment: tab.environment
        title: tab.gallery ? tab.gallery.burnPrompt : ""
        held: tab.gallery ? tab.gallery.burnHeld : false
        anchors.horizontalCenter: parent.horizontalCenter
        y: tab.height - tab.contentBottom - 280.6
        width: 240
        height: 44
    }

    // The camera row along the footer, its bottom at the content's bottom inset, with the spinner of a
    // refresh at its leading side; it slides away while the bottom target takes the footer's place.
    TavrinBurnFooter {
        objectName: "cameraRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tab.contentBottom
        height: camera.height
        hidden: tab.surface !== null && tab.surface.lights.bottomUsesFooter
        reduceMotion: tab.environment.reduceMotion

        Item {
            width: parent.width
            height: camera.height
            enabled: tab.gallery === null || tab.gallery.cameraTouchable
            AccessibleTree.hidden: tab.gallery !== null && !tab.gallery.cameraAccessible

            TavrinCameraButton {
                id: camera
                objectName: "cameraButton"
                anchors.horizontalCenter: parent.horizontalCenter
                environment: tab.environment
                enabled: tab.gallery === null || tab.gallery.cameraEnabled
                // A button that waits looks it.
                opacity: enabled ? 1 : 0.45
                onTriggered: tab.requestCamera()
            }
            LoadingSpinner {
                objectName: "refreshingPhotos"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                enabled: false
                visible: tab.gallery !== null && tab.gallery.refreshing
                label: tab.gallery ? tab.gallery.refreshingLabel : ""
            }
        }
    }

    // After a burn: the recovery plume rising above the footer, and the toast saying where the photos
    // went. Neither takes touches.
    Loader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: item ? item.height : 0
        active: tab.gallery !== null
        sourceComponent: TavrinRecoveryPlume {
            plume: tab.gallery.recovery.plume
        }
    }
    TavrinFooterToast {
        objectName: "recoveryToast"
        environment: tab.environment
        message: tab.gallery && tab.gallery.recovery.toastShown ? tab.gallery.recovery.message : ""
        bottomInset: tab.gallery ? tab.gallery.recovery.bottomInset : 0
        enabled: false
    }
}
