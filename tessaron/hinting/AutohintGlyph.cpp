/*
 * Finds stem hints and ghost hints for a glyph from its outline. The contour calls turn edges
 * close to an axis into segments and note where the outline turns in y. run() then merges segments
 * into candidates, pairs candidates of opposite direction into stems, adds ghost hints for zone
 * edges left without a stem and sends the hints to the output. layer_begin() clears the glyph's
 * data, so it comes before the contours and run() after them, while zones and units per em carry
 * over. A curve's end tangent waits until the next step is known.
 */
#include "tessaron/hinting/AutohintGlyph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ts {

namespace {

// Within four units in the last place, so that a contour that returns to its start through
// arithmetic is still seen as closed on itself.
bool nearlyEqual(double a, double b)
{
    if (a == b)
        return true;
    double m = std::max(std::fabs(a), std::fabs(b));
    double ulp = std::nextafter(m, std::numeric_limits<double>::infinity()) - m;
    return std::fabs(a - b) <= 4 * ulp;
}

bool samePoint(const Point& a, const Point& b) { return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y); }

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

} // namespace

bool hintEdgesEqual(const Hint& a, const Hint& b)
{
    return std::fabs(a.v0() - b.v0()) <= 1e-5 && std::fabs(a.v1() - b.v1()) <= 1e-5;
}

int encoding_code(const std::string& name, const std::map<unsigned, std::string>* encoding)
{
    if (!encoding || name.empty())
        return -1;
    for (const auto& e : *encoding)
        if (e.second == name)
            return static_cast<int>(e.first);
    return -1;
}

AutohintGlyphOrvanta::AutohintGlyphOrvanta(const Options::T1Autohint& options, Transfer* output)
    : AutohintGlyph(options, output)
{
    init();
}

AutohintGlyphOrvanta::~AutohintGlyphOrvanta() = default;

void AutohintGlyphOrvanta::init()
{
    unitsPerEm = 1000;
    hCandidates.reserve(500);
    vCandidates.reserve(500);
    hSegments.reserve(500);
    vSegments.reserve(500);
    blueVectors.reserve(500);
    extremes.reserve(200);
    acceptHints = false;
    closePending = false;
}

void AutohintGlyphOrvanta::font_value(int id, double value)
{
    if (id == 0)
        unitsPerEm = value;
}

void AutohintGlyphOrvanta::zone(double position, double width, bool top, bool isType1, bool isFamily,
                                const std::string&, const std::map<unsigned short, short>&)
{
    if (!isType1 || isFamily)
        return;
    Zone z;
    z.position = position;
    z.width = width;
    z.top = top;
    zones.push_back(z);
}

bool AutohintGlyphOrvanta::layer_begin(double, double, const std::string&, bool, bool, int)
{
    hCandidates.clear();
    vCandidates.clear();
    hSegments.clear();
    vSegments.clear();
    blueVectors.clear();
    extremes.clear();
    hHints.clear();
    vHints.clear();
    points.clear();
    points.reserve(1024);
    glyphBox = Rect();
    segmentBox = Rect();
    return true;
}

bool AutohintGlyphOrvanta::contour_begin(bool open, int)
{
    justMoved = lastWasCurve = lastWasOff = false;
    return !open;
}

void AutohintGlyphOrvanta::hint(double position, double width, bool horizontal)
{
    if (!acceptHints)
        return;
    Hint h;
    h.v = position;
    h.dv = width;
    h.horizontal = horizontal;
    (horizontal ? hHints : vHints).push_back(h);
}

void AutohintGlyphOrvanta::addPoint(const Point& p, bool start)
{
    if (points.size() == points.capacity())
        points.reserve(points.size() + points.size() / 2 + 1);
    points.push_back({p, start});
    glyphBox |= p;
}

