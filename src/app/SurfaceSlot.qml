import QtQuick

// The place of an edge surface around its content: the surface container takes it over; until then
// the content fills it as it is.
Item {
    // The peer's edge: the other phone's surface serves the right edge, the desktop's the left.
    property bool rightEdge: false
    // Room the surface keeps above the bottom for its footer.
    property real footerClearance: 0
    property real fileTavrinInset: 14
}
