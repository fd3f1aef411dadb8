/*
 * Turns a polyline with a width at its points into closed outline contours, for a round pen and
 * for a flat one. startContour and go collect the points along with a table of widths by arc
 * length, and process then writes the outline into shape. The round pen walks the polyline forward
 * and then backward, gathers offset points in part, and fits them into a single contour whenever a
 * corner ends the run. The flat pen cuts the polyline into pieces and adds a contour for each.
 * TrRender goes the other way, sampling contours into points, which the round pen needs to smooth
 * its input.
 */
#include "tessaron/pathlib/ContourBrush.h"

#include <cmath>

#include "tessaron/geometry/Curve.h"
#include "tessaron/curves/Approx.h"
#include "tessaron/pathlib/ContourSimplify.h"

namespace ts {

namespace {

// A point beyond the end of the width table counts as width 0, so a short table is no error.
double _width(const std::vector<Point>& values, size_t i) { return i < values.size() ? values[i].y : 0; }

double _round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Handle length of a quarter circle of radius 1 drawn as one cubic.
constexpr double kQuarterCircle = 0.551915024494;
// Handle length of a half circle of radius 1 drawn as one cubic (the pen's caps).
constexpr double kHalfCircle = 1.379787561235;

// d turned a quarter to the right, with y pointing up: (1, 0) gives (0, -1). The length is kept,
// so a unit direction gives a unit normal.
Point _right(const Point& d) { return Point(d.y, -d.x); }

double _cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

// Where the line through a along m meets the line through b along v; a when they do not meet.
Point _meet(const Point& a, const Point& m, const Point& b, const Point& v) {
    // The factor along m is cross(b - a, v) / cross(m, v). With a = (0, 0), m = (1, 0), b = (5, 5)
    // and v = (0, 1) it is 5 / 1, and the lines meet at (5, 0). Parallel lines make the divisor 0.
    const double den = _cross(m, v);
    if (den == 0 || !std::isfinite(den)) return a;
    return a + m * (_cross(b - a, v) / den);
}

// Fits cubics through the points into an open contour and samples it back.
std::vector<Point> _smoothed(const std::vector<Point>& pts) {
    Contour fit;
    fit.open = true;
    {
        // The inner block ends the fitter's life before fit is sampled.
        ApproxCurves approx(fit);
        approx.start(pts.front(), nullptr, nullptr);
        for (size_t i = 1; i < pts.size(); ++i)
            approx.go(pts[i], i + 1 == pts.size());
    }
    std::vector<Point> out;
    ContourBrush::renderContour(out, fit, 10);
    return out;
}

} // namespace

bool TrRender::contour_begin(bool, int count) {
    if (!points) return false;
    if (count > 0) points->reserve(points->size() + static_cast<size_t>(resolution) * count);
    return true;
}

void TrRender::move(const Point& p, bool) {
    if (!points) return;
    points->push_back(p);
    first_ = p;
}

void TrRender::line(const Point& p, bool) {
    if (!points) return;
    if (!points->empty()) {
        const Point a = points->back();
        const double len = std::hypot(p.x - a.x, p.y - a.y);
        if (len > 7.5) {
            // Long lines are cut into steps of about 5 units: a length of 12 gives n = 2 and one
            // extra point halfway. Above 7.5 n is at least 2, so there is always something to
            // insert.
            const int n = static_cast<int>(_round_half_away(len / 5));
            for (int i = 1; i < n; ++i)
                points->push_back(a + (p - a) * (static_cast<double>(i) / n));
        }
    }
    points->push_back(p);
}

void TrRender::curve(const Point& c1, const Point& c2, const Point& p, bool smooth) {
    if (!points) return;
    const Point start = points->empty() ? p : points->back();
    Point rendered[40];
    const unsigned n = Curve(start, c1, c2, p).render(rendered, static_cast<unsigned>(resolution));
    // Samples go through line, so a step longer than 7.5 is subdivided as well.
    for (unsigned i = 0; i < n && i < 40; ++i)
        line(rendered[i], smooth);
}

void TrRender::closepath() {
    if (!points || points->empty()) return;
    const Point& last = points->back();
    // A contour that already ends on its first point gets no second copy of it.
    if (std::fabs(last.x - first_.x) < 1e-5 && std::fabs(last.y - first_.y) < 1e-5) return;
    line(first_, false);
}

void ContourBrush::startContour(const Point& p, double width) {
    points.assign(1, p);
    values.assign(1, Point(0, width));
}

// Adds one entry to both lists, so they stay parallel. The x of values grows by the straight
// distance: from (0, 0) to (3, 4) it rises by 5.
void ContourBrush::go(const Point& p, double width) {
    const double last = values.empty() ? 0 : values.back().x;
    const double step = points.empty() ? 0 : std::hypot(p.x - points.back().x, p.y - points.back().y);
    points.push_back(p);
    values.emplace_back(last + step, width);
}

void ContourBrush::addNode(Node::NodeType kind, const Point& p) {
    if (!contour) return;
    const auto onCurve = [](Node::NodeType k) { return k == Node::Move || k == Node::On; };
    if (!contour->nodes.empty()) {
        const Node& last = contour->nodes.back();
        // Two on-curve nodes on one spot would form an empty segment, so the second is dropped.
        // Handles pass even when they coincide with a node, because a curve needs both of them.
        if (onCurve(kind) && onCurve(last.kind) && last.point == p) return;
    }
    contour->nodes.emplace_back(kind, p);
}

// Linear interpolation in a table that must be sorted by x; outside its range the nearest end
// value holds. With entries (0, 2) and (10, 4), s = 5 gives 3. The search keeps s strictly between
// the x of lo and the x of hi.
double ContourBrush::getValue(const std::vector<Point>& values, double s) {
    if (values.empty()) return 0;
    if (s <= values.front().x) return values.front().y;
    if (s >= values.back().x) return values.back().y;
    size_t lo = 0, hi = values.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (values[mid].x == s) return values[mid].y;
        if (values[mid].x < s)
            lo = mid;
        else
            hi = mid;
    }
    const double span = values[hi].x - values[lo].x;
    if (span <= 0) return values[lo].y;
    const double f = (s - values[lo].x) / span;
    return values[lo].y + (values[hi].y - values[lo].y) * f;
}

