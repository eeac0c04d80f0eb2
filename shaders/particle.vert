#version 440
// Instanced quads of six vertices, one instance per particle glyph of the current batch.
// Glyph positions are points in the pass's edge frame: x on the travel axis (the lit edge at
// x = travel length), y along the edge. A side layout whose third length is 0 is turned over: x then
// runs from the target's left side, as the demo's right opening and its stage particles place them.
layout(location = 0) out vec2 local;
layout(location = 1) out float alpha;
layout(location = 2) out float kind;
layout(location = 3) out float tint;
// Flat: a packed colour must arrive exactly, not interpolated.
layout(location = 4) flat out float code;

// Up to 128 glyphs of 32 bytes as they are: per glyph, geometry (centre x, y; width, height) then
// optics (angle, alpha, code, kind).
layout(std140, binding = 0) uniform Glyphs { vec4 lanes[256]; } batch;
// x, y: travel and edge lengths; z: 1 for the phone layout, 0 for the turned-over one.
layout(std140, binding = 1) uniform Layout { vec4 lengths; } layoutBlock;
// x: receipt tint, y: > 0.5 on the bottom edge, z: streak clock.
layout(std140, binding = 2) uniform Shading { vec4 values; } shading;

void main() {
    vec4 glyphGeometry = batch.lanes[2 * gl_InstanceIndex];
    vec4 glyphOptics = batch.lanes[2 * gl_InstanceIndex + 1];
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 corner = corners[gl_VertexIndex];
    float angle = glyphOptics.x;
    vec2 half_ = 0.5 * glyphGeometry.zw * corner;
    vec2 edgePoint = glyphGeometry.xy + vec2(cos(angle) * half_.x - sin(angle) * half_.y,
                                               sin(angle) * half_.x + cos(angle) * half_.y);
    vec2 lengths = max(layoutBlock.lengths.xy, vec2(1.0));
    float fromEdge = (lengths.x - edgePoint.x) / lengths.x;
    float along = edgePoint.y / lengths.y;
    // Target uv with the top-left corner at (0, 0).
    bool turned = layoutBlock.lengths.z < 0.5;
    vec2 uv = shading.values.y > 0.5 ? vec2(along, 1.0 - fromEdge) : vec2(turned ? 1.0 - fromEdge : fromEdge, along);
    gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
    local = corner;
    alpha = glyphOptics.y;
    kind = glyphOptics.w;
    code = glyphOptics.z;
    tint = shading.values.x;
}
