import QtQuick
import tavrin.app
import tavrin.ui

// The footer notice: what arrived, or where it went, on the material, at most two lines.
Item {
    id: notice

    required property Environment environment
    required property string text
    required property string symbol

    readonly property real iconRoom: symbol !== "" ? 18 + 6 : 0
    width: Math.min(parent ? parent.width - 32 : 360, label.implicitWidth + iconRoom + 30)
    height: label.height + 20

    Palette {
        id: colors
        dark: notice.environment.dark
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: colors.material
        border.width: 1
        border.color: notice.environment.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.06)
    }
    Row {
        id: row
        x: 15
        width: notice.width - 30
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        SymbolIcon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            visible: notice.symbol !== ""
            name: notice.symbol
            color: colors.label
        }
        Text {
            id: label
            width: notice.width - 30 - notice.iconRoom
            anchors.verticalCenter: parent.verticalCenter
            text: notice.text
            color: colors.label
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: notice.environment.scaled(15)
            font.weight: Font.DemiBold
        }
    }
}