void ContourBrush::renderContour(std::vector<Point>& points, const Contour& contour, int resolution) {
    TrRender r(&points, resolution);
    contour.send(r);
}

ContourBrushRound::ContourBrushRound() {
    part.reserve(2000);
    Contour c;
    c.open = false;
    // Everything the round pen draws goes into this one contour. process does not empty it, so a
    // second call appends to the same nodes.
    contour = &shape.addContour(c);
}

void ContourBrushRound::load(size_t a, size_t b) {
    prevPoint = points[a];
    curPoint = points[b];
    prevWidth = _width(values, a);
    curWidth = _width(values, b);
}

void ContourBrushRound::circle(const Point& p, double w) {
    const double k = kQuarterCircle * w;
    addNode(Node::Move, p + Point(w, 0));
    addNode(Node::Curve, p + Point(w, k));
    addNode(Node::Curve, p + Point(k, w));
    addNode(Node::On, p + Point(0, w));
    addNode(Node::Curve, p + Point(-k, w));
    addNode(Node::Curve, p + Point(-w, k));
    addNode(Node::On, p + Point(-w, 0));
    addNode(Node::Curve, p + Point(-w, -k));
    addNode(Node::Curve, p + Point(-k, -w));
    addNode(Node::On, p + Point(0, -w));
    addNode(Node::Curve, p + Point(k, -w));
    // No on-curve node follows the last two handles: the contour is closed, so the fourth arc ends
    // on the move node.
    addNode(Node::Curve, p + Point(w, -k));
}

