#pragma once

#include "share/ShareParticles.h"

#include <vector>

namespace tavrin::share {

// One vertex of the particles' triangles: a point and the opacity there.
struct ShareParticleVertex {
    float x = 0;
    float y = 0;
    float opacity = 0;
};

// The triangles of one drawn particle, three vertices each: a fan from its gradient's peak (its x,
// the middle of its height) to the rim, and a `fringe` wide band outside the rim fading to nothing,
// which smooths the edge. The rim has a vertex on the peak's column above and below it, so that every
// triangle of the fan lies on one side of the peak, where the gradient is linear: interpolating the
// vertices' opacities is then exactly the gradient.
void appendShareParticleTriangles(const DrawnShareParticle& particle, double fringe,
                                  std::vector<ShareParticleVertex>& vertices);

// Vertices per particle.
int shareParticleVertexCount();

} // namespace tavrin::share
