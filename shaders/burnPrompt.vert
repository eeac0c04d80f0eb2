#version 440
// The burn prompt's quad: its text box plus bleed, centred at the pose, turned by its angle.
layout(location = 0) out vec2 texCoord;

// The 48-byte prompt frame as it is: pose (centre x, y in points from the top-left, angle, opacity),
// geometry (width, height, bleed, headroom), viewport (width, height in points).
layout(std140, binding = 0) uniform BurnPromptFrame { vec4 lanes[3]; } prompt;
#define pose lanes[0]
#define geometry lanes[1]
#define viewport lanes[2].xy

void main() {
    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
    vec2 corner = corners[gl_VertexIndex];
    vec2 size = prompt.geometry.xy + 2.0 * prompt.geometry.z;
    vec2 offset = (corner - 0.5) * size;
    float angle = prompt.pose.z;
    vec2 point = prompt.pose.xy + vec2(cos(angle) * offset.x - sin(angle) * offset.y,
                                       sin(angle) * offset.x + cos(angle) * offset.y);
    vec2 uv = point / max(prompt.viewport, vec2(1.0));
    gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
    texCoord = corner;
}
