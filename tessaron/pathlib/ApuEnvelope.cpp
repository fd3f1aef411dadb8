/*
 * Bends a path so that a source rectangle lands on a region with four curved sides. ApuSetEnvelope
 * stores the edges as power coefficients in the shared gE, and MapOnePoint reads them to place one
 * point, so an envelope must be set before it is called. ApuApplyEnvelope sends the subpaths
 * through mapControls, which moves control points, or mapSamples, which moves points on the curve
 * and refits them; with no envelope it makes a plain copy. Failures travel through apuErrorStatus,
 * and a failed run frees its partial path.
 */
#include "tessaron/pathlib/ApuEnvelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuFit.h"
#include "tessaron/pathlib/ApuGeometry.h"

ApuEnvelope* gE = nullptr;

namespace {

ApuPoint add(ApuPoint a, ApuPoint b) { return ApuPoint{a.x + b.x, a.y + b.y}; }
ApuPoint sub(ApuPoint a, ApuPoint b) { return ApuPoint{a.x - b.x, a.y - b.y}; }
ApuPoint mul(ApuPoint a, double f) { return ApuPoint{a.x * f, a.y * f}; }

// Bezier to power form: d = p0, c = 3(p1 - p0), b = 3(p2 - p1) - c, and a is the rest. Values 0,
// 1, 2, 3 give a = b = d = 0 and c = 3, which is plain 3t.
void coefficients(const ApuPoint* p, ApuPoint out[4]) {
    const ApuPoint d = p[0];
    const ApuPoint c = mul(sub(p[1], p[0]), 3);
    const ApuPoint b = sub(mul(sub(p[2], p[1]), 3), c);
    const ApuPoint a = sub(sub(sub(p[3], b), c), d);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

ApuPoint evaluate(const ApuPoint k[4], double t) {
    return add(mul(add(mul(add(mul(k[0], t), k[1]), t), k[2]), t), k[3]);
}

// The edge's first half at 2s, or its second half at 2s - 1.
ApuPoint edge(int first, double s) {
    const double t = 2 * s;
    // s = 0.75 gives t = 1.5, the middle of the second half. An s outside 0 to 1 runs on along the
    // outer cubic, so points beyond the source rectangle map too.
    return t > 1 ? evaluate(gE->coef[first + 1], t - 1) : evaluate(gE->coef[first], t);
}

bool same(ApuPoint a, ApuPoint b) {
    return std::fabs(a.x - b.x) < kApuSamePoint && std::fabs(a.y - b.y) < kApuSamePoint;
}

// A segment drawn as a line keeps its handles on its end; give it handles along its chord.
void lineHandles(ApuPoint q[4]) {
    if (same(q[1], q[3]) && same(q[2], q[3])) {
        const ApuPoint chord = sub(q[3], q[0]);
        q[1] = add(q[0], mul(chord, 1.0 / 3));
        q[2] = add(q[0], mul(chord, 2.0 / 3));
    }
}

double dist(ApuPoint a, ApuPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Segments are halved and their points marked corner or smooth in the source shape; then the
// points are mapped and handles at smooth points straightened. Marking has to come before mapping,
// which can bend handles that were in line.
void mapControls(ApuCPath* out, const ApuSimplePath* s) {
    std::vector<ApuWorkCurve> w;
    w.reserve(static_cast<size_t>(2 * s->curveCount + 1));
    const ApuPoint start = s->first->end;
    w.push_back(ApuWorkCurve{start, start, start, 1});
    ApuPoint prev = start;
    int64_t n = 0;
    auto append = [&](const ApuWorkCurve& e) {
        if (w.back().pointKind == 0) {
            w.push_back(e);
            // ClassifyPoint reads the following entry, so a point can be judged only once its
            // successor is in.
            ClassifyPoint(&w[w.size() - 2]);
        } else {
            w.push_back(e);
        }
    };
    for (const ApuCurve* r = s->first->next; r; r = r->next) {
        if (++n % 32 == 0) ApuCheckUserInterrupt();
        if (apuErrorStatus) return;
        ApuPoint q[4] = {prev, r->c1, r->c2, r->end};
        lineHandles(q);
        ApuPoint L[4], R[4];
        ApuBezDivide(q, L, R, 0.5);
        // The two halves share a tangent where they meet, so this point is smooth without a test.
        append(ApuWorkCurve{L[1], L[2], L[3], 2});
        append(ApuWorkCurve{R[1], R[2], R[3], 0});
        prev = r->end;
    }
    const bool closed = same(w.back().end, start);
    if (closed) {
        // The start has no incoming handle of its own and borrows that of the closing segment.
        w[0].c2 = w.back().c2;
        // Entry 0's neighbour is entry 1.
        ClassifyPoint(&w[0]);
        w.back().pointKind = w[0].pointKind;
    }
    const ApuPoint nb = closed ? w[1].c1 : w.back().end;
    // An extra entry, not drawn, that gives ClassifyPoint a successor to read for the last real
    // one.
    w.push_back(ApuWorkCurve{nb, nb, nb, 0});
    const size_t last = w.size() - 2;
    if (w[last].pointKind == 0) ClassifyPoint(&w[last]);

    for (size_t j = 0; j < w.size(); ++j) {
        if ((j + 1) % 32 == 0) ApuCheckUserInterrupt();
        if (apuErrorStatus) return;
        w[j].c1 = MapOnePoint(w[j].c1.x, w[j].c1.y);
        w[j].c2 = MapOnePoint(w[j].c2.x, w[j].c2.y);
        w[j].end = MapOnePoint(w[j].end.x, w[j].end.y);
    }
    for (size_t j = 1; j <= last; ++j) {
        if (j % 32 == 0) ApuCheckUserInterrupt();
        if (apuErrorStatus) return;
        ApuWorkCurve& p = w[j - 1];
        if (p.pointKind != 2) continue;
        const ApuPoint E = p.end;
        // Distances and direction are taken before either handle moves. With E = (0, 0) and
        // handles (-3, 1) and (3, 1), both end up on the x axis, each still sqrt(10) away from E.
        const double d1 = dist(E, p.c2), d2 = dist(E, w[j].c1);
        const ApuPoint dir = sub(w[j].c1, p.c2);
        ApuProjectPt(&w[j].c1, dir.x, dir.y, d2, E.x, E.y);
        ApuProjectPt(&p.c2, -dir.x, -dir.y, d1, E.x, E.y);
    }
    ApuMoveTo(out, w[0].end.x, w[0].end.y);
    for (size_t j = 1; j <= last; ++j)
        ApuCurveTo(out, w[j].c1.x, w[j].c1.y, w[j].c2.x, w[j].c2.y, w[j].end.x, w[j].end.y);
}

void mapSamples(ApuCPath* out, const ApuSimplePath* s) {
    // Samples lie a sixteenth apart, with extra ones close to both ends where the curve's
    // direction matters to its neighbours.
    static const double kParams[21] = {0,         0.002,      0.004,      1.0 / 16,   2.0 / 16,   3.0 / 16,  4.0 / 16,
                                       5.0 / 16,  6.0 / 16,   7.0 / 16,   8.0 / 16,   9.0 / 16,   10.0 / 16, 11.0 / 16,
                                       12.0 / 16, 13.0 / 16,  14.0 / 16,  15.0 / 16,  0.996,      0.998,     1};
    ApuPoint h = s->first->end;
    bool firstSegment = true;
    for (const ApuCurve* r = s->first->next; r; r = r->next) {
        ApuPoint q[4] = {h, r->c1, r->c2, r->end};
        lineHandles(q);
        ApuPoint pts[21];
        double len = 0;
        for (int i = 0; i < 21; ++i) {
            const double t = kParams[i], u = 1 - t;
            const ApuPoint p = add(add(mul(q[0], u * u * u), mul(q[1], 3 * u * u * t)),
                                   add(mul(q[2], 3 * u * t * t), mul(q[3], t * t * t)));
            pts[i] = MapOnePoint(p.x, p.y);
            if (i > 0) len += dist(pts[i - 1], pts[i]);
        }
        // The tolerance grows with the mapped length: 800 units allow 2.
        ApuCoalescePoints(out, pts, 21, firstSegment ? 1 : 0, std::max(gAccuracyLimit, len / 400));
        firstSegment = false;
        h = r->end;
        if (apuErrorStatus) return;
    }
}

} // namespace

void ApuSetEnvelope(const ApuEnvelopeSpec* spec) {
    // The negated comparisons refuse NaN bounds as well.
    if (!spec || !(spec->bounds.xMin < spec->bounds.xMax) || !(spec->bounds.yMin < spec->bounds.yMax)) {
        ApuSetStatus(ApuErrBadPath);
        return;
    }
    if (!gE) gE = new ApuEnvelope();
    gE->bounds = spec->bounds;
    gE->width = spec->bounds.xMax - spec->bounds.xMin;
    gE->height = spec->bounds.yMax - spec->bounds.yMin;
    // Corners come from the bottom and top edges alone; the left and right edges must start and
    // end on them for the borders to map exactly.
    gE->A = spec->bottom[0];
    gE->B = spec->top[0];
    gE->C = spec->bottom[6];
    gE->D = spec->top[6];
    const ApuPoint* edges[4] = {spec->bottom, spec->top, spec->left, spec->right};
    for (int e = 0; e < 4; ++e) {
        coefficients(edges[e], gE->coef[2 * e]);
        coefficients(edges[e] + 3, gE->coef[2 * e + 1]);
    }
}

void ApuFreeEnvelope() {
    delete gE;
    gE = nullptr;
}

// Adds the blend of bottom and top to the blend of left and right, then takes off the bilinear
// blend of the corners, which was counted twice. At u = v = 0 with matching corners that is A + A
// - A = A.
ApuPoint MapOnePoint(double x, double y) {
    const double u = (x - gE->bounds.xMin) / gE->width, v = (y - gE->bounds.yMin) / gE->height;
    const ApuPoint S1 = edge(0, u), S2 = edge(2, u), S3 = edge(4, v), S4 = edge(6, v);
    ApuPoint r = add(add(mul(S1, 1 - v), mul(S2, v)), add(mul(S3, 1 - u), mul(S4, u)));
    r = sub(r, mul(add(mul(gE->A, 1 - v), mul(gE->B, v)), 1 - u));
    r = sub(r, mul(add(mul(gE->C, 1 - v), mul(gE->D, v)), u));
    return r;
}

void ClassifyPoint(ApuWorkCurve* entry) {
    const ApuPoint P = entry->end, A = entry->c2, B = entry[1].c1;
    entry->pointKind = 1;
    if (!ApuIsPointOnLine(A.x, A.y, B.x, B.y, P.x, P.y)) return;
    const ApuPoint ba = sub(B, A), pa = sub(P, A), ab = sub(A, B), pb = sub(P, B);
    // P must also lie between the handles. With A at 0 and B at 4 on a line, P at 1 gives 4 and 12
    // and is smooth; P at 6 gives 24 and -8 and is a corner.
    if (ba.x * pa.x + ba.y * pa.y >= 0 && ab.x * pb.x + ab.y * pb.y >= 0) entry->pointKind = 2;
}

ApuCPath* ApuApplyEnvelope(ApuCPath* path, int mapControlPoints) {
    if (apuErrorStatus) return nullptr;
    if (!ApuTagOk(path)) {
        ApuSetStatus(ApuErrBadPath);
        return nullptr;
    }
    ApuCPath* out = ApuNewCPath();
    if (!out) return nullptr;
    for (const ApuSimplePath* s = path->paths; s; s = s->next) {
        if (apuErrorStatus) {
            ApuFreeCPath(out);
            return nullptr;
        }
        if (!gE) {
            ApuCopyPath(out, s);
            continue;
        }
        if (s->curveCount < 2 || !s->first || !s->first->next) continue;
        if (mapControlPoints)
            mapControls(out, s);
        else
            mapSamples(out, s);
    }
    if (apuErrorStatus) {
        ApuFreeCPath(out);
        return nullptr;
    }
    out->userData = path->userData;
    return out;
}
