#version 440
// A tile near the lit edge seen through glass in front of the light: its pixels are displaced along
// the light's travel axis by a wave that follows the pull, the light's strength and its pulse, never
// further than 26 points across or 18 points along the edge (the layer's padding).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 layerBounds;        // the layer's rectangle in the tile's points (x, y, width, height)
    vec4 placement;          // the tile's origin inside the surface, the surface's width and height
    float pull;
    float strength;
    float phase;
    vec4 prism;              // the drop-zone gradient of the light
    float transparentMargin; // 1: the tile's surroundings are transparent: no mirroring at its edge
    float bottomEdge;        // 1: the light is on the bottom edge
    float elapsed;
    float reserved;
};
layout(binding = 1) uniform sampler2D source;

const vec2 maxOffset = vec2(26.0, 18.0);

void main() {
    vec2 point = layerBounds.xy + qt_TexCoord0 * layerBounds.zw;
    vec2 tile = layerBounds.zw + 2.0 * layerBounds.xy; // the tile's size: the layer less its padding
    vec2 inSurface = placement.xy + point;
    vec2 surface = max(placement.zw, vec2(1.0));
    bool onBottom = bottomEdge > 0.5;
    float fromEdge = onBottom ? surface.y - inSurface.y : inSurface.x;
    float reach = 0.32 * (onBottom ? surface.y : surface.x);
    float falloff = clamp(strength, 0.0, 1.0) * exp(-max(fromEdge, 0.0) / reach);
    float wave = sin(phase + fromEdge * 0.045 - elapsed * 2.2);
    float push = falloff * (6.0 + 14.0 * clamp(pull, 0.0, 1.0)) * (0.6 + 0.4 * wave);
    float drift = falloff * 5.0 * cos(phase + (onBottom ? inSurface.x : inSurface.y) * 0.03);
    vec2 offset = onBottom ? vec2(drift, push) : vec2(-push, drift);
    offset = clamp(offset, -maxOffset, maxOffset);
    vec2 sampled = point + offset;
    vec2 inTile = step(vec2(0.0), point) * step(point, tile);
    bool withinTile = inTile.x * inTile.y > 0.5;
    if (withinTile && transparentMargin < 0.5) {
        // Content without a margin ends at the tile's edge, where the glass mirrors it.
        sampled = tile - abs(tile - abs(sampled));
    }
    vec2 sampleAt = (sampled - layerBounds.xy) / layerBounds.zw;
    vec4 colour = texture(source, sampleAt);
    // Light caught in the glass, tinted by the drop zone.
    vec3 glint = mix(vec3(0.55, 0.7, 1.0), vec3(0.8, 0.55, 1.0), clamp(prism.w, 0.0, 1.0));
    colour.rgb += glint * colour.a * 0.12 * falloff * max(wave, 0.0);
    if (!withinTile) {
        // Beyond the tile's edge the glass shows only the tile's own content it carries out there:
        // never a mirrored copy.
        vec2 fromTile = step(vec2(0.0), sampled) * step(sampled, tile);
        colour *= fromTile.x * fromTile.y;
    }
    fragColor = colour * qt_Opacity;
}