void AutohintGlyphOrvanta::move(const Point& p, bool)
{
    addPoint(p, true);
    // With `previous` equal to the start, the first processCusp() of the contour sees no change in
    // y and records nothing; the start point is dealt with in contour_end().
    startPoint = currentOn = previous = firstAfterStart = secondAfterStart = p;
    firstIsCurve = closePending = lastWasOff = lastWasCurve = false;
    justMoved = true;
}

void AutohintGlyphOrvanta::line(const Point& p, bool)
{
    addPoint(p, false);
    if (lastWasCurve)
        processVector(previous, currentOn, 2, false);
    processCusp(previous, currentOn, p);
    processVector(currentOn, p, lastWasOff ? 2 : 0, false);
    if (justMoved)
        firstAfterStart = p;
    previous = currentOn;
    currentOn = p;
    lastWasOff = justMoved = lastWasCurve = closePending = false;
}

void AutohintGlyphOrvanta::off(const Point& p, bool)
{
    addPoint(p, false);
    if (lastWasCurve)
        processVector(previous, currentOn, 2, false);
    if (!lastWasOff)
        processCusp(previous, currentOn, p);
    processVector(currentOn, p, 1, false);
    if (justMoved)
        firstAfterStart = p;
    previous = p;
    lastWasOff = true;
    justMoved = lastWasCurve = closePending = false;
}

void AutohintGlyphOrvanta::curve(const Point& c1, const Point& c2, const Point& p, bool)
{
    // Comes first because it needs the previous curve's points, which are replaced below. Its
    // answer makes the tangent leaving the joint long as well as the one arriving there.
    bool joined = finishCurve(true, c1, c2);
    processCusp(previous, currentOn, c1);
    processVector(currentOn, c1, 1, joined);
    if (justMoved) {
        firstAfterStart = c1;
        secondAfterStart = c2;
        firstIsCurve = true;
    }
    curveControl1 = c1;
    previous = c2;
    currentOn = p;
    lastWasCurve = true;
    lastWasOff = justMoved = false;
    addPoint(c1, false);
    addPoint(c2, false);
    if (!closePending)
        addPoint(p, false);
    else
        glyphBox |= p;
    closePending = false;
}

void AutohintGlyphOrvanta::contour_end(bool)
{
    if (samePoint(currentOn, startPoint)) {
        finishCurve(firstIsCurve, firstAfterStart, secondAfterStart);
    } else {
        if (lastWasCurve)
            processVector(previous, currentOn, 2, false);
        processCusp(previous, currentOn, startPoint);
        processVector(currentOn, startPoint, lastWasOff ? 2 : 0, false);
    }
    processCusp(currentOn, startPoint, firstAfterStart);
    closePending = false;
}

// Adds the end tangent of the last curve; q1 and q2 are the control points of the curve that
// follows. The answer is true where the joint is smooth, lies along an axis and has both curves on
// the same side, so an inflection gives false.
bool AutohintGlyphOrvanta::finishCurve(bool join, const Point& q1, const Point& q2)
{
    if (!lastWasCurve)
        return false;
    bool result = false;
    if (join && (currentOn - previous).collinear(q1 - currentOn)) {
        Point d = (q1 - previous).direction();
        if (d.x == 0 && d.y != 0) {
            result = sign(currentOn.x - curveControl1.x) == sign(currentOn.x - q2.x);
        } else if (d.y == 0 && d.x != 0) {
            // With the last curve's first control point at y 600, the joint at 700 and q2 at 600,
            // both signs are 1 and 700 is noted as a top extreme. With q2 at 800 the signs differ
            // and nothing is noted.
            if (sign(currentOn.y - curveControl1.y) == sign(currentOn.y - q2.y)) {
                extremes.push_back({currentOn.y, currentOn.y > curveControl1.y, false});
                result = true;
            }
        }
    }
    processVector(previous, currentOn, 2, result);
    return result;
}

