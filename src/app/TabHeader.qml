import QtQuick
import tavrin.app
import tavrin.ui

// The large header above the tabs: the tab's name with the place of the connection badge beside it,
// and what a drag does here, which the release hint replaces in place while it is set.
Item {
    id: header

    required property Environment environment
    required property string title
    required property string subtitle
    property string releaseHint: ""
    // The header draws a material of its own (older systems, Photos and Files).
    property bool material: false
    // The soft edge that content scrolls under (a bar above the content).
    property bool softEdge: false
    property real topInset: 0
    // The badge's slot, in the header's coordinates.
    readonly property point badgeCenter: Qt.point(slot.x + slot.width / 2 + column.x,
                                                  titleRow.y + slot.y + slot.height / 2 + column.y)
    readonly property real titleSize: {
        environment.textSize
        return environment.scaled(44)
    }

    // How far down from its top the header draws: all of it on a material or soft edge, else down to
    // its rows, without the padding beneath them.
    readonly property real drawnHeight: material || softEdge ? height : height - column.bottomPadding

    implicitHeight: column.implicitHeight

    Palette {
        id: colors
        dark: header.environment.dark
    }

    Rectangle {
        // The material reaches up under the status bar.
        y: -header.topInset
        width: parent.width
        height: parent.height + header.topInset
        visible: header.material
        color: colors.material
    }
    Rectangle {
        y: -header.topInset
        width: parent.width
        height: parent.height + header.topInset
        visible: header.softEdge
        gradient: Gradient {
            GradientStop { position: 0; color: colors.groupedBackground }
            GradientStop { position: 0.7; color: colors.groupedBackgroundVeil }
            GradientStop { position: 1; color: colors.groupedBackgroundClear }
        }
    }

    Column {
        id: column
        x: 16
        width: parent.width - 32
        topPadding: 4
        bottomPadding: 32

        Item {
            id: titleRow
            width: parent.width
            height: Math.max(44, titleText.implicitHeight)
            z: 1

            Text {
                id: titleText
                objectName: "headerTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 8 - slot.width
                text: header.title + "\u202f"
                color: colors.label
                font.pixelSize: header.titleSize
                font.weight: Font.DemiBold
                font.letterSpacing: -1.8
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(header.titleSize * 0.6)
                Accessible.role: Accessible.Heading
                Accessible.name: header.title
            }
            Item {
                id: slot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                Accessible.ignored: true
            }
        }
        Item {
            width: parent.width
            height: subtitleText.implicitHeight

            Text {
                id: subtitleText
                objectName: "headerSubtitle"
                width: parent.width
                text: header.subtitle
                opacity: header.releaseHint === "" ? 1 : 0
                color: colors.label
                font.pixelSize: header.environment.scaled(15)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.5
                Accessible.ignored: header.releaseHint !== ""
            }
            Text {
                objectName: "headerReleaseHint"
                width: parent.width
                visible: header.releaseHint !== ""
                text: header.releaseHint
                color: colors.label
                font.pixelSize: header.environment.scaled(15)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.5
            }
        }
    }
}