// Draws a single segment as a straight band with one radius, the mean of both widths: 2 and 4 give
// 3 at both ends. A missing cap leaves a straight edge across that end.
void ContourBrushRound::twoPoints() {
    const Point& p0 = points[0];
    const Point& p1 = points[1];
    const double r = (_width(values, 0) + _width(values, 1)) / 2;
    const Point d = (p1 - p0).direction();
    const Point g = _right(d) * r;
    // Both handles of a cap lie this far out, and the middle of the cubic reaches 0.75 of it, so
    // the tip stands about 1.035 radii beyond the end point.
    const Point k = d * (kHalfCircle * r);
    const Point r0 = p0 + g, r1 = p1 + g, l0 = p0 - g, l1 = p1 - g;
    addNode(Node::Move, r0);
    addNode(Node::On, r1);
    if (!noEndCap) {
        addNode(Node::Curve, r1 + k);
        addNode(Node::Curve, l1 + k);
    }
    addNode(Node::On, l1);
    addNode(Node::On, l0);
    if (!noStartCap) {
        addNode(Node::Curve, l0 - k);
        addNode(Node::Curve, r0 - k);
    }
}

// Smooths the path and its width profile separately, the latter as a curve of width over arc
// length. The new points have other arc lengths than the old ones, so the lengths are summed
// afresh and each width is looked up by them. If either fit yields nothing, the input stays as it
// was.
void ContourBrushRound::smooth() {
    std::vector<Point> rendered = _smoothed(points);
    const std::vector<Point> widths = _smoothed(values);
    if (rendered.empty() || widths.empty()) return;
    points.swap(rendered);
    values.clear();
    values.reserve(points.size());
    values.emplace_back(0, widths.front().y);
    double s = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        s += (points[i] - points[i - 1]).len();
        values.emplace_back(s, getValue(widths, s));
    }
}

int ContourBrushRound::process() {
    if (!contour || points.empty()) return 0;
    if (points.size() == 2) {
        twoPoints();
        return 1;
    }
    if (points.size() > 2 && !plain) smooth();
    const size_t n = points.size();
    // Points that smooth away to one (all of them on one spot) draw as a single dab.
    if (n == 1) {
        if (noStartCap && noEndCap) return 0;
        circle(points[0], _width(values, 0));
        return 1;
    }

    // load chooses the end to start from and firstStep reads what it set, so the same stepping
    // code serves both walks.
    load(0, 1);
    firstStep();
    const Point start = runEnd;
    addNode(Node::Move, start);
    for (size_t i = 2; i < n; ++i)
        step(points[i], i + 1 == n, _width(values, i));
    lastStep();

    // Taken before load and firstStep, which overwrite prevDir and segEnd with those of the
    // backward walk.
    const Point endCap = prevDir * (kHalfCircle * _width(values, n - 2));
    const Point endCap1 = segEnd + endCap;
    load(n - 1, n - 2);
    firstStep();
    if (!noEndCap) {
        addNode(Node::Curve, endCap1);
        addNode(Node::Curve, runEnd + endCap);
    }
    addNode(Node::On, runEnd);
    // points[n - 1] and points[n - 2] are already loaded, so the walk back goes on with n - 3 and
    // ends at 0. With two points left it does not run at all.
    for (size_t i = n - 2; i-- > 0;)
        step(points[i], i == 0, _width(values, i));
    lastStep();

    if (!noStartCap) {
        const Point startCap = prevDir * (kHalfCircle * _width(values, 1));
        // Only handles are added: the cap ends on the move node at start, which closes the
        // outline.
        addNode(Node::Curve, segEnd + startCap);
        addNode(Node::Curve, start + startCap);
    }
    return 1;
}

// Offsets both ends of the first segment by their own widths, so prevDir follows the offset edge
// and not the polyline. From (0, 0) to (10, 0) with widths 1 and 2 the edge runs from (0, -1) to
// (10, -2).
void ContourBrushRound::firstStep() {
    prevSeg = curPoint - prevPoint;
    const Point g = _right(prevSeg.direction());
    runEnd = prevPoint + g * prevWidth;
    segEnd = curPoint + g * curWidth;
    prevDir = (segEnd - runEnd).direction();
    part.assign(1, runEnd);
}

