import QtQuick
import tavrin.ui

// A footer button: a title with its symbol on the capsule. While busy the symbol gives way to a
// small spinner, the button ignores taps and tells assistive technologies it is opening the file.
Item {
    id: root

    required property Environment environment
    property string label
    property string symbol
    property bool busy: false
    property real leadingInset: 16
    // Text stays on one line and never grows past 34 points. scaled() is a call, so the text size is
    // read here for the binding to follow it.
    readonly property real labelSize: {
        environment.textSize
        return Math.min(environment.scaled(17), 34)
    }
    readonly property string accessibleValue: busy ? "Opening file" : ""
    // Drawn before the symbol and title (the undo button's ring).
    property Component leading: null
    // The symbol follows the title's size but stays well inside the capsule.
    readonly property real symbolSize: Math.min(labelSize * 1.2, 30)
    // Everything but the title, and the whole at the title's natural width.
    readonly property real fixedWidth: leadingInset + 16 + (leadingItem.active ? leadingItem.width + row.spacing : 0)
                                       + (symbol !== "" ? symbolSize + row.spacing : 0)
    readonly property real naturalWidth: fixedWidth + title.implicitWidth

    signal triggered()

    // 44 points high whatever the text size; wider than its content, the content stands in the middle;
    // narrower, the title is cut on its one line.
    implicitWidth: Math.max(44, naturalWidth)
    implicitHeight: 44
    enabled: !busy

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: accessibleValue
    Accessible.onPressAction: if (enabled) root.triggered()

    FooterCapsule {
        anchors.fill: parent
        pressed: tap.pressed
        dark: root.environment.dark
    }
    Row {
        id: row
        objectName: "footerContent"
        x: root.leadingInset + Math.max(0, (root.width - root.naturalWidth) / 2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Loader {
            id: leadingItem
            active: root.leading !== null
            sourceComponent: root.leading
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            objectName: "footerSymbol"
            visible: root.symbol !== ""
            width: root.symbolSize
            height: width
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true

            SymbolIcon {
                anchors.fill: parent
                name: root.symbol
                color: root.environment.dark ? "white" : "black"
                opacity: root.busy ? 0 : 1
            }
            Rectangle {
                // The spinner: a ring with a gap, turning while busy.
                anchors.centerIn: parent
                width: parent.width * 0.7
                height: width
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: root.environment.dark ? "white" : "black"
                visible: root.busy
                Rectangle {
                    width: parent.width / 2
                    height: parent.height / 2
                    color: root.environment.dark ? "#29292e" : "#f7f7fa"
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    running: OnScreen.shown && root.busy
                }
            }
        }
        Text {
            id: title
            objectName: "footerTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, root.width - root.fixedWidth))
            text: root.label
            font.pixelSize: root.labelSize
            font.weight: Font.Medium
            maximumLineCount: 1
            elide: Text.ElideRight
            color: root.environment.dark ? "white" : "black"
        }
    }
    TapHandler {
        id: tap
        enabled: root.enabled
        onTapped: root.triggered()
    }
}
