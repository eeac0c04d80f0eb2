#version 440
// The demo's dark ruled stage, sampled from its rasterised grid. Near an opening that glows the lines
// bend toward it, as if seen through the light, and the bend breathes with the opening's pulse.
// Output is linear and opaque; the grid is an sRGB texture, which the sampler decodes.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D grid;

// viewport: stage width and height in points, display scale, headroom; per opening (pulsePull,
// intensity, pulsePhase, age) and its gradient lane.
layout(std140, binding = 0) uniform GridBlock { vec4 lanes[5]; } block;
#define viewport lanes[0]
#define leftOpening lanes[1]
#define leftGradient lanes[2]
#define rightOpening lanes[3]
#define rightGradient lanes[4]

// How far the grid bends toward an opening, in points, at a distance from its edge.
float bend(vec4 opening, vec4 gradient, float fromEdge, float along, float height) {
    float reach = 40.0 + 50.0 * opening.x;
    float pulse = 1.0 + 0.2 * opening.x * sin(opening.z + 0.8 * opening.w);
    float swell = 0.6 + 0.4 * cos((along / max(height, 1.0) - 0.5) * 3.14159);
    return opening.y * (10.0 + 6.0 * gradient.x) * pulse * swell * exp(-fromEdge / reach);
}

void main() {
    vec2 size = max(block.viewport.xy, vec2(1.0));
    vec2 p = uv * size;
    float left = bend(block.leftOpening, block.leftGradient, p.x, p.y, size.y);
    float right = bend(block.rightOpening, block.rightGradient, size.x - p.x, p.y, size.y);
    // Lines are drawn away from the light: toward the left edge near the left opening, and so on.
    vec2 q = p + vec2(left - right, (p.y - 0.5 * size.y) * 0.004 * (left + right));
    fragColor = vec4(texture(grid, q / size).rgb, 1.0);
}
