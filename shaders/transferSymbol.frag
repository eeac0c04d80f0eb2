#version 440
// The demo's particles through the symbol pass: dissolve fragments (kind 1), small squares in the
// artwork colour packed in their code as 0xRRGGBB, and transfer symbols (kind 0), glyphs of the atlas
// (8 columns of 40-pixel cells) indexed by their code. Output is linear and premultiplied.
layout(location = 0) in vec2 local;
layout(location = 1) in float alpha;
layout(location = 2) in float kind;
layout(location = 3) in float tint;
layout(location = 4) flat in float code;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D atlas;

layout(std140, binding = 3) uniform Headroom { float lightHeadroom; } headroom;
// The openings' streak tempo: symbols glint faster while the transfer runs fast.
layout(std140, binding = 4) uniform Tempo { float symbolTempo; } tempo;

const float kAtlasColumns = 8.0;
const float kAtlasRows = 7.0;

vec3 linear(vec3 encoded) {
    return mix(encoded / 12.92, pow((encoded + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), encoded));
}

void main() {
    float a = clamp(alpha, 0.0, 1.0);
    if (kind > 0.5) {
        // Codes are whole numbers up to 2^24, where adding a half would already round.
        float rgb = round(code);
        vec3 colour = vec3(floor(rgb / 65536.0), mod(floor(rgb / 256.0), 256.0), mod(rgb, 256.0)) / 255.0;
        // A square chip with a soft rim a quarter of its size wide.
        vec2 d = abs(local);
        float edge = 1.0 - smoothstep(0.6, 1.0, max(d.x, d.y));
        float level = a * edge;
        fragColor = vec4(linear(colour) * level, level);
        return;
    }
    float index = round(code);
    vec2 cell = vec2(mod(index, kAtlasColumns), floor(index / kAtlasColumns));
    vec2 inCell = local * 0.5 + 0.5;
    float coverage = texture(atlas, (cell + inCell) / vec2(kAtlasColumns, kAtlasRows)).a;
    float glint = 0.85 + 0.15 * sin(6.2831853 * fract(index * 0.137) + 7.0 * clamp(tempo.symbolTempo, 0.0, 3.0));
    vec3 colour = mix(vec3(0.45, 0.75, 1.0), vec3(1.0), 0.35) * glint;
    float level = a * coverage;
    fragColor = vec4(colour * level * max(headroom.lightHeadroom, 1.0), level);
}
