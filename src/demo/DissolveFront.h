#pragma once

#include <QPointF>
#include <QSizeF>

namespace tavrin::demo {

// The noisy front that sweeps across the artwork during a transfer. A chip dissolves when the
// transfer's progress passes its threshold. Pure and deterministic; never build it with fast maths.
struct DissolveFront {
    QSizeF cardSize;          // the card in points
    double displayScale = 1;  // pixels per point

    // The progress at which the front passes a chip at `position` (unit artwork coordinates): along the
    // cube's horizontal extent with a wobble that grows to the right, always within 0.002...0.998.
    double threshold(QPointF position) const;

    // 2-D value noise in -1...1 over a hashed integer lattice. The lattice hash wraps in 32-bit unsigned
    // arithmetic, so negative cells hash like any other. `upper` takes the hash's upper 16 bits.
    static double noise(double x, double y, bool upper);
    static double latticeValue(long long i, long long j, bool upper);
};

} // namespace tavrin::demo
