// Receiving outlines onto the grid, flattening and cutting of curve pieces, and playback.
#include "tessaron/geometry/OverlapRecords.h"

#include <cstdlib>

namespace ts {

namespace {

// Cross product (a - o) x (b - o); 128 bits, because input points may lie anywhere in the 32-bit range.
__int128 _cross(const mPoint& o, const mPoint& a, const mPoint& b)
{
    __int128 ax = static_cast<int64_t>(a.x) - o.x;
    __int128 ay = static_cast<int64_t>(a.y) - o.y;
    __int128 bx = static_cast<int64_t>(b.x) - o.x;
    __int128 by = static_cast<int64_t>(b.y) - o.y;
    return ax * by - ay * bx;
}

// The sum is taken in 64 bits and the halving truncates toward zero, so 3 and 4 give 3, and -3 and
// -4 give -3. goSpline tests stored ends against this same function, so both uses must keep the
// same rounding.
mPoint _mid(const mPoint& a, const mPoint& b)
{
    return mPoint{static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
                  static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
}

bool _near(const mPoint& a, const mPoint& b, int64_t d)
{
    return std::llabs(static_cast<int64_t>(a.x) - b.x) <= d && std::llabs(static_cast<int64_t>(a.y) - b.y) <= d;
}

struct dPt {
    double x;
    double y;
};

dPt _lerp(const dPt& a, const dPt& b, double t) { return dPt{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

dPt _d(const mPoint& p) { return dPt{static_cast<double>(p.x), static_cast<double>(p.y)}; }

mPoint _round(const dPt& p)
{
    return mPoint{static_cast<int32_t>(overlapRound(p.x)), static_cast<int32_t>(overlapRound(p.y))};
}

// Blossom of a cubic: de Casteljau with a different parameter at each level.
dPt _blossom(const dPt* c, double u1, double u2, double u3)
{
    dPt a = _lerp(c[0], c[1], u1), b = _lerp(c[1], c[2], u1), d = _lerp(c[2], c[3], u1);
    dPt e = _lerp(a, b, u2), f = _lerp(b, d, u2);
    return _lerp(e, f, u3);
}

} // namespace

// ---- receiving ----

bool oShape::shape_begin(const std::string&, int, bool)
{
    reset();
    return true;
}

// False tells the sender to skip an open contour, the same agreement get() keeps with its own
// receiver.
bool oShape::contour_begin(bool open, int) { return !open; }

void oShape::move(const Point& p, bool) { moveTo(overlapGrid(p)); }

void oShape::moveTo(const mPoint& p)
{
    start = p;
    off_pending = false;
    last_spline = nullptr;
    // A path left empty by an earlier move is used again, so just the newest path, at the head,
    // can be empty; shape_end relies on this.
    if (paths && !paths->links)
        return;
    oPath* path = pool->make<oPath>();
    path->next = paths;
    path->links = nullptr;
    paths = path;
}

// New pieces go in front, so while a contour is being built the head link is the newest and its
// end is the current point. contour_end turns the list round; after that a moveTo has to come
// before further pieces.
mPoint oShape::currentPoint() const
{
    if (paths && paths->links)
        return *paths->links->ept();
    return start;
}

void oShape::line(const Point& p, bool) { lineTo(overlapGrid(p)); }

void oShape::lineTo(const mPoint& P)
{
    if (off_pending) {
        mPoint q = off_point;
        goSpline(oSpline{currentPoint(), q, P}, true, q);
    } else {
        goPoint(P);
    }
}

void oShape::off(const Point& p, bool)
{
    mPoint P = overlapGrid(p);
    // Two control points in a row imply an on-curve point halfway: a waiting (0, 100) followed by
    // (100, 100) ends a quadratic at (50, 100), and (100, 100) becomes the waiting point.
    if (off_pending) {
        mPoint q = off_point;
        goSpline(oSpline{currentPoint(), q, _mid(q, P)}, false, P);
    } else {
        off_pending = true;
        off_point = P;
    }
}

void oShape::curve(const Point& c1, const Point& c2, const Point& p, bool)
{
    curveTo(overlapGrid(c1), overlapGrid(c2), overlapGrid(p));
}

void oShape::curveTo(const mPoint& q1, const mPoint& q2, const mPoint& q3)
{
    // The waiting quadratic is finished first, because its end, halfway to the cubic's first
    // control point, is the q0 read below.
    if (off_pending) {
        mPoint q = off_point;
        goSpline(oSpline{currentPoint(), q, _mid(q, q1)}, true, q);
    }
    mPoint q0 = currentPoint();
    if (q3 == q0) {
        // A cubic that returns to its start point still encloses the area of its loop; only one
        // whose control points lie on a line through the start point is nothing.
        if (_cross(q0, q1, q2) == 0)
            return;
    } else if (_cross(q0, q3, q1) == 0 && _cross(q0, q3, q2) == 0) {
        // With both control points on the line of the chord the cubic encloses no area, so a
        // straight piece replaces it, even where the controls reach past the ends.
        goPoint(q3);
        return;
    }
    if (!paths)
        moveTo(q0);
    oLink* link = pool->make<CurveLink>(q0, q1, q2, q3);
    link->next = paths->links;
    paths->links = link;
    last_spline = nullptr;
}

void oShape::goPoint(const mPoint& p)
{
    mPoint cur = currentPoint();
    // A piece of no length is dropped; last_spline stays, since the newest piece is still the
    // same.
    if (p == cur)
        return;
    if (!paths)
        moveTo(cur);
    oLink* link = pool->make<VectorLink>(cur, p);
    link->next = paths->links;
    paths->links = link;
    last_spline = nullptr;
}

void oShape::goSpline(const oSpline& s, bool explicitEnd, const mPoint& next)
{
    const mPoint &a = s.p0, &b = s.c, &c = s.p2;
    // Flat or tiny quadratics become straight pieces. From (0, 0) to (3, 1) with control (1, 2)
    // the cross product is 5, but the ends are within 3 and the control within 2 of the start on
    // both axes, so a line remains. If the end equals the start, goPoint then adds nothing.
    bool degenerate = _cross(a, c, b) == 0 || (_near(c, a, 3) && (_near(b, a, 2) || _near(b, c, 2)));
    if (degenerate) {
        goPoint(c);
    } else {
        if (!paths)
            moveTo(a);
        SplineLink* prev = last_spline;
        // An implied end is left out on playback, so it must equal the midpoint of the two
        // controls around it. That fails when a quadratic in between was dropped: controls (0, 0),
        // (10, 0), (0, 0) give the end (5, 0), the next quadratic returns to (5, 0) and vanishes,
        // and the midpoint would then be (0, 0).
        if (prev && !prev->explicit_end && prev->p2 != _mid(prev->c, b))
            prev->explicit_end = true;
        SplineLink* link = pool->make<SplineLink>(a, b, c, explicitEnd);
        link->next = paths->links;
        paths->links = link;
        last_spline = link;
    }
    off_pending = !explicitEnd;
    if (off_pending)
        off_point = next;
}

void oShape::contour_end()
{
    if (off_pending) {
        mPoint q = off_point;
        goSpline(oSpline{currentPoint(), q, start}, true, q);
    } else {
        // goPoint adds nothing when the contour already stands on its start, so no closing piece
        // of zero length appears.
        goPoint(start);
    }
    off_pending = false;
    last_spline = nullptr;
    if (!paths)
        return;
    oLink* rev = nullptr;
    for (oLink* l = paths->links; l;) {
        oLink* n = l->next;
        l->next = rev;
        rev = l;
        l = n;
    }
    paths->links = rev;
}

void oShape::shape_end()
{
    // This has to come before the reversal, while the path that may be empty is still at the head.
    if (paths && !paths->links)
        paths = paths->next;
    reversePaths();
}

void oShape::reversePaths()
{
    oPath* rev = nullptr;
    for (oPath* p = paths; p;) {
        oPath* n = p->next;
        p->next = rev;
        rev = p;
        p = n;
    }
    paths = rev;
}

void oShape::settle()
{
    if (!off_pending)
        return;
    if (last_spline)
        last_spline->explicit_end = true;
    off_pending = false;
}

// ---- playback ----

void oShape::get(Transfer& t) const
{
    if (!t.shape_begin(std::string(), -1, false))
        return;
    for (oPath* p = paths; p; p = p->next) {
        if (!p->links)
            continue;
        if (!t.contour_begin(false, -1))
            continue;
        // Just this start point is sent; the pieces send controls and ends, so each must begin
        // where the one before it ended.
        t.move(overlapUnits(*p->links->spt()), false);
        for (oLink* l = p->links; l; l = l->next)
            l->play(t);
        t.contour_end(false);
    }
}

void VectorLink::play(Transfer& t)
{
    // The closing line is implied by the contour end.
    if (next)
        t.line(overlapUnits(p1), false);
}

void CurveLink::play(Transfer& t) { t.curve(overlapUnits(c1), overlapUnits(c2), overlapUnits(p3), false); }

void SplineLink::play(Transfer& t)
{
    // After an off point, a line event ends the quadratic rather than drawing a straight piece,
    // just as lineTo reads it.
    t.off(overlapUnits(c), false);
    if (explicit_end)
        t.line(overlapUnits(p2), false);
}

// ---- curve geometry ----

int oCurve::Steps(Point d0, Point d1, unsigned limit) const
{
    const double lim = 2097152.0;
    dPt c1{p0.x + d0.x, p0.y + d0.y}, c2{p3.x + d1.x, p3.y + d1.y};
    auto outside = [&](double x, double y) { return std::fabs(x) >= lim || std::fabs(y) >= lim; };
    double mx = c2.x - c1.x, my = c2.y - c1.y;
    // The sum of the squared lengths of the three legs of the control polygon; its root is the
    // measure of size that sets the number of steps.
    double v = d0.x * d0.x + d0.y * d0.y + mx * mx + my * my + d1.x * d1.x + d1.y * d1.y;
    if (outside(p0.x, p0.y) || outside(p3.x, p3.y) || outside(overlapRound(c1.x), overlapRound(c1.y)) ||
        outside(overlapRound(c2.x), overlapRound(c2.y)) || !(v >= 2))
        return 0;
    // The value of v at which 0.75 * sqrt(v) reaches the limit: for 60 it is 6400, whose root 80
    // gives 60. Below that, v = 2500 gives 37.5, which rounds down to 37 steps.
    unsigned q = 16 * limit * limit / 9;
    int n;
    if (v > q)
        n = static_cast<int>(limit);
    else if (v >= 12)
        n = static_cast<int>(overlapRound(0.75 * std::sqrt(v)));
    else
        n = 2;
    // The cap protects the 61-entry arrays in Render and keeps the shifts of the 64-bit keep mask
    // in range.
    if (n > 60)
        n = 60;
    if (n < 1)
        n = 1;
    return n;
}

int oCurve::Render(rPoint* out, Point d0, Point d1, unsigned limit, uint64_t keep) const
{
    const int n = Steps(d0, d1, limit);
    if (n == 0) {
        if (p0 == p3)
            return 0;
        // Step 1 makes the parameter of this lone vertex 1 when a caller divides by the last step.
        out[0] = rPoint{p3.x, p3.y, 1};
        return 1;
    }
    dPt c[4] = {_d(p0), dPt{p0.x + d0.x, p0.y + d0.y}, dPt{p3.x + d1.x, p3.y + d1.y}, _d(p3)};

    // The kept samples by third-order forward differences from B(0): exact values U, grid points S
    // and their steps; the last one is the end point itself.
    dPt U[61];
    mPoint S[61];
    int step[61];
    int k = 0;
    {
        double h = 1.0 / n, h2 = h * h, h3 = h2 * h;
        // B(t) = a t^3 + b t^2 + cc t + p0
        dPt a{c[3].x - c[0].x + 3 * (c[1].x - c[2].x), c[3].y - c[0].y + 3 * (c[1].y - c[2].y)};
        dPt b{3 * (c[0].x - 2 * c[1].x + c[2].x), 3 * (c[0].y - 2 * c[1].y + c[2].y)};
        dPt cc{3 * (c[1].x - c[0].x), 3 * (c[1].y - c[0].y)};
        dPt f = c[0];
        // e1, e2 and e3 are the first, second and third differences, and e3 is constant, so a step
        // costs additions alone. For B = t^3 and n = 2 they start at 1/8, 6/8 and 6/8: f becomes
        // 1/8, e1 becomes 7/8, and f then reaches 1.
        dPt e1{a.x * h3 + b.x * h2 + cc.x * h, a.y * h3 + b.y * h2 + cc.y * h};
        dPt e2{6 * a.x * h3 + 2 * b.x * h2, 6 * a.y * h3 + 2 * b.y * h2};
        dPt e3{6 * a.x * h3, 6 * a.y * h3};
        for (int i = 1; i <= n; ++i) {
            f.x += e1.x;
            f.y += e1.y;
            e1.x += e2.x;
            e1.y += e2.y;
            e2.x += e3.x;
            e2.y += e3.y;
            // The test follows the additions because a skipped sample must still advance the
            // differences.
            if (i < n && !((keep >> (i - 1)) & 1))
                continue;
            ++k;
            U[k] = i == n ? c[3] : f;
            S[k] = _round(U[k]);
            step[k] = i;
        }
    }

    // Leading samples that round onto the start would give segments of no length. If all do, the
    // end equals the start too and the piece yields nothing.
    int i = 1;
    while (i <= k && S[i] == p0)
        ++i;
    if (i > k)
        return 0;

    int count = 0;
    mPoint A = p0;
    dPt UA = c[0];
    bool hasP = false;
    mPoint P{0, 0};
    int Pstep = 0;
    mPoint J = S[i];
    int Jstep = step[i];
    dPt UJ = U[i];
    // Last vertex written: a pending vertex is left out only when it lies on the straight way from
    // there to the next one.
    mPoint W = p0;
    auto between = [](const mPoint& w, const mPoint& p, const mPoint& j) {
        int64_t ax = static_cast<int64_t>(j.x) - p.x, ay = static_cast<int64_t>(j.y) - p.y;
        int64_t bx = static_cast<int64_t>(p.x) - w.x, by = static_cast<int64_t>(p.y) - w.y;
        return ax * by - ay * bx == 0 && ax * bx + ay * by >= 0;
    };

    for (++i; i <= k; ++i) {
        const mPoint& R = S[i];
        if (R == J)
            continue;
        int64_t dx = static_cast<int64_t>(J.x) - A.x, dy = static_cast<int64_t>(J.y) - A.y;
        int64_t ex = static_cast<int64_t>(R.x) - J.x, ey = static_cast<int64_t>(R.y) - J.y;
        int64_t V = dy * ex - dx * ey;
        double Dx = UJ.x - UA.x, Dy = UJ.y - UA.y, Ex = U[i].x - UJ.x, Ey = U[i].y - UJ.y;
        double Wv = Dy * Ex - Dx * Ey;
        // The way goes on through J if it does not turn back and the grid shows no bend, or one
        // opposite to that of the exact samples, which is a rounding effect. With A (0, 0), J (10,
        // 0) and R (20, 1) V is -10, but exact heights 0.45 and 0.6 give Wv = 3, so J is no
        // corner.
        bool goesOn = ex * dx + ey * dy >= 0 && (V == 0 || (V < 0 && Wv > 0) || (Wv < 0 && V > 0));
        if (!goesOn) {
            if (hasP && !between(W, P, J)) {
                out[count++] = rPoint{P.x, P.y, Pstep};
                W = P;
            }
            hasP = true;
            P = J;
            Pstep = Jstep;
            A = J;
            UA = UJ;
        }
        J = R;
        Jstep = step[i];
        UJ = U[i];
    }
    // J now lies on the end point, though its step can be lower than n if several last samples
    // round to the same place.
    if (hasP && !between(W, P, J))
        out[count++] = rPoint{P.x, P.y, Pstep};
    out[count++] = rPoint{J.x, J.y, Jstep};
    return count;
}

void oCurve::Seg(double a, double b, mPoint q[4]) const
{
    dPt c[4] = {_d(p0), _d(c1), _d(c2), _d(p3)};
    dPt Ba = _blossom(c, a, a, a);
    if (a == b) {
        q[0] = q[1] = q[2] = q[3] = _round(Ba);
        return;
    }
    dPt Bb = _blossom(c, b, b, b);
    dPt f1 = _blossom(c, a, a, b);
    dPt f2 = _blossom(c, a, b, b);
    q[0] = _round(Ba);
    q[3] = _round(Bb);
    // Each leg is rounded by itself and added to the rounded end: an end at 10.4 and a control at
    // 20.8 give 10 + 10 = 20, not 21.
    mPoint h1 = _round(dPt{f1.x - Ba.x, f1.y - Ba.y});
    mPoint h2 = _round(dPt{f2.x - Bb.x, f2.y - Bb.y});
    q[1] = mPoint{q[0].x + h1.x, q[0].y + h1.y};
    q[2] = mPoint{q[3].x + h2.x, q[3].y + h2.y};
}

void oSpline::Seg(double a, double b, mPoint q[3]) const
{
    dPt A = _d(p0), B = _d(c), C = _d(p2);
    double h = a > b ? a : b;
    double s0 = a > b ? b : a;
    // Left part of the quadratic up to h, rounded.
    dPt m1 = _lerp(A, B, h), e = _lerp(m1, _lerp(B, C, h), h);
    mPoint rA = _round(A), rM1 = _round(m1), rE = _round(e);
    mPoint st = rA, ctl = rM1;
    // At h = 0 the piece is the start point alone, and the division by h must not run.
    if (h > 0) {
        // Right part of that rounded piece from s0 / h.
        double s = s0 / h;
        dPt a2 = _d(rA), m2 = _d(rM1), e2 = _d(rE);
        dPt l = _lerp(a2, m2, s), r = _lerp(m2, e2, s);
        st = _round(_lerp(l, r, s));
        ctl = _round(r);
    }
    if (a > b) {
        q[0] = rE;
        q[1] = ctl;
        q[2] = st;
    } else {
        q[0] = st;
        q[1] = ctl;
        q[2] = rE;
    }
}

} // namespace ts
