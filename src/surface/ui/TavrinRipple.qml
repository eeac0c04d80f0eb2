import QtQuick
import tavrin.surface

// The refraction of one tile, drawn over refraction.layerRect: the tile padded so the shader may draw
// up to (26, 18) points beyond it. `source` holds the tile's pixels over that rectangle
// (TavrinRefracted makes it).
ShaderEffect {
    required property TavrinRefraction refraction
    property var source: null

    property vector4d layerBounds: refraction?.layerBounds ?? Qt.vector4d(0, 0, 0, 0)
    property vector4d placement: refraction?.placement ?? Qt.vector4d(0, 0, 0, 0)
    property real pull: refraction?.pull ?? 0
    property real strength: refraction?.strength ?? 0
    property real phase: refraction?.phase ?? 0
    property vector4d prism: refraction?.prism ?? Qt.vector4d(0, 0, 0, 0)
    property real transparentMargin: refraction?.transparentMargin ?? 0
    property real bottomEdge: refraction?.bottom ?? 0
    property real elapsed: refraction?.elapsed ?? 0
    property real reserved: 0

    fragmentShader: "qrc:/tavrin/shaders/tavrinRipple.frag.qsb"
}
