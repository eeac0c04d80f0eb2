import QtQuick
import QtQuick.Controls
import tavrin.cards
import tavrin.collection
import tavrin.preview
import tavrin.services
import tavrin.surface
import tavrin.ui

// The Files tab: the file library as a bottom-anchored grid on our collection view, faded in once its
// first screenful is ready, the loading indicator after a short wait, "No Files" for an empty library,
// the lifted cards over it, the burn prompt, and the footer with Choose File and, after a burn, Unburn.
// The preview of a tapped file covers the whole window: the workspace places it (FilePreviewSheet).
Item {
    id: tab

    required property Environment environment
    // The tab's model (FilesScreen); none until the application made it.
    property QtObject screen: null
    // The desktop edge's surface, which draws the burn prompt.
    property QtObject surface: null
    // The ripple of that edge's light, which the cells near it refract by while the tab is active.
    property TavrinRippleState ripple: surface ? surface.ripple : null
    property real contentTop: 0
    property real contentBottom: 0
    property bool active: false

    function placeScreen() {
        if (screen)
            screen.place(mapToItem(null, 0, 0, width, height), contentTop, contentBottom, environment.displayScale)
    }
    onWidthChanged: placeScreen()
    onHeightChanged: placeScreen()
    onContentTopChanged: placeScreen()
    onContentBottomChanged: placeScreen()
    onScreenChanged: placeScreen()
    Component.onCompleted: placeScreen()

    Rectangle {
        anchors.fill: parent
        color: tab.environment.dark ? "black" : "#f2f2f7"
    }

    CollectionViewItem {
        id: grid
        objectName: "filesGrid"
        anchors.fill: parent
        view: tab.screen ? tab.screen.gridView : null
        enabled: tab.screen !== null && tab.screen.ready
        opacity: enabled ? 1 : 0
        Behavior on opacity {
            enabled: !tab.environment.reduceMotion
            NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
        }
        AccessibleTree.hidden: !enabled
        displayScale: tab.environment.displayScale
        indicatorColor: tab.environment.dark ? Qt.rgba(1, 1, 1, 0.45) : Qt.rgba(0, 0, 0, 0.35)
        delegate: FileTile {
            dark: tab.environment.dark
            ripple: tab.ripple
            rippleActive: tab.active
        }
    }

    Text {
        objectName: "noFiles"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (tab.contentTop - tab.contentBottom - 62) / 2
        visible: tab.screen !== null && tab.screen.emptyShown
        text: "No Files"
        font.pixelSize: 17
        color: tab.environment.dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6)
    }

    // The pull-to-refresh spinner above the first row: it fades in with the pull and spins while the
    // pulled refresh runs.
    BusyIndicator {
        objectName: "pullRefresh"
        anchors.horizontalCenter: parent.horizontalCenter
        y: tab.contentTop + 12
        z: 1
        readonly property bool refreshing: tab.screen !== null && tab.screen.pullRefreshing
        visible: refreshing || opacity > 0
        opacity: refreshing ? 1 : (tab.screen ? tab.screen.pullProgress : 0)
        running: OnScreen.shown
        width: 32
        height: 32
    }

    BusyIndicator {
        objectName: "loadingFiles"
        anchors.centerIn: parent
        visible: tab.screen !== null && tab.screen.loadingShown
        running: OnScreen.shown
    }

    // The transfer cards of the desktop's edge and of the other phone's, over the grid and below the
    // lifted cards.
    TransferCards {
        objectName: "macCards"
        anchors.fill: parent
        z: 6
        cards: tab.screen ? tab.screen.macCards : null
    }
    TransferCards {
        objectName: "phoneCards"
        anchors.fill: parent
        z: 6
        cards: tab.screen ? tab.screen.phoneCards : null
    }

    // The pairing cube flying back into its cell, when the phone it was offered to did not take it; under
    // the lifted cards.
    PairingCubeTileReturnView {
        objectName: "cubeTileReturn"
        readonly property point windowOrigin: tab.mapToItem(null, 0, 0)
        x: -windowOrigin.x
        y: -windowOrigin.y
        width: tab.Window.width
        height: tab.Window.height
        z: 9
        drawing: tab.screen ? tab.screen.cubeReturn : null
    }

    // The lifted cards over the grid, placed in window coordinates.
    Item {
        objectName: "liftedFiles"
        readonly property point windowOrigin: tab.mapToItem(null, 0, 0)
        x: -windowOrigin.x
        y: -windowOrigin.y
        z: 10
        Repeater {
            model: tab.screen ? tab.screen.liftCards : null
            delegate: FileThumbnailCard {
                required property real cardX
                required property real cardY
                required property real cardWidth
                required property real cardHeight
                required property real cardAngle
                required property real cardOpacity
                required property var picture
                required property string typeSymbol
                required property bool cardHeld
                x: cardX
                y: cardY
                width: cardWidth
                height: cardHeight
                rotation: cardAngle
                opacity: cardOpacity
                image: picture
                symbol: typeSymbol
                held: cardHeld
                // The drag shadow of the stack, under each card.
                LiftShadow {
                    z: -1
                    anchors.centerIn: parent
                    width: parent.width + 2 * blur
                    height: parent.height + 2 * blur
                    cornerRadius: 4
                    strength: tab.screen ? tab.screen.liftShadowStrength : 0
                    visible: strength > 0 && parent.opacity > 0
                }
                Behavior on x { enabled: !tab.environment.reduceMotion; NumberAnimation { duration: 240; easing.type: Easing.InOutQuad } }
                Behavior on y { enabled: !tab.environment.reduceMotion; NumberAnimation { duration: 240; easing.type: Easing.InOutQuad } }
            }
        }
    }

    TavrinBottomPrompt {
        view: tab.surface
        environment: tab.environment
        title: tab.screen ? tab.screen.burnPrompt : ""
        held: tab.screen ? tab.screen.burnHeld : false
        anchors.horizontalCenter: parent.horizontalCenter
        y: tab.height - tab.contentBottom - 280.6
        width: 240
        height: 44
    }

    // Without a library there is nothing to add files to.
    TavrinBurnFooter {
        visible: tab.screen !== null
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tab.contentBottom
        hidden: tab.screen ? tab.screen.footerHidden : false
        reduceMotion: tab.environment.reduceMotion
        height: chooseFile.height

        Item {
            width: parent.width
            height: chooseFile.height
            TavrinChooseFileButton {
                id: chooseFile
                objectName: "chooseFile"
                anchors.horizontalCenter: parent.horizontalCenter
                environment: tab.environment
                importing: tab.screen ? tab.screen.importing : false
                enabled: tab.screen ? tab.screen.chooseEnabled : false
                onTriggered: tab.screen.chooseFile()
            }
        }
    }

    TavrinUnburnButton {
        objectName: "unburn"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tab.contentBottom + 68
        environment: tab.environment
        visible: tab.screen !== null && tab.screen.unburnShown
        enabled: tab.screen !== null && tab.screen.unburnTappable
        progress: tab.screen ? tab.screen.unburnProgress : 0
        seconds: tab.screen ? tab.screen.unburnSeconds : 0
        onTriggered: tab.screen.unburn()
    }

    // The window's own file dialog, when the desktop's chooser does not serve.
    Loader {
        active: tab.screen !== null && tab.screen.showingImporter && tab.screen.pickerSession !== null
                && tab.screen.pickerSession.dialogShown
        onLoaded: item.open()
        sourceComponent: DocumentPicker {
            session: tab.screen.pickerSession
        }
    }
}
