#version 440
// One cube card: two triangles of six vertices, the card's rectangle turned by its tilt about its
// centre, in stage points. cardUv runs over the card from its top-left corner (0, 0).
layout(location = 0) out vec2 cardUv;

// (centre x, centre y, width, height), (tilt, visible fraction, progress, assembling), the viewport,
// the cube's extent in its artwork.
layout(std140, binding = 0) uniform CardBlock { vec4 lanes[4]; } card;

void main() {
    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
    vec2 corner = corners[gl_VertexIndex];
    vec4 frame = card.lanes[0];
    float tilt = card.lanes[1].x;
    vec2 size = max(card.lanes[2].xy, vec2(1.0));
    vec2 local = (corner - 0.5) * frame.zw;
    vec2 p = frame.xy + vec2(cos(tilt) * local.x - sin(tilt) * local.y, sin(tilt) * local.x + cos(tilt) * local.y);
    cardUv = corner;
    gl_Position = vec4(p.x / size.x * 2.0 - 1.0, 1.0 - p.y / size.y * 2.0, 0.0, 1.0);
}
