import QtQuick
import QtQuick.Dialogs
import tavrin.services

// The system's file dialog for one file of any type. Call open() to show it.
FileDialog {
    required property DocumentPickerSession session

    fileMode: FileDialog.OpenFile
    nameFilters: [qsTr("All files (*)")]

    onAccepted: session.picked(selectedFiles)
    onRejected: session.cancelled()
}
