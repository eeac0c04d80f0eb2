#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

namespace tavrin::cube {

// The three shapes a cue's curve takes.
enum class CueShape {
    // Rises from the cube, turns level and runs on straight (the default).
    Rising,
    // Starts steeply downward, turns level and runs on straight.
    DropsThenTurns,
    // Starts level and bends downward, all arc.
    CurvesDown,
};

// The curve a cue runs along: an arc whose horizontal extent is the cue's length L, then (except for
// CurvesDown) a straight run. Its parameter t is scaled so that the arc spans t in [0, L]; one unit of t
// is |turnRate * radius| points of path on the arc and the straight run alike, so the length of the path
// is linear in t. Points are relative to the cue's origin, y pointing down, mirrored for leftward cues.
// Negative t continues the arc backward behind the origin.
struct CueRoute {
    double direction = 1; // +1 rightward, -1 leftward
    double length = 0;    // L
    double startAngle = 0;
    double endAngle = 0;
    double turnRate = 0; // heading change per unit of t
    double radius = 0;   // signed
    QPointF center;
    double arcEnd = 0;   // T, where the arc ends
    bool arcOnly = false;

    static CueRoute make(CueShape shape, bool rightward, double length);

    // Points of path per unit of t, on the arc and the straight run.
    double pathScale() const;
    QPointF point(double t) const;
    // The heading at t (radians, y down), mirrored for leftward routes so a glyph rotated by it stands
    // upright on either side.
    double heading(double t) const;
    // The route parameter at which the route has moved `x` points sideways from its origin.
    double distance(double horizontalTravel) const;
    // The stroke from s0 to h, as a polyline fine enough to look smooth.
    QPainterPath path(double from, double through) const;
};

// One glyph's outline, centred on its advance centre and vertically on the font's (ascent - descent)/2.
struct CueGlyph {
    double center = 0; // x of the advance centre along the line
    QPainterPath outline;
};

// One shaped text line of a cue.
struct CueLabel {
    double width = 0; // typographic width
    std::vector<CueGlyph> glyphs;
};

// Where one glyph of a label is drawn.
struct PlacedGlyph {
    const QPainterPath* outline = nullptr;
    QPointF position;
    double rotation = 0; // radians
    double horizontalScale = 1;
    double verticalScale = 1;
};

// What a cue draws at one travel: the stroked route with its arrow head, the stroke width and the
// glyphs of its lines laid along the route.
struct CueDrawing {
    QPainterPath stroke;
    double strokeWidth = 0;
    std::vector<PlacedGlyph> glyphs;
    bool empty() const { return stroke.isEmpty() && glyphs.empty(); }
};

struct CueMetrics {
    double lineHeight = 0; // between two label lines
    double stemWidth = 2;  // of a stem of the label font; the stroke is as wide
};

// The drawing of a cue of `length` at `travel`, relative to its origin. `labels` are the lines, first
// line outermost; the outlines they point to must outlive the drawing.
CueDrawing cueDrawing(CueShape shape, bool rightward, double length, double travel, bool slidesUnderCube,
                      const std::vector<const CueLabel*>& labels, const CueMetrics& metrics);

} // namespace tavrin::cube
