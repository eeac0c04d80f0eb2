import QtQuick
import tavrin.share
import tavrin.ui

// The stage of the sheet: the failure's text, or the first file's card floating in from the trailing
// side (and out to the leading side when the sheet leaves), or an indicator while the items load.
Item {
    id: stage

    required property ShareSheet model
    readonly property Environment environment: model.environment
    readonly property bool reduceMotion: environment.reduceMotion
    readonly property size stageSize: Qt.size(width - 40, height)

    Palette {
        id: colors
        dark: stage.model.environment.dark
    }

    Column {
        visible: stage.model.phase === ShareSheet.Failed
        anchors.centerIn: parent
        width: stage.width - 40
        spacing: 8

        Text {
            width: parent.width
            text: stage.model.failure
            color: colors.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: stage.environment.scaled(16)
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: stage.model.failureDetail
            color: colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: stage.environment.scaled(13)
        }
    }

    SharePreviewCard {
        visible: stage.model.phase !== ShareSheet.Failed && stage.model.hasFiles
        anchors.centerIn: parent
        model: stage.model
        stageSize: stage.stageSize
        // In from the trailing side, out to the leading side; faded with reduced motion.
        anchors.horizontalCenterOffset: stage.reduceMotion
            ? 0 : (1 - stage.model.cardArrival - stage.model.leaving) * stage.stageSize.width
        anchors.verticalCenterOffset: stage.model.cardLift
        opacity: stage.reduceMotion ? stage.model.cardArrival * (1 - stage.model.leaving) : 1
        rotation: stage.model.cardAngle
    }

    ShareActivityIndicator {
        visible: stage.model.phase !== ShareSheet.Failed && !stage.model.hasFiles
        anchors.centerIn: parent
        width: 36
        height: 36
        model: stage.model
        color: colors.secondaryLabel
        Accessible.role: Accessible.Animation
        Accessible.name: "Loading shared items"
    }
}
