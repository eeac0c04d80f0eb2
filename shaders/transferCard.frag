#version 440
// A cube card from its artwork (linear, premultiplied, already brightened): shown up to its visible
// fraction, and dissolved (sending) or assembled (arriving) behind a noisy front that runs across the
// cube's extent as the transfer progresses, with a bright rim where the front passes.
layout(location = 0) in vec2 cardUv;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D artwork;

layout(std140, binding = 0) uniform CardBlock { vec4 lanes[4]; } card;

float hash(vec2 cell) {
    return fract(sin(dot(cell, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 w = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), w.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), w.x), w.y);
}

void main() {
    float visibleFraction = card.lanes[1].y;
    float progress = card.lanes[1].z;
    bool assembling = card.lanes[1].w > 0.5;
    vec2 range = card.lanes[3].xy;
    if (cardUv.x > visibleFraction) {
        discard;
    }
    vec4 texel = texture(artwork, cardUv);
    // Where the front passes this texel: along the cube's extent, with a wobble of about a chip.
    float along = (cardUv.x - range.x) / max(range.y - range.x, 0.001);
    float front = along + 0.05 * (noise(cardUv * vec2(22.0, 19.0)) - 0.5) + 0.03 * sin(cardUv.y * 18.0);
    float passed = progress - front;
    float shown = assembling ? smoothstep(-0.01, 0.01, passed) : 1.0 - smoothstep(-0.01, 0.01, passed);
    if (progress <= 0.0) {
        shown = assembling ? 0.0 : 1.0;
    } else if (progress >= 1.0) {
        shown = assembling ? 1.0 : 0.0;
    }
    float rim = (progress > 0.0 && progress < 1.0) ? exp(-abs(passed) * 90.0) : 0.0;
    float alpha = texel.a * shown;
    vec3 glow = vec3(0.55, 0.75, 1.0) * rim * texel.a * 1.5;
    fragColor = vec4(texel.rgb * shown + glow, max(alpha, min(rim * texel.a, 1.0)));
}
