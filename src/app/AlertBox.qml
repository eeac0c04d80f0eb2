import QtQuick
import tavrin.app
import tavrin.ui

// An alert over the window: a title, a message and a cancel button, with an action button beside it
// when actionTitle is set. The action runs before the alert is dismissed; tapping outside dismisses
// it as the cancel button does. While drawn it takes every tap: none reaches what lies beneath. It
// waits in the window's queue for its turn behind the alerts that asked before it.
Item {
    id: alert

    required property Environment environment
    // The alert wants to show; it is drawn once it is the queue's first.
    property bool shown: false
    required property AlertQueue queue
    readonly property bool drawn: shown && queue.first === alert
    property string title
    property string message
    property string buttonTitle: "OK"
    // Empty: the cancel button alone, across the alert.
    property string actionTitle: ""
    // The action destroys something (deletes photos, say): its title is drawn in the destructive red.
    property bool actionDestructive: false
    // Something drawn over the alert, another alert say, hides it from assistive technologies.
    property bool covered: false

    signal dismissed()
    signal actionChosen()

    function takeTurn() {
        if (shown) {
            queue.ask(alert)
        } else {
            queue.withdraw(alert)
        }
    }

    onShownChanged: takeTurn()
    onQueueChanged: takeTurn()
    Component.onCompleted: takeTurn()
    Component.onDestruction: if (queue !== null) queue.withdraw(alert)

    visible: drawn
    z: 100
    AccessibleTree.hidden: covered

    Palette {
        id: colors
        dark: alert.environment.dark
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        // Takes the tap and keeps it, so nothing under the alert hears it: a drag handler beneath (the
        // status chip's) still sees the press but cannot take the drag over.
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onClicked: alert.dismissed()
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

        // A tap on the title or message answers nothing.
        MouseArea {
            anchors.fill: parent
        }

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
        Row {
            y: body.implicitHeight
            width: parent.width

            AlertButton {
                width: alert.actionTitle === "" ? parent.width : parent.width / 2
                title: alert.buttonTitle
                bold: true
                onChosen: alert.dismissed()
            }
            Rectangle {
                visible: alert.actionTitle !== ""
                width: 1
                height: 44
                color: colors.separator
            }
            AlertButton {
                visible: alert.actionTitle !== ""
                width: parent.width / 2 - 1
                title: alert.actionTitle
                destructive: alert.actionDestructive
                onChosen: {
                    alert.actionChosen()
                    alert.dismissed()
                }
            }
        }
    }

    component AlertButton: Text {
        id: button

        property string title
        property bool bold: false
        property bool destructive: false

        signal chosen()

        height: 44
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: title
        color: destructive ? colors.destructive : colors.tint
        font.pixelSize: alert.environment.scaled(17)
        font.weight: bold ? Font.DemiBold : Font.Normal
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: button.chosen()
        TapHandler {
            onTapped: button.chosen()
        }
    }
}
