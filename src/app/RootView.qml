import QtQuick
import tavrin.app
import tavrin.clipboardtab
import tavrin.demo
import tavrin.surface
import tavrin.ui

// The window's content: the workspace once the photo library may be read, else the photo access
// screen (nothing while the library is still opening), and the alert of the notification setup.
Item {
    id: view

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
    property QtObject flyingCube: null
    property QtObject photoLiftController: null
    property QtObject deletionPrompt: null
    property bool badgeMenuOpen: false

    // The Photos tab and the photo access screen are always dark.
    readonly property bool dark: tabs.dark || environment.dark
    readonly property color background: colors.groupedBackground
    // The demonstration covers the window: nothing beneath it is on screen.
    readonly property bool demoShown: pixelTransferDemo !== null && pixelTransferDemo.presented

    // The window's alerts, the workspace's and the notification setup's, which take turns.
    AlertQueue {
        id: alerts
    }

    Palette {
        id: colors
        dark: view.dark
    }
    Rectangle {
        anchors.fill: parent
        // The workspace's layer holds this colour and covers it.
        visible: !(workspace.item && workspace.item.backgroundCovered)
        color: view.background
    }

    Loader {
        anchors.fill: parent
        active: view.photoAccess.known && !view.photoAccess.usable
        AccessibleTree.hidden: setupAlert.drawn
        OnScreen.covered: view.demoShown
        sourceComponent: PhotoAccessScreen {
            environment: view.darkEnvironment
            photoAccess: view.photoAccess
            demo: view.pixelTransferDemo
        }
    }
    Loader {
        id: workspace
        anchors.fill: parent
        active: view.photoAccess.usable
        AccessibleTree.hidden: setupAlert.drawn
        OnScreen.covered: view.demoShown
        sourceComponent: Workspace {
            background: view.background
            environment: view.environment
            darkEnvironment: view.darkEnvironment
            tabs: view.tabs
            badge: view.badge
            footer: view.footer
            macSurface: view.macSurface
            phoneSurface: view.phoneSurface
            camera: view.camera
            captures: view.captures
            gallery: view.gallery
            clipboard: view.clipboard
            photoLift: view.photoLift
            photoViewer: view.photoViewer
            viewerPager: view.viewerPager
            photoCards: view.photoCards
            filesScreen: view.filesScreen
            pairingCube: view.pairingCube
            phoneCube: view.phoneCube
            flyingCube: view.flyingCube
            photoLiftController: view.photoLiftController
            deletionPrompt: view.deletionPrompt
            badgeMenuOpen: view.badgeMenuOpen
            alerts: alerts
        }
    }

    AlertBox {
        id: setupAlert
        anchors.fill: parent
        environment: view.environment
        queue: alerts
        shown: view.footer.setupMessage !== ""
        title: "iPhone Notifications"
        message: view.footer.setupMessage
        buttonTitle: "Done"
        onDismissed: view.footer.dismissSetupMessage()
    }

    Loader {
        // The demonstration covers everything while it is presented.
        anchors.fill: parent
        active: view.demoShown
        sourceComponent: PixelTransferDemo {
            screen: view.pixelTransferDemo
            environment: view.darkEnvironment
        }
    }
}
