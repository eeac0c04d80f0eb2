#version 440
// One triangle that covers the target, made from the vertex index alone (no vertex buffer).
// uv runs from the top-left corner (0, 0) to the bottom-right (1, 1) of the target.
layout(location = 0) out vec2 uv;

void main() {
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    uv = vec2(corner.x, corner.y);
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
