import QtQuick
import tavrin.app
import tavrin.clipboardtab
import tavrin.cube
import tavrin.filestab
import tavrin.gallery
import tavrin.services
import tavrin.surface
import tavrin.ui

// The workspace: the other phone's surface on the right edge around the desktop's on the left, the
// three tabs inside them under the header and above the tab bar, the chip, notice and toast above the
// tab bar, the connection badge in the header's slot, the pairing cube over them, and the camera's
// cover over everything.
Item {
    id: workspace
    objectName: "workspace"

    // The window's colour beneath everything.
    required property color background
    required property Environment environment
    required property Environment darkEnvironment
    required property TabsView tabs
    required property BadgeView badge
    required property FooterView footer
    // The other phone's surface (right edge) and the desktop's (left edge).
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
    // The Photos tab's transfer cards (PhotosTabCards); none where no library is shown.
    property QtObject photoCards: null
    // The Files tab's model (FilesScreen); none without the file library.
    property QtObject filesScreen: null
    // The pairing cube screen; none where it is not drawn.
    property PairingCubeScreen pairingCube: null
    // The cube passed between two phones; none where it is not drawn.
    property PhonePeerCubeScreen phoneCube: null
    // A cube on its way in from a peer (PairingCubeFlightDrawing); none where it is not drawn.
    property QtObject flyingCube: null
    // The lift's controller (its "Couldn’t Delete" text) and the photo library's deletion prompt.
    property QtObject photoLiftController: null
    property QtObject deletionPrompt: null
    property bool badgeMenuOpen: false
    // The window's alerts, which take turns.
    property AlertQueue alerts: AlertQueue {}

    readonly property bool photosSelected: tabs.selection === 0
    // The Photos tab is always dark; the others follow the window.
    readonly property Environment tabEnvironment: photosSelected ? darkEnvironment : environment
    readonly property bool floatingBar: tabs.floatingTabBar
    // An alert or the camera's cover is up: what lies beneath is hidden from assistive technologies.
    readonly property bool covered: alerts.first !== null || camera.presented || filePreview.active
    // A screen over the whole window (the camera, a file's preview): nothing beneath it is on screen.
    readonly property bool screenCovered: camera.presented || filePreview.active
    // Whether what stands still while something small moves over it is drawn once into a texture and
    // again only when it changes, and a floating cube drawn once and its picture moved (off: drawn as
    // it is, every frame; the window looks the same outside what floats).
    property bool reusesStill: true
    // Whether each of the Clipboard tab's cards, while it rests and floats, is drawn once into a texture
    // of its own and only tilted and moved each frame (off: drawn in all its shapes every frame).
    property bool reusesCards: true
    readonly property bool clipboardShown: workspace.tabs.selection === 2
    // A cube screen over the tabs: the pairing cube, or the cube passed between two phones.
    readonly property bool cubeShown: (workspace.pairingCube !== null && workspace.pairingCube.presented)
                                      || (workspace.phoneCube !== null && workspace.phoneCube.presented)
    // While the badge's orbit moves or a cube floats over the tabs, the tabs are drawn once into a
    // texture, again only when they change: Qt Quick redraws the whole window for each of their frames,
    // and the texture costs one quad where the tabs cost all they show (about 6 ms for the Photos grid).
    // The Clipboard tab's cards float inside the tabs, which would then be drawn twice a frame; its
    // paper has a texture of its own instead.
    readonly property bool tabsLayered: workspace.reusesStill && !workspace.clipboardShown
                                        && (workspace.badge.orbitMoves || workspace.cubeShown)
    // Over the tabs, the cube screen's shade goes into their texture, which it lies on directly (nothing
    // lies between them while a pairing view covers the tabs).
    readonly property bool shadeLayered: workspace.tabsLayered && workspace.cubeShown && workspace.tabs.pairingCovers
    readonly property real shade: {
        if (workspace.pairingCube !== null && workspace.pairingCube.presented)
            return workspace.pairingCube.backdropOpacity
        return workspace.phoneCube !== null && workspace.phoneCube.presented ? workspace.phoneCube.scrimOpacity : 0
    }
    // An opaque texture covers the whole window: the root's background beneath it need not be drawn.
    readonly property bool backgroundCovered: workspace.tabsLayered
                                              || (workspace.clipboardShown && clipboardTab.paperLayered)

    TavrinSurface {
        id: phoneSurface
        objectName: "tabsSurface"
        anchors.fill: parent
        z: workspace.tabs.pairingCovers ? 1 : 0
        view: workspace.phoneSurface
        AccessibleTree.hidden: workspace.covered
        OnScreen.covered: workspace.screenCovered
        // With the window's colour in it the texture is opaque, so it is drawn unblended and hides
        // what lies beneath it.
        layer.enabled: workspace.tabsLayered
        layer.effect: OpaqueLayer {}

        Rectangle {
            // The window's colour, which the texture holds to be opaque.
            anchors.fill: parent
            visible: phoneSurface.layer.enabled
            color: workspace.background
        }
        TavrinSurface {
            id: macSurface
            anchors.fill: parent
            view: workspace.macSurface

            Item {
                id: tabStack
                anchors.fill: parent
                // While a pairing view is up the tabs take no touches and are hidden from assistive
                // technologies.
                enabled: !workspace.tabs.pairingCovers
                AccessibleTree.hidden: workspace.tabs.pairingCovers

                GalleryTab {
                    anchors.fill: parent
                    visible: workspace.tabs.selection === 0
                    environment: workspace.darkEnvironment
                    gallery: workspace.gallery
                    photoLift: workspace.photoLift
                    photoViewer: workspace.photoViewer
                    viewerPager: workspace.viewerPager
                    photoCards: workspace.photoCards
                    contentTop: workspace.tabs.photosContentTop
                    safeTop: workspace.tabs.topInset
                    contentBottom: workspace.tabs.contentBottom
                    active: visible
                    surface: workspace.macSurface
                    onRequestCamera: workspace.camera.requestCamera()
                    onVisibleChanged: visible ? workspace.tabs.tabShown(0) : workspace.tabs.tabHidden(0)
                    Component.onCompleted: if (visible) workspace.tabs.tabShown(0)
                }
                FilesTab {
                    anchors.fill: parent
                    visible: workspace.tabs.selection === 1
                    environment: workspace.environment
                    screen: workspace.filesScreen
                    surface: workspace.macSurface
                    contentTop: workspace.tabs.contentTop
                    contentBottom: workspace.tabs.contentBottom
                    active: visible
                    onVisibleChanged: visible ? workspace.tabs.tabShown(1) : workspace.tabs.tabHidden(1)
                    Component.onCompleted: if (visible) workspace.tabs.tabShown(1)
                }
                ClipboardTab {
                    id: clipboardTab
                    anchors.fill: parent
                    paperReused: workspace.reusesStill
                    cardsReused: workspace.reusesCards
                    chromeMoves: workspace.badge.orbitMoves || workspace.cubeShown || workspace.tabs.pairingCovers
                    chromeTop: Math.max(header.y + header.drawnHeight, badge.y + badge.height)
                    visible: workspace.tabs.selection === 2
                    environment: workspace.environment
                    view: workspace.clipboard
                    glass: workspace.floatingBar
                    surface: workspace.macSurface
                    contentTop: workspace.tabs.contentTop
                    contentBottom: workspace.tabs.contentBottom
                    screenTopInset: workspace.tabs.topInset
                    active: visible
                    onVisibleChanged: visible ? workspace.tabs.tabShown(2) : workspace.tabs.tabHidden(2)
                    Component.onCompleted: if (visible) workspace.tabs.tabShown(2)
                }

                // The edges' side lights over the tabs, under the header and the tab bar.
                // The cube screen draws them over its backdrop while it shows.
                TavrinEffectsLight {
                    anchors.fill: parent
                    visible: !workspace.tabs.pairingCovers
                    lights: workspace.macSurface.lights
                }
                TavrinEffectsLight {
                    anchors.fill: parent
                    visible: !workspace.tabs.pairingCovers
                    lights: workspace.phoneSurface.lights
                }

                // Over the tabs in this order, which holds as the header, the tab bar and the badge come
                // back from the Clipboard tab's paper.
                TabHeader {
                    id: header
                    parent: clipboardTab.chromeInPaper ? clipboardTab.chromeParent : tabStack
                    z: 1
                    y: workspace.tabs.topInset
                    width: parent.width
                    environment: workspace.tabEnvironment
                    title: workspace.tabs.title
                    subtitle: workspace.tabs.subtitle
                    releaseHint: workspace.tabs.releaseHint
                    material: workspace.tabs.headerMaterial
                    softEdge: workspace.tabs.headerUsesBar
                    topInset: workspace.tabs.topInset
                    opacity: workspace.tabs.headerOpacity
                    enabled: workspace.tabs.headerInteractive
                    AccessibleTree.hidden: !workspace.tabs.headerAccessible
                    onHeightChanged: workspace.tabs.headerHeight = height
                    Component.onCompleted: workspace.tabs.headerHeight = height
                }
                // Each edge's light inside the header's rows.
                Repeater {
                    model: [workspace.macSurface, workspace.phoneSurface]
                    TavrinHeaderLight {
                        required property SurfaceView modelData
                        z: 2
                        x: header.x
                        y: header.y
                        width: header.width
                        height: header.height
                        lights: modelData.lights
                    }
                }

                TabBar {
                    id: tabBar
                    parent: clipboardTab.chromeInPaper ? clipboardTab.chromeParent : tabStack
                    z: 3
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: workspace.floatingBar ? Math.min(workspace.tabs.bottomInset, 21) : 0
                    environment: workspace.tabEnvironment
                    tabs: workspace.tabs
                    floating: workspace.floatingBar
                }
            }
        }
        Rectangle {
            // The cube screen's shade, in the texture with what it darkens.
            anchors.fill: parent
            visible: workspace.shadeLayered
            color: "black"
            opacity: workspace.shade
        }
    }

    Item {
        // The chip layer ends at the bottom of the safe area. A pairing view's surfaces draw over it.
        id: chipLayer
        y: workspace.tabs.topInset
        width: parent.width
        height: parent.height - workspace.tabs.topInset - workspace.tabs.bottomInset
        AccessibleTree.hidden: workspace.covered || workspace.tabs.pairingCovers

        StatusChip {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.bottomMargin: 14 + workspace.tabs.bottomLift
            environment: workspace.tabEnvironment
            footer: workspace.footer
        }
        FooterNotice {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: workspace.tabs.bottomLift + 16
            visible: workspace.footer.noticeShown
            environment: workspace.tabEnvironment
            text: workspace.footer.noticeText
            symbol: workspace.footer.noticeSymbol
        }
        TavrinFooterToast {
            environment: workspace.tabEnvironment
            message: workspace.footer.toastShown ? "Notifications are on" : ""
            bottomInset: workspace.tabs.bottomLift + 86
        }
    }

    PairingCubeView {
        anchors.fill: parent
        z: 2
        visible: workspace.pairingCube !== null && workspace.pairingCube.presented
        environment: workspace.darkEnvironment
        screen: workspace.pairingCube
        backdropDrawn: !workspace.shadeLayered
        reusesStill: workspace.reusesStill
        macLights: workspace.macSurface.lights
        phoneLights: workspace.phoneSurface.lights
    }

    Loader {
        anchors.fill: parent
        z: 2
        active: workspace.phoneCube !== null && workspace.phoneCube.presented
        sourceComponent: PhonePeerCubeView {
            environment: workspace.darkEnvironment
            screen: workspace.phoneCube
            scrimDrawn: !workspace.shadeLayered
            reusesStill: workspace.reusesStill
            phoneLights: workspace.phoneSurface.lights
        }
    }

    // A cube taken from a peer, from where it was let go to its parking place, where it waits until its
    // tab takes it on.
    Loader {
        anchors.fill: parent
        z: 2
        active: workspace.flyingCube !== null && workspace.flyingCube.shown
        sourceComponent: FlyingPairingCube {
            center: workspace.flyingCube.center
            cubeWidth: workspace.flyingCube.cubeWidth
            angle: workspace.flyingCube.angle
            AccessibleTree.hidden: true
        }
    }

    Item {
        id: badgeSlot
        anchors.fill: parent
        z: 3
        AccessibleTree.hidden: workspace.covered
        OnScreen.covered: workspace.screenCovered

        ConnectionBadge {
            id: badge
            parent: clipboardTab.chromeInPaper ? clipboardTab.chromeParent : badgeSlot
            // Over the header it lies on, in the Clipboard tab's paper too.
            z: 4
            x: header.x + header.badgeCenter.x - width / 2
            y: header.y + header.badgeCenter.y - height / 2
            environment: workspace.tabs.pairingCovers ? workspace.darkEnvironment : workspace.tabEnvironment
            model: workspace.badge
            glass: workspace.floatingBar
            menuOpen: workspace.badgeMenuOpen
        }
    }
    BadgeMenu {
        anchors.fill: parent
        AccessibleTree.hidden: workspace.covered
        environment: workspace.tabEnvironment
        model: workspace.badge
        open: badge.menuOpen
        anchorPoint: Qt.point(badge.x + badge.width, badge.y + badge.height)
        onClosed: badge.menuOpen = false
    }

    // The preview of a file tapped in the Files tab, over the whole window with its own bar and "Done"
    // (the header, the badge and the tab bar under it), in the window's scheme; alerts come above it.
    Loader {
        id: filePreview
        objectName: "filePreview"
        anchors.fill: parent
        z: 4
        active: workspace.filesScreen !== null && workspace.filesScreen.preview.shown
        onLoaded: item.forceActiveFocus()
        sourceComponent: FilePreviewSheet {
            environment: workspace.environment
            preview: workspace.filesScreen.preview
            safeTop: workspace.tabs.topInset
            safeBottom: workspace.tabs.bottomInset
        }
    }

    // Every alert goes through the window's queue: one is drawn at a time, under the camera's cover, in
    // the scheme of the tab beneath (dark over Photos).
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.footer.failureTitle !== ""
        title: workspace.footer.failureTitle
        message: workspace.footer.failureMessage
        onDismissed: workspace.footer.dismissFailure()
    }
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.badge.alertShown
        title: "Mac tavrin"
        message: workspace.badge.alertText
        onDismissed: workspace.badge.dismissAlert()
    }
    // An exchange with another phone that ended in a failure: the view that said so is gone.
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        // Dark over the cube screen that comes back with it, as over the Photos tab.
        environment: workspace.tabs.pairingCovers ? workspace.darkEnvironment : workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.phoneCube !== null && workspace.phoneCube.failure !== ""
        title: "iPhone tavrin"
        message: workspace.phoneCube !== null ? workspace.phoneCube.failure : ""
        onDismissed: workspace.phoneCube.dismissFailure()
    }
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.camera.alertShown
        title: "Camera"
        message: workspace.camera.alertMessage
        actionTitle: workspace.camera.alertOffersSettings ? "Open Settings" : ""
        onActionChosen: workspace.camera.openSettings()
        onDismissed: workspace.camera.dismissIssue()
    }
    // A save of a camera photo that failed.
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.captures.issue !== ""
        title: "Camera"
        message: workspace.captures.issue
        onDismissed: workspace.captures.dismissIssue()
    }

    // The photo library's confirmation before photos go to Recently Deleted, and the other tabs' alerts,
    // in the scheme of the tab beneath as well.
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.deletionPrompt !== null && workspace.deletionPrompt.shown
        title: workspace.deletionPrompt ? workspace.deletionPrompt.title : ""
        message: workspace.deletionPrompt ? workspace.deletionPrompt.message : ""
        buttonTitle: "Cancel"
        actionTitle: "Delete"
        actionDestructive: true
        onActionChosen: workspace.deletionPrompt.confirm()
        onDismissed: workspace.deletionPrompt.decline()
    }
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.photoLiftController !== null && workspace.photoLiftController.deletionIssue !== ""
        title: "Couldn’t Delete"
        message: workspace.photoLiftController ? workspace.photoLiftController.deletionIssue : ""
        onDismissed: workspace.photoLiftController.dismissDeletionIssue()
    }
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.filesScreen !== null && workspace.filesScreen.issue !== ""
        title: "Files"
        message: workspace.filesScreen ? workspace.filesScreen.issue : ""
        onDismissed: workspace.filesScreen.dismissIssue()
    }
    AlertBox {
        anchors.fill: parent
        covered: workspace.camera.presented
        environment: workspace.tabEnvironment
        queue: workspace.alerts
        shown: workspace.photoViewer !== null && workspace.photoViewer.reachedSelectionLimit
        title: "Selection limit"
        message: workspace.photoViewer ? workspace.photoViewer.selectionLimitMessage : ""
        onDismissed: workspace.photoViewer.dismissSelectionLimit()
    }

    // The camera, over everything and the window's edges, while it is shown.
    Loader {
        anchors.fill: parent
        z: 200
        active: workspace.camera.presented
        sourceComponent: CameraPicker {
            session: workspace.camera.session
        }
    }
}
