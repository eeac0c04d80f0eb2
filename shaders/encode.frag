#version 440
// The last pass: the linear, extended-range light clamped to standard range and encoded as sRGB for
// the window's 8-bit buffer, keeping premultiplied alpha. Built twice: as the edge light's pass into
// its item's framebuffer (the item shows that buffer's first row at the top, so the light, drawn with
// its top row up, is turned over on the way), and with STAGE defined as the material that draws the
// demo's stage straight into the window, at the scene graph's matrix and opacity.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D light;

#ifdef STAGE
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
} ubuf;
#endif

// linear^(1/2.4) for linear in [0.0031308, 1], the range the curve's power part serves: a degree-5
// polynomial in t = linear^(1/8) (three square roots) stands for t^(10/3); it is within 1.4e-7 of the
// power (3.4e-5 of an 8-bit level) and costs a software renderer less than pow's logarithm and exponential.
vec3 powerPart(vec3 linear) {
    vec3 t = sqrt(sqrt(sqrt(linear)));
    return -0.0030889146602855787 +
           t * (0.031483112115840206 +
                t * (-0.15517617950526263 + t * (0.8628263415618452 + t * (0.2960676420198274 + t * -0.03211209798005054))));
}

vec3 encoded(vec3 linear) {
    return mix(linear * 12.92, 1.055 * powerPart(linear) - 0.055, step(vec3(0.0031308), linear));
}

void main() {
    vec4 texel = texture(light, uv);
    float a = clamp(texel.a, 0.0, 1.0);
    vec3 straight = a > 0.0 ? clamp(texel.rgb / a, 0.0, 1.0) : vec3(0.0);
    fragColor = vec4(encoded(straight) * a, a);
#ifdef STAGE
    fragColor *= ubuf.qt_Opacity;
#endif
}