void AutohintGlyphOrvanta::processCusp(const Point& p, const Point& q, const Point& r)
{
    // The product of the two steps is positive while the outline keeps rising or falling. For y
    // values 0, 700 and 100 the steps are -700 and 600, so 700 is noted as a top extreme.
    double a = p.y - q.y, b = q.y - r.y;
    if (std::fabs(a) <= 1e-5 || std::fabs(b) <= 1e-5 || a * b > 0)
        return;
    extremes.push_back({q.y, q.y > r.y, false});
}

// `kind` says how the edge is placed: 0 takes it whole, 1 anchors it at `a` and 2 at `b`. Edges
// outside both slope limits add no segment.
void AutohintGlyphOrvanta::processVector(const Point& a, const Point& b, int kind, bool longTangent)
{
    if (samePoint(a, b))
        return;
    const Point d = b - a;
    const Point u = d.direction();
    // Stretches a tangent beyond its control arm: an arm from y 100 to 150 counts as 100 to 165,
    // or to 215 at a smooth joint.
    const double factor = longTangent ? 2.3 : 1.3;
    const bool atStart = options && options->flag1 && kind == 0;
    // Both directions share one construction with the axes exchanged: `across` is the
    // coordinate the edge sits at, `along` the one it runs in.
    auto make = [&](double aAcross, double aAlong, double bAcross, double bAlong, double dAlong, double off) {
        Segment s;
        s.straight = std::fabs(off) <= 1e-5;
        // The extent keeps the real end points for the coverage cells, while `start` and `end`
        // hold the stretched run that gives the candidate its length.
        s.extentStart = aAlong;
        s.extentEnd = bAlong;
        if (kind == 0) {
            s.position = atStart ? aAcross : (aAcross + bAcross) / 2;
            s.start = aAlong;
            s.end = bAlong;
        } else if (kind == 1) {
            s.position = aAcross;
            s.start = aAlong;
            s.end = aAlong + factor * dAlong;
        } else {
            s.position = bAcross;
            s.start = bAlong - factor * dAlong;
            s.end = bAlong;
        }
        return s;
    };
    if (std::fabs(u.x) < 0.08 && u.y != 0) {
        Segment s = make(a.x, a.y, b.x, b.y, d.y, u.x);
        vSegments.push_back(s);
        if (atStart) {
            segmentBox |= a;
            segmentBox |= b;
        } else {
            segmentBox |= Point(s.position, s.start);
            segmentBox |= Point(s.position, s.end);
        }
    } else if (std::fabs(u.y) < 0.15 && u.x != 0) {
        Segment s = make(a.y, a.x, b.y, b.x, d.x, u.y);
        hSegments.push_back(s);
        if (atStart) {
            segmentBox |= a;
            segmentBox |= b;
        } else {
            segmentBox |= Point(s.start, s.position);
            segmentBox |= Point(s.end, s.position);
        }
    }
}

void AutohintGlyphOrvanta::addLine(std::vector<Candidate>& candidates, const Segment& s, double scale,
                                   double offset)
{
    Candidate* c = nullptr;
    // The first candidate of the same direction within the tolerance takes the segment and keeps
    // its own position, so the result depends on segment order.
    for (Candidate& k : candidates)
        if (k.length != 0 && std::fabs(k.position - s.position) < mergeTolerance && k.direction() == s.direction()) {
            c = &k;
            break;
        }
    if (!c) {
        Candidate n;
        n.position = s.position;
        n.straight = s.straight;
        candidates.push_back(n);
        c = &candidates.back();
    } else if (!s.straight) {
        c->straight = false;
    }
    auto toCell = [&](double v) {
        double x = std::round(v * scale) + offset;
        if (!(std::fabs(x) < 1e9))
            return 0;
        return static_cast<int>(x);
    };
    int lo = toCell(s.extentStart), hi = toCell(s.extentEnd);
    if (lo > hi)
        std::swap(lo, hi);
    // The outermost cell at each end stays clear, so that edges that only touch do not pair.
    int first = std::min(std::max(lo, -1), 254) + 1;
    // Both bounds stay within cells 0 to 255. An edge over cells 10 to 20 marks 11 to 19, so a
    // neighbour over 20 to 30 shares none; one over 10 to 12 marks nothing, as both bounds are 11.
    int last = std::min(std::max(hi, 1), 256) - 1;
    for (int k = first; first < last && k <= last; ++k)
        c->coverage.set(static_cast<size_t>(k));
    c->length += s.end - s.start;
}

