import QtQuick
import tavrin.share
import tavrin.ui

// The footer under the stage: the paired desktop's row (its name or state, the progress while
// sending, Retry, the check once it arrived) and, after a failed transfer, what to do.
Rectangle {
    id: footer

    required property ShareSheet model
    readonly property Environment environment: model.environment
    readonly property bool largeText: environment.accessibilityTextSize

    Palette {
        id: colors
        dark: footer.model.environment.dark
    }

    height: column.height + 12 + 6
    color: colors.background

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
                width: retry.visible ? retry.width : (looking.visible || check.visible ? 36 : 0)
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
                ShareActivityIndicator {
                    id: looking
                    anchors.centerIn: parent
                    visible: footer.model.accessory === ShareSheet.Looking
                    width: 24
                    height: 24
                    model: footer.model
                    color: colors.secondaryLabel
                    Accessible.role: Accessible.Animation
                    Accessible.name: "Looking for Mac"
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
