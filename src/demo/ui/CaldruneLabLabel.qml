import QtQuick
import tavrin.ui

// The label of the buttons that open the pixel-transfer demonstration: its flask and its name.
Row {
    id: label

    property color color: "white"
    property real fontSize: 13
    property bool bold: false

    spacing: 6
    Accessible.ignored: true

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.round(label.fontSize * 1.2)
        height: width
        name: "CaldruneScienceGlyph"
        color: label.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Caldrune Lab"
        color: label.color
        font.pixelSize: label.fontSize
        font.weight: label.bold ? Font.DemiBold : Font.Normal
    }
}
