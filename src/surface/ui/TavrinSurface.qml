import QtQuick
import tavrin.surface
import tavrin.ui
import "WindowPlace.js" as WindowPlace

// The surface a tab lives in: the content, and over it the embers of a burned file and the bottom
// (burn) light with its prompt. The content places the side light itself (TavrinEffectsLight) where it
// belongs in its own layering, the header its light (TavrinHeaderLight) and the tab its burn prompt
// (TavrinBottomPrompt). The surface clips what it holds and tells its view where it is laid out in the
// window.
Item {
    id: surface

    required property SurfaceView view
    readonly property SurfaceLights lights: view.lights
    default property alias content: contentArea.data

    clip: true

    Component.onCompleted: view.appear()
    Component.onDestruction: {
        if (view)
            view.disappear();
    }

    Binding {
        target: surface.view
        property: "onScreen"
        value: surface.OnScreen.shown
    }
    // Where the surface lies in the window, re-read when it or anything it lies in moves, or it resizes.
    Binding {
        target: surface.lights
        property: "layoutFrame"
        value: WindowPlace.rect(surface, 0, 0, surface.width, surface.height)
    }
    Item {
        id: contentArea
        anchors.fill: parent
    }
    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Embers
        feed: surface.lights.embersFeed
        enabled: false
        Accessible.ignored: true
    }
    TavrinLight {
        anchors.fill: parent
        pass: TavrinLight.Bottom
        feed: surface.lights.bottomFeed
        enabled: false
        Accessible.ignored: true
    }
}
