#version 440
// The last pass: the linear, extended-range light clamped to standard range and encoded as sRGB for
// the window's 8-bit buffer, keeping premultiplied alpha. The item shows its buffer's first row at the
// top, so the light, drawn with its top row up, is turned over on the way.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D light;

vec3 encoded(vec3 linear) {
    return mix(linear * 12.92, 1.055 * pow(linear, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), linear));
}

void main() {
    vec4 texel = texture(light, uv);
    float a = clamp(texel.a, 0.0, 1.0);
    vec3 straight = a > 0.0 ? clamp(texel.rgb / a, 0.0, 1.0) : vec3(0.0);
    fragColor = vec4(encoded(straight) * a, a);
}
