import QtQuick
import tavrin.app
import tavrin.ui

// An alert over the window: a title, a message and one cancel button. Tapping outside dismisses it
// as the button does.
Item {
    id: alert

    required property Environment environment
    property bool shown: false
    property string title
    property string message
    property string buttonTitle: "OK"

    signal dismissed()

    visible: shown
    z: 100

    Palette {
        id: colors
        dark: alert.environment.dark
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        TapHandler {
            onTapped: alert.dismissed()
        }
    }
    Rectangle {
        id: card
        objectName: "alertCard"
        anchors.centerIn: parent
        width: 270
        height: body.implicitHeight + 44
        radius: 14
        color: alert.environment.dark ? "#2c2c2e" : "#f2f2f2"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title

        Column {
            id: body
            x: 16
            width: parent.width - 32
            topPadding: 19
            bottomPadding: 20
            spacing: 4

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: alert.title
                color: colors.label
                font.pixelSize: alert.environment.scaled(17)
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: alert.message
                color: colors.label
                font.pixelSize: alert.environment.scaled(13)
            }
        }
        Rectangle {
            y: body.implicitHeight
            width: parent.width
            height: 1
            color: colors.separator
        }
        Text {
            y: body.implicitHeight
            width: parent.width
            height: 44
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: alert.buttonTitle
            color: colors.tint
            font.pixelSize: alert.environment.scaled(17)
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: alert.dismissed()
            TapHandler {
                onTapped: alert.dismissed()
            }
        }
    }
}
