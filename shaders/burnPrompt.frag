#version 440
// The prompt's text over the light. The texture holds gamma-encoded, premultiplied 8-bit colour while
// the target is linear: the colour is linearised before it is lit.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

// The 48-byte prompt frame as it is: pose (centre x, y in points from the top-left, angle, opacity),
// geometry (width, height, bleed, headroom), viewport (width, height in points).
layout(std140, binding = 0) uniform BurnPromptFrame { vec4 lanes[3]; } prompt;
#define pose lanes[0]
#define geometry lanes[1]
#define viewport lanes[2].xy
layout(binding = 1) uniform sampler2D text;

vec3 linearised(vec3 encoded) {
    return mix(encoded / 12.92, pow((encoded + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), encoded));
}

void main() {
    vec4 texel = texture(text, texCoord);
    vec3 straight = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float a = texel.a * clamp(prompt.pose.w, 0.0, 1.0);
    float lift = min(1.25, max(prompt.geometry.w, 1.0));
    fragColor = vec4(linearised(straight) * a * lift, a);
}