void ContourBrushRound::step(const Point& c, bool last, double wc) {
    if (!last) {
        const Point e = c - curPoint;
        // Points within about 2.8 units of the current one are skipped, as so short a segment
        // gives an unsteady direction. Nothing has been changed yet, so the next point is measured
        // from the same place. The last point must always count, or the outline would stop short.
        if (e.x * e.x + e.y * e.y <= 8) return;
    }
    nextPoint = c;
    nextWidth = wc;
    curSeg = c - curPoint;
    const Point g = _right(curSeg.direction());
    // f is where the new offset edge begins, beside the same polyline point at which the old edge
    // ends in segEnd. The branches below decide how to get from one to the other.
    const Point f = curPoint + g * curWidth;
    nextEnd = c + g * wc;
    curDir = (nextEnd - f).direction();

    const Point& m = prevDir;
    const Point& v = curDir;
    const double t = _cross(m, v); // the sine of the turn, negative to the right
    const double cosine = m.x * v.x + m.y * v.y;
    const double u = std::fabs(t);
    // Nearly straight on, the lines meet far away or not at all: the segment end stands in.
    const auto corner = [&] { return u < 0.08 ? segEnd : _meet(segEnd, m, nextEnd, v); };

    // Turns below about 53 degrees (sine 0.8) do not break the run: the corner becomes one more
    // point for the fitter, which rounds it off. In plain mode every turn is treated as a corner.
    if (!plain && cosine > 0 && u < 0.8) {
        runEnd = corner();
        part.push_back(runEnd);
    } else {
        if (t < 0) {
            // The offset side is the inner side of the turn.
            if (u < 0.7) {
                part.push_back(segEnd);
                processPart();
                runEnd = f;
                addNode(Node::On, runEnd);
            } else {
                runEnd = _meet(segEnd, m, nextEnd, v);
                part.push_back(runEnd);
                processPart();
            }
        } else if (joinStyle == 1 || joinStyle == 2) {
            // A cosine of 0 or less means a turn of 90 degrees or more. At 120 degrees the sine is
            // 0.87, so style 1 clips the corner while style 2 keeps the full mitre until 150
            // degrees.
            const bool clipped = cosine <= 0 && (joinStyle == 1 || u <= 0.5);
            if (clipped) {
                // Both edges are lengthened by the sine times the width and joined by a straight
                // cut. At exactly 90 degrees the two ends fall together on the mitre tip.
                part.push_back(segEnd + m * (t * curWidth));
                processPart();
                runEnd = f - v * (t * curWidth);
                addNode(Node::On, runEnd);
            } else {
                runEnd = corner();
                part.push_back(runEnd);
                processPart();
            }
        } else {
            part.push_back(segEnd);
            processPart();
            // The round join is a single cubic whose handles grow with the turn: at 90 degrees the
            // cosine is 0 and the length is that of a quarter circle.
            const double k = (1 - cosine) * curWidth * kQuarterCircle;
            addNode(Node::Curve, segEnd + m * k);
            addNode(Node::Curve, f - v * k);
            addNode(Node::On, f);
            runEnd = f;
        }
        // The next run begins where the outline now stands, so the fitted pieces connect.
        part.assign(1, runEnd);
    }

    prevDir = curDir;
    segEnd = nextEnd;
    prevPoint = curPoint;
    curPoint = nextPoint;
    prevWidth = curWidth;
    curWidth = nextWidth;
    prevSeg = curSeg;
}

// Fits the gathered run and appends it to the output contour. The first point of part is the one
// the outline has already reached.
void ContourBrushRound::processPart() {
    if (part.empty() || !contour) return;
    ApproxCurves approx(*contour);
    approx.tolerance = 8;
    approx.start(part.front(), nullptr, nullptr);
    for (size_t i = 1; i < part.size(); ++i)
        approx.go(part[i], i + 1 == part.size());
}