int AutohintGlyphOrvanta::isInBlues(double y) const
{
    for (size_t i = 0; i < zones.size(); ++i) {
        const Zone& z = zones[i];
        // A top zone reaches up from its position and a bottom zone down: position 0 with width 15
        // covers -15 to 0 as a bottom zone. The first match wins.
        if (z.top ? (z.position <= y && y <= z.position + z.width) : (z.position - z.width <= y && y <= z.position))
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

using Cands = std::vector<AutohintGlyphOrvanta::Candidate>;

bool testPair(const Cands& c, int a, int b)
{
    return c[a].direction() != c[b].direction() && (c[a].coverage & c[b].coverage).any();
}

// Gives the nearest candidate after `b` that pairs with `a`. Passing the last partner as `b`
// continues the search beyond it; -1 means none is left.
int findRight(const Cands& c, int a, int b)
{
    const int n = static_cast<int>(c.size());
    // Catches an index past the end, as nextHint() gives when it finds nothing, before `c[a]` is
    // read.
    if (b < 0 || b >= n - 1)
        return -1;
    for (int k = b + 1; k < n; ++k)
        if (testPair(c, a, k))
            return k;
    return -1;
}

int findLeft(const Cands& c, int a, int b)
{
    const int n = static_cast<int>(c.size());
    if (b <= 0 || b >= n)
        return -1;
    for (int k = b - 1; k >= 0; --k)
        if (testPair(c, a, k))
            return k;
    return -1;
}

int nextHint(const Cands& c, int a)
{
    const int n = static_cast<int>(c.size());
    for (int k = a + 1; k < n; ++k)
        if (c[k].direction() == c[a].direction())
            return k;
    return std::max(n, a + 1);
}

int prevHint(const Cands& c, int a)
{
    for (int k = a - 1; k >= 0; --k)
        if (c[k].direction() == c[a].direction())
            return k;
    return -1;
}

} // namespace

// Answers 0 for a stem, 1 when the pair is too narrow and a farther partner may do, and 2 when
// this edge should be given up.
int AutohintGlyphOrvanta::testHint(const std::vector<Candidate>& c, int a, int b, bool vertical) const
{
    const double d = std::fabs(c[a].position - c[b].position);
    const double maxW = vertical ? options->maxVWidth : options->maxHWidth;
    const double minW = vertical ? options->minVWidth : options->minHWidth;
    const double ratio = vertical ? options->ratioV : options->ratioH;
    if (d > maxW)
        return 2;
    if (d < minW)
        return 1;
    // The width is measured against the longer edge: 80 wide with lengths 500 and 400 gives 0.16.
    // The zero test guards the division when both edges are under one unit.
    double L = std::trunc(std::max(std::fabs(c[a].length), std::fabs(c[b].length)));
    if (L == 0 || d / L > ratio)
        return 2;
    return 0;
}

void AutohintGlyphOrvanta::makeHint(const std::vector<Candidate>& c, int i, int j, bool vertical)
{
    Hint h;
    h.v = c[i].position;
    h.dv = c[j].position - c[i].position;
    if (h.dv < 0) {
        h.v = c[j].position;
        h.dv = -h.dv;
    }
    h.horizontal = !vertical;
    if (!vertical) {
        for (double y : {c[i].position, c[j].position}) {
            // Marks these edges as served, so that run() adds no ghost hint for them.
            for (BlueVector& b : blueVectors)
                if (std::fabs(b.position - y) <= 1e-5) {
                    b.used = true;
                    break;
                }
            for (ExtremePoint& e : extremes)
                if (std::fabs(e.y - y) <= 1e-5)
                    e.used = true;
        }
    }
    std::vector<Hint>& hints = vertical ? vHints : hHints;
    // The two passes of stemPass() can reach the same pair, which is kept once.
    if (std::find(hints.begin(), hints.end(), h) == hints.end())
        hints.push_back(h);
}

// Edge i is held while partner j moves outward past pairs that are too narrow; i then steps to the
// next edge of its own direction. The first pass works up from the front, the second down from the
// back.
void AutohintGlyphOrvanta::stemPass(std::vector<Candidate>& c, bool vertical)
{
    const int n = static_cast<int>(c.size());
    int i = -1;
    if (vertical) {
        // For vertical stems `positiveArea` picks the direction of the starting edge: when it is
        // true, the first candidate with negative length. Horizontal stems start at the outermost
        // candidate whatever its direction.
        for (int k = 0; k <= n - 2; ++k)
            if ((c[k].length < 0) == positiveArea) {
                i = k;
                break;
            }
    } else if (n >= 2) {
        i = 0;
    }
    if (i >= 0) {
        int j = findRight(c, i, i);
        while (j != -1 && i < n - 1) {
            switch (testHint(c, i, j, vertical)) {
            case 0:
                makeHint(c, i, j, vertical);
                i = nextHint(c, i);
                j = findRight(c, i, i);
                break;
            case 1:
                j = findRight(c, i, j);
                break;
            default:
                i = nextHint(c, i);
                j = findRight(c, i, i);
                break;
            }
        }
    }
    i = -1;
    if (vertical) {
        for (int k = n - 1; k >= 1; --k)
            if ((c[k].length >= 0) == positiveArea) {
                i = k;
                break;
            }
    } else if (n >= 2) {
        i = n - 1;
    }
    if (i >= 0) {
        int j = findLeft(c, i, i);
        while (j != -1 && i > 0) {
            switch (testHint(c, i, j, vertical)) {
            case 0:
                makeHint(c, i, j, vertical);
                i = prevHint(c, i);
                j = findLeft(c, i, i);
                break;
            case 1:
                j = findLeft(c, i, j);
                break;
            default:
                i = prevHint(c, i);
                j = findLeft(c, i, i);
                break;
            }
        }
    }
}

bool AutohintGlyphOrvanta::isHintHere(double y) const
{
    for (const Hint& h : hHints)
        if (std::fabs(h.v - y) < 1 || std::fabs(h.v + h.dv - y) < 1)
            return true;
    return false;
}

void AutohintGlyphOrvanta::addGhost(double y, bool top)
{
    Hint h;
    h.horizontal = true;
    // Charstrings mark a ghost hint by its width, -20 for a top edge and -21 for a bottom one. A
    // top edge at 700 gives 700 and -20; a bottom edge at 0 gives 21 and -21.
    h.v = top ? y : y + 21;
    h.dv = top ? -20 : -21;
    if (std::find(hHints.begin(), hHints.end(), h) == hHints.end())
        hHints.push_back(h);
}

void AutohintGlyphOrvanta::run(bool horizontal, bool vertical)
{
    // testHint() reads `options` without a check and relies on this one.
    if (!output || !options)
        return;
    // Options are given for 1000 units per em: a ratio of 2 becomes 4.096 at 2048.
    mergeTolerance = options->ratio * unitsPerEm / 1000;
    if (glyphBox.isEmpty() || segmentBox.isEmpty())
        return;
    const double w = segmentBox.right - segmentBox.left, hgt = segmentBox.top - segmentBox.bottom;
    // A box without extent along an axis leaves that axis' coverage empty, so no stems pair there.
    coverageMatrix = Matrix();
    coverageMatrix.xScale = w > 0 ? 255 / w : 0;
    coverageMatrix.yScale = hgt > 0 ? 255 / hgt : 0;
    // Maps the box onto cells 0 to 255: with left 50 and width 510 the scale is 0.5 and the offset
    // -25, so x 50 falls in cell 0 and x 560 in cell 255.
    coverageMatrix.xOffset = -segmentBox.left * coverageMatrix.xScale;
    coverageMatrix.yOffset = -segmentBox.bottom * coverageMatrix.yScale;

    // Edges at the glyph's own lowest and highest y count as lying in a zone.
    const size_t fontZones = zones.size();
    Zone bottom, top;
    bottom.position = glyphBox.bottom;
    bottom.width = 1;
    top.position = glyphBox.top;
    top.width = 1;
    top.top = true;
    // Appended behind the font's zones, which therefore match first, and taken off again at the
    // end so that the next glyph does not inherit them.
    zones.push_back(bottom);
    zones.push_back(top);

    hHints.reserve(300);
    vHints.reserve(300);
    std::stable_sort(vSegments.begin(), vSegments.end());
    std::stable_sort(hSegments.begin(), hSegments.end());
    if (vertical)
        for (const Segment& s : vSegments)
            addLine(vCandidates, s, coverageMatrix.yScale, coverageMatrix.yOffset);
    if (horizontal)
        for (const Segment& s : hSegments)
            addLine(hCandidates, s, coverageMatrix.xScale, coverageMatrix.xOffset);

    const double minV = options->minVLen * unitsPerEm / 1000;
    vCandidates.erase(std::remove_if(vCandidates.begin(), vCandidates.end(),
                                     [&](const Candidate& c) { return std::fabs(c.length) < minV; }),
                      vCandidates.end());
    const double minH = options->minHLen * unitsPerEm / 1000;
    std::vector<Candidate> kept;
    kept.reserve(hCandidates.size());
    for (const Candidate& c : hCandidates) {
        // Noted before the length filter, so a straight edge too short for a stem can still get a
        // ghost hint.
        if (c.straight && std::fabs(c.length) >= 1) {
            int z = isInBlues(c.position);
            if (z != -1)
                blueVectors.push_back({z, c.position, false, c.length > 0});
        }
        if (std::fabs(c.length) >= minH)
            kept.push_back(c);
    }
    hCandidates.swap(kept);
    std::stable_sort(vCandidates.begin(), vCandidates.end());
    std::stable_sort(hCandidates.begin(), hCandidates.end());

    if (vertical && !vCandidates.empty()) {
        stemPass(vCandidates, true);
        for (const Hint& h : vHints)
            output->hint(h.v, h.dv, false);
    }
    if (horizontal && (!hCandidates.empty() || !blueVectors.empty() || !extremes.empty())) {
        stemPass(hCandidates, false);
        for (const BlueVector& b : blueVectors) {
            bool zoneTop = zones[static_cast<size_t>(b.zone)].top;
            // The edge has to face the right way for its zone: with `positiveArea` true, a top
            // zone needs an edge with negative length and a bottom zone one with positive length.
            if (!b.used && !isHintHere(b.position) && zoneTop == (b.positive != positiveArea))
                addGhost(b.position, zoneTop);
        }
        // Runs after the zone edges, whose ghost hints isHintHere() now sees, so the same height
        // does not get two.
        for (const ExtremePoint& e : extremes) {
            if (e.used)
                continue;
            int z = isInBlues(e.y);
            if (z != -1 && zones[static_cast<size_t>(z)].top == e.top && !isHintHere(e.y))
                addGhost(e.y, e.top);
        }
        for (const Hint& h : hHints)
            output->hint(h.v, h.dv, true);
    }
    zones.resize(fontZones);
    if (horizontal && vertical && hintReplacement)
        buildHintProgram(nullptr);
}

} // namespace ts
