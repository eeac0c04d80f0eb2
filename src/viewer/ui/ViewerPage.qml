import QtQuick
import tavrin.viewer

// One page of the viewer: its photo where the page's zoom canvas lays it out, under the viewer's drag
// pose. The page model (ViewerPageModel) is none where the list has no page.
Item {
    id: page

    property QtObject model: null
    property size motionOffset: Qt.size(0, 0)
    property real motionScale: 1
    property real motionRotation: 0
    property bool hidesPhoto: false

    Accessible.role: Accessible.Graphic
    Accessible.name: model ? model.title : ""

    Loader {
        active: page.model !== null
        x: active ? page.model.photoRect.x + page.motionOffset.width : 0
        y: active ? page.model.photoRect.y + page.motionOffset.height : 0
        width: active ? page.model.photoRect.width : 0
        height: active ? page.model.photoRect.height : 0
        opacity: page.hidesPhoto ? 0 : 1
        scale: page.motionScale
        rotation: page.motionRotation
        sourceComponent: ViewerPhotoItem {
            canvas: page.model ? page.model.canvas : null
        }
    }
}
