import QtQuick
import tavrin.surface

// The Files tab's footer button that opens the document picker; busy while a picked file is imported.
TavrinFooterAction {
    property bool importing: false

    label: "Choose File"
    symbol: FooterSymbols.chooseFile
    busy: importing
}
