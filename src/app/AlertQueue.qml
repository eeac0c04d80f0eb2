import QtQuick

// The window's alerts take turns: one shows at a time, the first to ask, and the others wait in the
// order they asked until those before them are answered.
QtObject {
    // The alerts that want to show, in the order they asked.
    property var waiting: []
    readonly property Item first: waiting.length > 0 ? waiting[0] : null

    function ask(alert) {
        if (waiting.indexOf(alert) < 0) {
            waiting = waiting.concat([alert])
        }
    }

    function withdraw(alert) {
        if (waiting.indexOf(alert) >= 0) {
            waiting = waiting.filter(other => other !== alert)
        }
    }
}
