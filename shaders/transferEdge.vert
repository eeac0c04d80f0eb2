#version 440
// The edge light's full-target triangle for one of the demo's two openings: the left opening as the
// edge light draws it, the right one turned over left to right, so the light comes from the right edge.
// uv runs from the top-left corner (0, 0) to the bottom-right (1, 1) as the edge fragment reads it.
layout(location = 0) out vec2 uv;

// 1 for the right opening.
layout(std140, binding = 0) uniform Side { uint mirrored; } side;

void main() {
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    uv = vec2(side.mirrored != 0u ? 1.0 - corner.x : corner.x, corner.y);
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