// The end of the last edge is still waiting in segEnd, since step adds only corners to part.
void ContourBrushRound::lastStep() {
    part.push_back(segEnd);
    processPart();
}

ContourBrushFlat::ContourBrushFlat(double angleDegrees) {
    const double a = angleDegrees * 0.017453292519943295;
    pen = Point(std::cos(a), std::sin(a));
}

void ContourBrushFlat::makePoints(const Point& p, Point& a, Point& b, double w, bool flip) const {
    const double ww = flip ? -w : w;
    a = p + pen * ww;
    b = p - pen * ww;
}

// Outlines points i to j as one strip: along one edge of the pen, then back along the other. The
// side swaps the edges, so strips drawn in opposite directions still wind the same way.
void ContourBrushFlat::addContour(Shape& out, size_t i, size_t j, bool side) {
    const double e = side ? -1 : 1;
    Contour c;
    if (plain) {
        c.addNode(Node::Move, points[i] + pen * (e * _width(values, i)));
        for (size_t k = i + 1; k <= j; ++k)
            c.addNode(Node::On, points[k] + pen * (e * _width(values, k)));
        for (size_t k = j + 1; k-- > i;)
            c.addNode(Node::On, points[k] - pen * (e * _width(values, k)));
    } else {
        const std::vector<Point> run(points.begin() + static_cast<std::ptrdiff_t>(i),
                                     points.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        const Contour fitted = contourFromPoints(run, 2, false);
        if (fitted.nodes.empty()) return;
        // The fitted form has no width per node, so the width at i serves for the whole piece.
        const Point shift = pen * (e * _width(values, i));
        Contour back = fitted;
        back.reverse();
        for (const Node& n : fitted.nodes)
            c.nodes.emplace_back(n.kind, n.point + shift);
        bool first = true;
        for (const Node& n : back.nodes) {
            // The first node of the way back becomes an on-curve node, which draws the pen's edge
            // across the end instead of starting a new contour.
            c.nodes.emplace_back(first ? Node::On : n.kind, n.point - shift);
            first = false;
        }
        c.nodes.begin()->kind = Node::Move;
    }
    c.open = false;
    out.addContour(c);
}

int ContourBrushFlat::process() {
    const size_t n = points.size();
    if (n < 2) return 0;
    if (n == 2) {
        Contour c;
        c.addNode(Node::Move, points[0] - pen * _width(values, 0));
        c.addNode(Node::On, points[1] - pen * _width(values, 1));
        c.addNode(Node::On, points[1] + pen * _width(values, 1));
        c.addNode(Node::On, points[0] + pen * _width(values, 0));
        shape.addContour(c);
        return 1;
    }
    // Tells on which side of the pen's direction a segment heads. Where that changes, the two
    // edges of the strip swap over, so a new piece has to begin.
    const auto sideOf = [&](const Point& a, const Point& b) {
        const Point d = b - a;
        return pen.x * d.y - pen.y * d.x < 0;
    };
    bool s = sideOf(points[0], points[1]);
    size_t start = 0, prev = 0;
    size_t segments = 0;
    for (size_t k = 1; k < n; ++k) {
        // Repeated points have no direction and would count as a change of side.
        if (points[k] == points[prev]) continue;
        const bool side = sideOf(points[prev], points[k]);
        if (side != s) {
            // The side was first guessed from points 0 and 1, which may coincide; without the
            // count a wrong guess would emit an empty piece. Neighbouring pieces share the point
            // prev, so no gap opens between them.
            if (segments > 0) addContour(shape, start, prev, s);
            start = prev;
            segments = 0;
            s = side;
        }
        ++segments;
        prev = k;
    }
    if (segments > 0) addContour(shape, start, prev, s);
    return 1;
}

} // namespace ts
