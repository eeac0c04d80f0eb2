import QtQuick
import tavrin.app
import tavrin.demo
import tavrin.surface
import tavrin.ui

// Shown until the photo library may be read: the request (or, once denied, the way to the settings),
// and the demonstration's entry; while access is restricted, only that it is.
Item {
    id: screen

    required property Environment environment
    required property PhotoAccessModel photoAccess
    // The pixel-transfer demonstration its entry opens; none: the entry opens nothing.
    property PixelTransferDemoScreen demo: null

    Palette {
        id: colors
        dark: screen.environment.dark
    }

    Rectangle {
        anchors.fill: parent
        color: colors.groupedBackground
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        visible: screen.photoAccess.restricted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Photos access is restricted."
        color: colors.secondaryLabel
        font.pixelSize: screen.environment.scaled(17)
    }

    Column {
        anchors.centerIn: parent
        visible: !screen.photoAccess.restricted
        spacing: 16

        TavrinFooterAction {
            objectName: "allowPhotoAccess"
            anchors.horizontalCenter: parent.horizontalCenter
            environment: screen.environment
            label: "Allow Photo Access"
            symbol: "photo.on.rectangle"
            // At the largest text sizes the title is cut rather than the capsule leave the screen.
            width: Math.min(implicitWidth, screen.width - 32)
            enabled: !screen.photoAccess.requesting
            onTriggered: screen.photoAccess.requestAccess()
        }
        TextEdit {
            // Where the phone would open its settings: how to allow access here, to copy.
            objectName: "photoSettingsHint"
            anchors.horizontalCenter: parent.horizontalCenter
            width: screen.width - 48
            visible: text !== ""
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.photoAccess.settingsHint
            color: colors.secondaryLabel
            font.pixelSize: screen.environment.scaled(13)
        }
        Item {
            // The demonstration's entry: its flask and its name.
            objectName: "openDemo"
            anchors.horizontalCenter: parent.horizontalCenter
            width: demoLabel.implicitWidth
            height: demoLabel.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: "Caldrune Lab"
            Accessible.onPressAction: if (screen.demo) screen.demo.open()

            CaldruneLabLabel {
                id: demoLabel
                spacing: 4
                color: colors.tint
                fontSize: screen.environment.scaled(13)
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: if (screen.demo) screen.demo.open()
            }
        }
    }
}
