import QtQuick
import QtQuick.Window
import tavrin.app
import tavrin.clipboardtab
import tavrin.surface
import tavrin.ui

// The application's window, phone-sized, around the root screen.
Window {
    id: window

    required property DeviceProfile device
    required property Environment environment
    required property Environment darkEnvironment
    required property PhotoAccessModel photoAccess
    required property TabsView tabs
    required property BadgeView badge
    required property FooterView footer
    required property SurfaceView macSurface
    required property SurfaceView phoneSurface
    required property CameraCover camera
    required property CaptureIntake captures
    // The Photos tab's model (GalleryView); none where no library is shown.
    property QtObject gallery: null
    property ClipboardTabView clipboard: null
    // The Photos tab's lifted layer (LiftLayer); none where no library is shown.
    property QtObject photoLift: null
    // The photo viewer (ViewerPresentation) and its pages (ViewerPager); none until made.
    property QtObject photoViewer: null
    property QtObject viewerPager: null
    property QtObject photoCards: null
    // The Files tab's model (FilesScreen); none without the file library.
    property QtObject filesScreen: null
    // The pairing cube screen (PairingCubeScreen); none where it is not drawn.
    property QtObject pairingCube: null
    // The pixel-transfer demonstration (PixelTransferDemoScreen); none where it is not drawn.
    property QtObject pixelTransferDemo: null
    // The cube passed between two phones (PhonePeerCubeScreen); none where it is not drawn.
    property QtObject phoneCube: null
    // A cube on its way in from a peer (PairingCubeFlightDrawing); none where it is not drawn.
    property QtObject flyingCube: null
    property QtObject photoLiftController: null
    property QtObject deletionPrompt: null
    property bool badgeMenuOpen: false

    width: device.windowWidth
    height: device.windowHeight
    title: "Tavrin Vask"
    visible: true
    // The window is made before its content, so the first reading finds no root view yet.
    color: rootView ? rootView.background : "#f2f2f7"

    RootView {
        id: rootView
        anchors.fill: parent
        environment: window.environment
        darkEnvironment: window.darkEnvironment
        photoAccess: window.photoAccess
        tabs: window.tabs
        badge: window.badge
        footer: window.footer
        macSurface: window.macSurface
        phoneSurface: window.phoneSurface
        camera: window.camera
        captures: window.captures
        gallery: window.gallery
        clipboard: window.clipboard
        photoLift: window.photoLift
        photoViewer: window.photoViewer
        viewerPager: window.viewerPager
        photoCards: window.photoCards
        filesScreen: window.filesScreen
        pairingCube: window.pairingCube
        pixelTransferDemo: window.pixelTransferDemo
        phoneCube: window.phoneCube
        flyingCube: window.flyingCube
        photoLiftController: window.photoLiftController
        deletionPrompt: window.deletionPrompt
        badgeMenuOpen: window.badgeMenuOpen
    }
}
