import QtQuick
import QtQuick.Window
import tavrin.share
import tavrin.ui

// The share sheet: over the drifting particles, a title bar with Cancel or Close, the stage with the
// first item's floating card (or the failure, or loading), and the status footer with the desktop's
// row. With accessibility text sizes the footer scrolls with a taller stage. Escape closes it.
Item {
    id: sheet

    required property ShareSheet model
    readonly property Environment environment: model.environment
    readonly property bool largeText: environment.accessibilityTextSize
    readonly property real barHeight: 44

    implicitWidth: 420
    implicitHeight: 410
    // Escape closes the sheet, as closing its window does.
    focus: true
    Keys.onEscapePressed: model.cancel()

    Palette {
        id: sheetColors
        dark: sheet.environment.dark
    }

    // The sheet's background is its window's own colour, which the window clears to before each frame:
    // no full-window fill drawn again over it.
    Binding {
        target: sheet.Window.window
        when: sheet.Window.window !== null
        property: "color"
        value: sheetColors.background
    }
    ShareParticlesView {
        anchors.fill: parent
        distance: sheet.model.particleDistance
        speed: sheet.model.particleSpeed
        color: sheet.model.confirmed ? sheetColors.green : sheetColors.label
        dark: sheet.environment.dark
        increasedContrast: sheet.environment.increasedContrast
        Accessible.ignored: true
    }

    Flickable {
        id: scroller
        x: 0
        y: sheet.barHeight
        width: sheet.width
        height: sheet.height - sheet.barHeight - (sheet.largeText ? 0 : footer.height)
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: scroller.width

            ShareStage {
                id: stage
                width: content.width
                height: Math.max(sheet.largeText ? 380 : 230, scroller.height)
                model: sheet.model
            }
            Item {
                id: scrolledFooterPlace
                width: content.width
                height: sheet.largeText ? footer.height : 0
            }
        }
    }

    ShareStatusFooter {
        id: footer
        parent: sheet.largeText ? scrolledFooterPlace : sheet
        x: 0
        y: sheet.largeText ? 0 : sheet.height - height
        width: sheet.width
        visible: sheet.model.showsFooter
        model: sheet.model
    }

    // The title bar: "Tavrin", with Cancel or Close at the leading end.
    Item {
        id: bar
        width: sheet.width
        height: sheet.barHeight

        Text {
            anchors.centerIn: parent
            text: "Tavrin"
            color: sheetColors.label
            // The title bar's text grows only a little with the text size, as the system's bars do.
            font.pixelSize: Math.min(sheet.environment.scaled(17), 22)
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        ShareTextButton {
            id: cancelButton
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: sheet.model.cancelTitle !== ""
            title: sheet.model.cancelTitle
            environment: sheet.environment
            color: sheetColors.tint
            maximumTextSize: 22
            onActivated: sheet.model.cancel()
        }
    }
}
