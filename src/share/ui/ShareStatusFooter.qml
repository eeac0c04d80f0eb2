import QtQuick
import tavrin.share
import tavrin.ui

// The footer under the stage: the paired desktop's row (its name or state, the progress while
// sending, Retry, the check once it arrived) and, after a failed transfer, what to do.
Item {
    id: footer

    required property ShareSheet model
    readonly property Environment environment: model.environment
    readonly property bool largeText: environment.accessibilityTextSize
    readonly property bool looking: model.accessory === ShareSheet.Looking

    Palette {
        id: colors
        dark: footer.model.environment.dark
    }

    height: column.height + 12 + 6

    // Everything but the looking indicator, made into one texture that is drawn again only when the
    // row changes: while the sheet waits, a frame draws one quad here instead of each part.
    Rectangle {
        id: still
        anchors.fill: parent
        color: colors.background
        layer.enabled: true

        Rectangle {
            width: parent.width
            height: 1 / Math.max(footer.environment.displayScale, 1)
            color: colors.separator
        }

        Column {
            id: column
            x: 20
            y: 12
            width: footer.width - 40
            spacing: 8

            Item {
                id: rowPlace
                width: parent.width
                height: Math.max(52, row.height)

            // One layout chosen at run time: a row, or a column with accessibility text sizes.
            Grid {
                id: row
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                columns: footer.largeText ? 1 : 3
                rowSpacing: 8
                columnSpacing: 12
                verticalItemAlignment: Grid.AlignVCenter

                Item {
                    width: 36
                    height: 44
                    SymbolIcon {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        name: "desktopcomputer"
                        color: colors.label
                    }
                }
                Column {
                    width: footer.largeText ? row.width : row.width - 36 - accessory.width - 2 * row.columnSpacing
                    spacing: 3

                    Text {
                        width: parent.width
                        text: footer.model.recipientTitle
                        color: colors.label
                        elide: Text.ElideRight
                        font.pixelSize: footer.environment.scaled(17)
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        visible: !footer.model.showsProgress
                        text: footer.model.recipientDetail
                        color: colors.secondaryLabel
                        wrapMode: Text.Wrap
                        font.pixelSize: footer.environment.scaled(13)
                    }
                    ShareProgressBar {
                        visible: footer.model.showsProgress
                        width: Math.min(parent.width, 128)
                        height: 18
                        model: footer.model
                    }
                }
                Item {
                    id: accessory
                    width: retry.visible ? retry.width : (footer.looking || check.visible ? 36 : 0)
                    height: Math.max(retry.visible ? retry.height : 28, 28)

                    ShareTextButton {
                        id: retry
                        anchors.centerIn: parent
                        visible: footer.model.accessory === ShareSheet.Retry
                        bordered: true
                        title: "Retry"
                        environment: footer.environment
                        color: colors.tint
                        onActivated: footer.model.retry()
                    }
                    // Where the looking indicator stands; it is drawn over the texture, as it turns.
                    Item {
                        id: lookingPlace
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                    }
                    Rectangle {
                        id: check
                        anchors.centerIn: parent
                        visible: footer.model.accessory === ShareSheet.Check
                        width: 28
                        height: 28
                        radius: 14
                        color: colors.green
                        Accessible.ignored: true

                        SymbolIcon {
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            name: "checkmark"
                            color: "white"
                        }
                    }
                }
            }
            }

            Text {
                width: parent.width
                visible: text !== ""
                text: footer.model.transferFailure
                color: colors.secondaryLabel
                wrapMode: Text.Wrap
                font.pixelSize: footer.environment.scaled(13)
            }
        }
    }

    ShareActivityIndicator {
        x: column.x + rowPlace.x + row.x + accessory.x + lookingPlace.x
        y: column.y + rowPlace.y + row.y + accessory.y + lookingPlace.y
        width: lookingPlace.width
        height: lookingPlace.height
        visible: footer.looking
        model: footer.model
        color: colors.secondaryLabel
        Accessible.role: Accessible.Animation
        Accessible.name: "Looking for Mac"
    }
}
