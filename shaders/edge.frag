#version 440
// The edge light over the whole target. Built twice: as the side and bottom light, and with PLUME
// defined as the recovery plume, which reads geometry and motion.x as its own (see below).
// Output is linear extended-range colour, premultiplied; values up to lightHeadroom exceed white.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColor;

// The 144-byte effect frame, uploaded as it is: nine four-float lanes, named below.
layout(std140, binding = 0) uniform EffectFrame { vec4 lanes[9]; } frame;
#define geometry lanes[0]
#define motion lanes[1]
#define approach lanes[2].x
#define pulsePhase lanes[2].y
#define pulsePull lanes[2].z
#define gradient lanes[3]
#define tint lanes[4].x
#define expansion lanes[4].y
#define visibility lanes[4].w
#define bottom lanes[5].x
#define lightHeadroom lanes[5].y
#define burnBreathPhase lanes[6].x

const vec3 restingColour = vec3(0.30, 0.45, 1.00);
const vec3 dropZoneColour = vec3(0.75, 0.40, 1.00);
const vec3 receiptColour = vec3(0.20, 1.00, 0.45);
const vec3 burnColour = vec3(1.00, 0.38, 0.10);

vec4 premultiplied(vec3 colour, float level) {
    float peak = max(frame.lightHeadroom, 1.0);
    float alpha = clamp(level, 0.0, 1.0);
    return vec4(colour * min(level, peak), alpha);
}

#ifdef PLUME
void main() {
    // geometry: the area's height and width, the lift height, intensity; motion.x: progress 0...1.
    // A soft column rises from the middle of the bottom edge by the lift height and fades as it goes.
    vec2 size = max(vec2(frame.geometry.y, frame.geometry.x), vec2(1.0));
    float progress = clamp(frame.motion.x, 0.0, 1.0);
    vec2 p = (uv - vec2(0.5, 1.0)) * size; // points from the bottom middle, y up is negative
    float top = frame.geometry.z * (0.35 + 0.65 * progress);
    float width = 0.12 * size.x * (1.0 + 0.6 * progress);
    float column = exp(-(p.x * p.x) / (2.0 * width * width)) * smoothstep(-top - 40.0, -top + 20.0, p.y);
    float envelope = sin(3.14159 * progress);
    float level = frame.geometry.w * envelope * column;
    fragColor = premultiplied(mix(restingColour, vec3(1.0), 0.4 * column), level * max(frame.lightHeadroom, 1.0));
}
#else
void main() {
    bool onBottom = frame.bottom > 0.5;
    float travel = max(frame.geometry.x, 1.0);
    // Points from the lit edge: the left edge of the target for a side light, the bottom for the burn edge.
    float fromEdge = onBottom ? (1.0 - uv.y) * travel : uv.x * travel;
    float along = onBottom ? uv.x : uv.y;

    float reach = 10.0 + 46.0 * clamp(frame.approach, 0.0, 1.0) + 30.0 * frame.expansion;
    float pulse = 1.0 + 0.25 * frame.pulsePull * sin(frame.pulsePhase);
    float breath = onBottom ? 1.0 + 0.15 * sin(frame.burnBreathPhase) : 1.0;
    float core = exp(-fromEdge / 3.0);
    float glow = exp(-fromEdge / reach);
    // A gentle swell along the edge so the light reads as a band, brightest at its middle.
    float swell = 0.75 + 0.25 * cos((along - 0.5) * 3.14159);
    float level = frame.geometry.w * frame.visibility * pulse * breath * swell * (0.7 * glow + 0.9 * core);

    vec3 colour = mix(restingColour, dropZoneColour, clamp(frame.gradient.w, 0.0, 1.0));
    colour = mix(colour, receiptColour, clamp(frame.tint, 0.0, 1.0));
    colour = onBottom ? mix(colour, burnColour, 0.8) : colour;
    // The core burns towards white as the light exceeds standard range.
    colour = mix(colour, vec3(1.0), 0.5 * core);
    fragColor = premultiplied(colour, level * max(frame.lightHeadroom, 1.0));
}
#endif
