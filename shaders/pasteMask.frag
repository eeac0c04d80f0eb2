#version 440
// A freshly pasted card seen through its reveal mask: a rounded rectangle centred on the layer whose
// edge is blurred by a Gaussian with a standard deviation of `blur` points. The layer is the card
// padded on every side by the mask's bleed.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 areaSize;      // the layer, in points
    vec2 maskSize;      // the rectangle, in points
    float cornerRadius;
    float blur;
};
layout(binding = 1) uniform sampler2D source;

// Signed distance from a rounded rectangle centred on the origin: negative inside.
float roundedBoxDistance(vec2 point, vec2 halfSize, float radius) {
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 q = abs(point) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

// The normal distribution's cumulative function, in its usual close approximation.
float normalCoverage(float x) {
    return 0.5 * (1.0 + tanh(0.7978845608 * (x + 0.044715 * x * x * x)));
}

void main() {
    vec2 point = (qt_TexCoord0 - 0.5) * areaSize;
    float distance = roundedBoxDistance(point, 0.5 * maskSize, cornerRadius);
    float coverage = normalCoverage(-distance / max(blur, 0.001));
    fragColor = texture(source, qt_TexCoord0) * (coverage * qt_Opacity);
}
