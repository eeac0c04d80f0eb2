#version 440
// A soft round glint, premultiplied, as bright as the screen's headroom allows.
layout(location = 0) in vec2 local;
layout(location = 1) in float alpha;
layout(location = 2) in float kind;
layout(location = 3) in float tint;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 3) uniform Headroom { float lightHeadroom; } headroom;

void main() {
    float falloff = clamp(1.0 - dot(local, local), 0.0, 1.0);
    float a = clamp(alpha, 0.0, 1.0) * falloff * falloff;
    vec3 colour = mix(vec3(0.55, 0.70, 1.0), vec3(0.35, 1.0, 0.55), clamp(tint, 0.0, 1.0));
    // Embers and sparks of the bottom edge (negative kinds) glow warm.
    colour = kind < -0.5 ? vec3(1.0, 0.55, 0.2) : colour;
    fragColor = vec4(colour * a * max(headroom.lightHeadroom, 1.0), a);
}
