// SFD spline sets: contour text into point chains, segment arithmetic, and font-model contours.
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace fontforge_sfd {

// An absolute tolerance, meant for coordinates and not for ratios or very large values.
bool RealNear(double a, double b) {
    return std::fabs(a - b) < 1e-5;
}

bool RealNearish(double a, double b) {
    return std::fabs(a - b) < 0.001;
}

// Relative test: the ratio must lie within five percent of 1, so 100 and 104 match (0.96) but 100
// and 106 do not (0.94). Opposite signs give a negative ratio and fail. Zero has no usable ratio
// and is compared absolutely.
bool RealApprox(double a, double b) {
    if (a == 0)
        return std::fabs(b) < 1e-4;
    if (b == 0)
        return std::fabs(a) < 1e-4;
    const double r = a / b;
    return r >= 0.95 && r <= 1.05;
}

bool RealWithin(double a, double b, double fudge) {
    return b >= a - fudge && b <= a + fudge;
}

// The allowed difference grows with the values, as floating-point error does: near 1000 it is
// about 0.0038, so 1000 and 1000.003 match while 1000 and 1000.005 do not.
bool Within16RoundingErrors(double a, double b) {
    if ((a < 0 && b > 0) || (a > 0 && b < 0))
        return false;
    // With a zero on one side there is no scale to measure against, so a fixed limit takes over.
    if (a * b == 0) {
        const double v = a != 0 ? a : b;
        return std::fabs(v) < 1e-5;
    }
    const double big = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    return std::fabs(a - b) < big / 262144.0;
}

namespace {

// Both controls start on the point itself, so a handle that is not set later has no length. The
// caller owns the new point until it is linked into a contour.
SplinePoint* SplinePointCreate(double x, double y) {
    auto* sp = new SplinePoint;
    sp->position = sp->next_control = sp->prev_control = BasePoint{x, y};
    return sp;
}

// The absolute first derivative. At an exact extremum it is 0, so its size tells how far off a
// computed root is.
double slope(const Spline1D& s, double t) {
    return std::fabs((3 * s.a * t + 2 * s.b) * t + s.c);
}

// Walks a computed root towards the smallest slope in ever smaller steps, to take out the rounding
// error of the quadratic formula. A root outside 0 to 1 is returned untouched.
double CheckExtremaForSingleBitErrors(const Spline1D* sp, double t, double other) {
    if (t < 0 || t > 1)
        return t;
    // The first step is tiny relative to t, and at most a quarter of the gap to the other root, so
    // the walk cannot cross over to that one.
    double step = t * std::ldexp(1.0, -33);
    const double q = std::fabs(t - other) / 4;
    if (q != 0 && q < step)
        step = q;
    for (int i = 0; i < 19; ++i) {
        const double here = slope(*sp, t);
        // A neighbour outside 0 to 1 gets a slope worse than the current one, so the walk does not
        // leave the segment.
        const double up = t + step <= 1 ? slope(*sp, t + step) : here + 1;
        const double down = t - step >= 0 ? slope(*sp, t - step) : here + 1;
        if (up < here && up <= down)
            t += step;
        else if (down < here)
            t -= step;
        step /= 2;
    }
    return t;
}

double coord(const Spline1D& s, double t) {
    return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

// Rewrites both axes as p0 + t * (p3 - p0), which makes later evaluations run evenly along the
// line. The control points themselves stay where they are.
void straighten(Spline* s) {
    for (int i = 0; i < 2; ++i) {
        const double p0 = i == 0 ? s->from_point->position.x : s->from_point->position.y;
        const double p3 = i == 0 ? s->to_point->position.x : s->to_point->position.y;
        s->coef[i].a = s->coef[i].b = 0;
        s->coef[i].c = p3 - p0;
        s->coef[i].d = p0;
    }
    s->known_linear = true;
}

} // namespace

// Finds where one axis turns strictly inside the segment. Missing results are -1, a single one is
// in t1, and two are in rising order. For a = 2, b = -3, c = 1 the derivative 6t² - 6t + 1 gives
// about 0.211 and 0.789.
void SplineFindExtrema(const Spline1D* sp, double* t1, double* t2) {
    *t1 = *t2 = -1;
    if (sp->a != 0) {
        const double disc = 4 * sp->b * sp->b - 12 * sp->a * sp->c;
        // A negative discriminant means the derivative has no real root, so the axis runs in one
        // direction throughout.
        if (disc < 0)
            return;
        const double root = std::sqrt(disc);
        double r1 = (-2 * sp->b - root) / (6 * sp->a);
        double r2 = (-2 * sp->b + root) / (6 * sp->a);
        r1 = CheckExtremaForSingleBitErrors(sp, r1, r2);
        r2 = CheckExtremaForSingleBitErrors(sp, r2, r1);
        // A negative a reverses the order of the two formula results.
        if (r1 > r2)
            std::swap(r1, r2);
        // Turning points at the ends do not count, since the end points already bound the segment
        // there.
        auto valid = [](double t) { return !(std::fabs(t) < 1e-5 || t <= 0 || t >= 1); };
        if (!valid(r1))
            r1 = -1;
        if (!valid(r2))
            r2 = -1;
        // Callers take t1 == -1 to mean there is no extremum at all, so a lone result has to move
        // forward.
        if (r1 == -1) {
            r1 = r2;
            r2 = -1;
        }
        *t1 = r1;
        *t2 = r2;
    } else if (sp->b != 0) {
        const double t = -sp->c / (2 * sp->b);
        if (t > 0 && t < 1)
            *t1 = t;
    }
}

// Tells whether the segment stays between its end points along the axis on which they lie farther
// apart. It reads the stored coefficients, so these must be up to date.
bool MinMaxWithin(Spline* spline) {
    const double dx = std::fabs(spline->to_point->position.x - spline->from_point->position.x);
    const double dy = std::fabs(spline->to_point->position.y - spline->from_point->position.y);
    const int axis = dy > dx ? 1 : 0;
    const Spline1D& s = spline->coef[axis];
    const double p0 = axis == 0 ? spline->from_point->position.x : spline->from_point->position.y;
    const double p3 = axis == 0 ? spline->to_point->position.x : spline->to_point->position.y;
    double t1 = 0, t2 = 0;
    SplineFindExtrema(&s, &t1, &t2);
    auto outside = [&](double t) {
        // An overshoot too small to tell from an end point is tolerated.
        const double v = coord(s, t);
        if (RealNear(v, p0) || RealNear(v, p3))
            return false;
        return (v > p0 && v > p3) || (v < p0 && v < p3);
    };
    if (t1 == -1)
        return true;
    if (outside(t1))
        return false;
    if (t2 == -1)
        return true;
    return !outside(t2);
}

// Decides whether the segment is a straight line and remembers the answer in known_linear or
// known_curved. A remembered answer is returned without another look, so both flags must be reset
// when points move, as the two refigure functions do. Most straight results also have their
// coefficients simplified.
bool SplineIsLinear(Spline* spline) {
    if (spline->known_linear)
        return true;
    if (spline->known_curved)
        return false;
    if (spline->coef[0].a == 0 && spline->coef[0].b == 0 && spline->coef[1].a == 0 && spline->coef[1].b == 0)
        return true;
    const BasePoint& p0 = spline->from_point->position;
    const BasePoint& p3 = spline->to_point->position;
    const BasePoint& c0 = spline->from_point->next_control;
    const BasePoint& c1 = spline->to_point->prev_control;
    auto between = [](double v, double a, double b) { return (v >= a && v <= b) || (v >= b && v <= a); };
    // Used when the controls lie on the line but reach past an end. The shape is still a line
    // unless the segment itself overshoots.
    auto decide = [spline]() {
        if (!MinMaxWithin(spline)) {
            spline->known_curved = true;
            return false;
        }
        straighten(spline);
        return true;
    };
    // Vertical and horizontal segments are handled first, because the ratios further down would
    // divide by a difference near zero. Each matching axis returns from the loop, so dx and dy are
    // both usable after it.
    for (int axis = 0; axis < 2; ++axis) {
        const double a0 = axis == 0 ? p0.x : p0.y, a3 = axis == 0 ? p3.x : p3.y;
        const double ac0 = axis == 0 ? c0.x : c0.y, ac1 = axis == 0 ? c1.x : c1.y;
        const double o0 = axis == 0 ? p0.y : p0.x, o3 = axis == 0 ? p3.y : p3.x;
        const double oc0 = axis == 0 ? c0.y : c0.x, oc1 = axis == 0 ? c1.y : c1.x;
        if (!RealNear(a0, a3))
            continue;
        // The controls must share the constant coordinate; then only their position along the
        // other axis matters. If either leaves it, the segment is curved.
        if (RealNear(ac0, a0) && RealNear(ac1, a0)) {
            if (between(oc0, o0, o3) && between(oc1, o0, o3)) {
                straighten(spline);
                return true;
            }
            return decide();
        }
        spline->known_curved = true;
        return false;
    }
    const double dx = p3.x - p0.x, dy = p3.y - p0.y;
    // A control on the line is the same fraction of the way in x as in y. From (0, 0) to (100,
    // 50), a control at (40, 20) gives 0.4 twice, while (40, 30) gives 0.4 and 0.6 and makes the
    // segment curved.
    const double r0x = (c0.x - p0.x) / dx, r0y = (c0.y - p0.y) / dy;
    const double r1x = (c1.x - p0.x) / dx, r1y = (c1.y - p0.y) / dy;
    if (std::isnan(r0x) || std::isnan(r0y) || std::isnan(r1x) || std::isnan(r1y) ||
        !Within16RoundingErrors(r0x, r0y) || !Within16RoundingErrors(r1x, r1y)) {
        spline->known_curved = true;
        return false;
    }
    auto unit = [](double r) { return r >= 0 && r <= 1; };
    // Controls between the ends cannot push the segment past them, so no extremum test is needed.
    if (unit(r0x) && unit(r0y) && unit(r1x) && unit(r1y)) {
        straighten(spline);
        return true;
    }
    return decide();
}

// Recomputes the cubic coefficients and linearity flags from the two points. It must run after a
// change to either point's position or controls, and it relies on the no-control flags being set
// first.
void SplineRefigure3(Spline* spline) {
    SplinePoint* from = spline->from_point;
    SplinePoint* to = spline->to_point;
    // Kept so that the end of the function can tell whether the shape really changed.
    const Spline old = *spline;
    // A control flagged as absent is pulled onto its point, so stale handle coordinates cannot
    // bend the segment.
    if (from->no_next_control)
        from->next_control = from->position;
    if (to->no_prev_control)
        to->prev_control = to->position;
    const double p0[2] = {from->position.x, from->position.y};
    const double c0[2] = {from->next_control.x, from->next_control.y};
    const double c1[2] = {to->prev_control.x, to->prev_control.y};
    const double p3[2] = {to->position.x, to->position.y};
    bool linear = false;
    if (from->no_next_control && to->no_prev_control) {
        linear = true;
        for (int i = 0; i < 2; ++i)
            spline->coef[i] = Spline1D{0, 0, p3[i] - p0[i], p0[i]};
    } else {
        for (int i = 0; i < 2; ++i) {
            Spline1D& s = spline->coef[i];
            // Converts the four Bézier values of an axis to powers of t. For 0, 0, 100, 100 this
            // gives c = 0, b = 300, a = -200, and at t = 0.5 the value is 75 - 25 = 50.
            s.c = 3 * (c0[i] - p0[i]);
            s.b = 3 * (c1[i] - c0[i]) - s.c;
            s.a = p3[i] - p0[i] - s.c - s.b;
            s.d = p0[i];
            // Rounding residue is cleared to an exact 0, because the tests below and
            // SplineIsLinear compare with 0 directly.
            if (std::fabs(s.a) < 1e-5)
                s.a = 0;
            if (std::fabs(s.b) < 1e-5)
                s.b = 0;
            if (std::fabs(s.c) < 1e-5)
                s.c = 0;
            // A cubic term that disappears beside the coordinate is noise as well: at 10000, an a
            // of 0.01 lies below the limit of about 0.038 and is dropped.
            if (s.a != 0 && (Within16RoundingErrors(p0[i] + s.a, p0[i]) || Within16RoundingErrors(p3[i] + s.a, p3[i])))
                s.a = 0;
        }
        if (spline->coef[0].a == 0 && spline->coef[1].a == 0) {
            if (spline->coef[0].b != 0 || spline->coef[1].b != 0)
                spline->is_quadratic_poly = true;
            else
                linear = true;
        }
    }
    bool finite = true;
    for (const Spline1D& s : spline->coef)
        finite = finite && std::isfinite(s.a) && std::isfinite(s.b) && std::isfinite(s.c) && std::isfinite(s.d);
    // With infinite or undefined coefficients the earlier is_linear value is kept, since nothing
    // can be concluded from them.
    if (finite)
        spline->is_linear = linear;
    // The remembered answers describe the old shape. Left in place they would make SplineIsLinear
    // return at once without examining the new one.
    spline->known_curved = false;
    spline->known_linear = spline->is_linear;
    SplineIsLinear(spline);
    spline->is_order2 = false;
    // Accepted extrema belong to one exact shape, so the mark is dropped once a coefficient moves
    // by 1e-5 or more.
    if (spline->extrema_accepted)
        for (int i = 0; i < 2; ++i)
            if (std::fabs(old.coef[i].a - spline->coef[i].a) >= 1e-5 || std::fabs(old.coef[i].b - spline->coef[i].b) >= 1e-5 ||
                std::fabs(old.coef[i].c - spline->coef[i].c) >= 1e-5 || std::fabs(old.coef[i].d - spline->coef[i].d) >= 1e-5)
                spline->extrema_accepted = false;
}

// The quadratic counterpart of SplineRefigure3. Unlike that one it may also change the points,
// because both ends of a quadratic segment have to share one control.
void SplineRefigure2(Spline* spline) {
    SplinePoint* from = spline->from_point;
    SplinePoint* to = spline->to_point;
    const Spline old = *spline;
    const bool noControl = from->no_next_control || to->no_prev_control;
    // A control lying on its own end point counts as absent, unless the file gave that control a
    // point number of its own; 0xfffe and 0xffff both mean it has none.
    const bool degenerate =
        ((from->next_control.x == from->position.x && from->next_control.y == from->position.y) ||
         (to->prev_control.x == to->position.x && to->prev_control.y == to->position.y)) &&
        (from->next_control_tt_index == 0xfffe || from->next_control_tt_index == 0xffff);
    bool linear = false;
    if (noControl || degenerate) {
        // If one side has no control the shared control does not exist, so both sides are
        // flattened together.
        from->no_next_control = to->no_prev_control = true;
        from->next_control = from->position;
        to->prev_control = to->position;
        linear = true;
        spline->coef[0] = Spline1D{0, 0, to->position.x - from->position.x, from->position.x};
        spline->coef[1] = Spline1D{0, 0, to->position.y - from->position.y, from->position.y};
    } else {
        if (from->next_control.x != to->prev_control.x || from->next_control.y != to->prev_control.y) {
            // Both controls of a quadratic segment must be one point; a file that disagrees gets the middle.
            const BasePoint mid{(from->next_control.x + to->prev_control.x) / 2,
                                (from->next_control.y + to->prev_control.y) / 2};
            from->next_control = to->prev_control = mid;
        }
        const double p0[2] = {from->position.x, from->position.y};
        const double c[2] = {from->next_control.x, from->next_control.y};
        const double p2[2] = {to->position.x, to->position.y};
        for (int i = 0; i < 2; ++i) {
            Spline1D& s = spline->coef[i];
            // With one shared control c the powers are 2(c - p0) and p2 - 2c + p0. For 0, 100, 100
            // that is c = 200 and b = -100, giving 75 at t = 0.5.
            s.c = 2 * (c[i] - p0[i]);
            s.b = p2[i] - p0[i] - s.c;
            s.a = 0;
            s.d = p0[i];
            if (std::fabs(s.b) < 1e-5)
                s.b = 0;
            if (std::fabs(s.c) < 1e-5)
                s.c = 0;
        }
        linear = spline->coef[0].b == 0 && spline->coef[1].b == 0;
    }
    if (std::isfinite(spline->coef[0].b) && std::isfinite(spline->coef[1].b))
        spline->is_linear = linear;
    spline->known_curved = false;
    spline->known_linear = spline->is_linear;
    SplineIsLinear(spline);
    // Set after SplineIsLinear, which may find a straight line even though the b terms are not 0.
    spline->is_quadratic_poly = !spline->known_linear;
    spline->is_order2 = true;
    if (spline->extrema_accepted)
        for (int i = 0; i < 2; ++i)
            if (std::fabs(old.coef[i].b - spline->coef[i].b) >= 1e-5 || std::fabs(old.coef[i].c - spline->coef[i].c) >= 1e-5 ||
                std::fabs(old.coef[i].d - spline->coef[i].d) >= 1e-5)
                spline->extrema_accepted = false;
}

// Creates the segment, hooks it into both points and computes it. Earlier links in those two slots
// are overwritten without being freed, so a caller that replaces a segment has to delete the old
// one itself, as SFDCloseCheck does.
Spline* SplineMake(SplinePoint* from, SplinePoint* to, int order2) {
    auto* s = new Spline;
    s->from_point = from;
    s->to_point = to;
    from->next_spline = s;
    to->prev_spline = s;
    if (order2 > 0)
        SplineRefigure2(s);
    else
        SplineRefigure3(s);
    return s;
}

// Tells whether an on-curve point could be left out because it lies midway between its controls,
// within 0.1 on each axis. With controls at (0, 0) and (100, 0), a point at (50.05, 0) qualifies
// and (50.2, 0) does not.
bool SPInterpolate(const SplinePoint* sp) {
    if (sp->not_interpolated || sp->no_next_control || sp->no_prev_control || sp->round_x || sp->round_y)
        return false;
    const double mx = (sp->next_control.x + sp->prev_control.x) / 2;
    const double my = (sp->next_control.y + sp->prev_control.y) / 2;
    return std::fabs(mx - sp->position.x) <= 0.1 && std::fabs(my - sp->position.y) <= 0.1;
}

// Closes a contour whose last point repeats the first by merging the two. True means a point was
// removed, which tells the reader to take back the number that point used.
bool SFDCloseCheck(SplinePointList* contour, int quadratic) {
    SplinePoint* first = contour->first_point;
    SplinePoint* last = contour->last_point;
    // A lone point or a contour already closed has nothing to merge.
    if (!first || first == last || !last->prev_spline)
        return false;
    if (!RealNear(first->position.x, last->position.x) || !RealNear(first->position.y, last->position.y))
        return false;
    // The last point holds the control of the incoming segment, so it is copied over before that
    // point is freed.
    first->prev_control = last->prev_control;
    first->no_prev_control = last->no_prev_control;
    Spline* incoming = last->prev_spline;
    // The start of the old segment must be fetched before the segment is deleted; SplineMake then
    // builds a new one from there to the first point.
    SplinePoint* before = incoming->from_point;
    before->next_spline = nullptr;
    delete incoming;
    SplinePointFree(last);
    SplineMake(before, first, quadratic);
    contour->last_point = first;
    return true;
}

// Reads contours in a PostScript-like form: numbers pile up on a stack until a letter uses them.
// The letter m starts a contour, l adds a line and c a curve, each followed by flags and optional
// point numbers. Returns the head of the contour list at the end marker or end of input, or null
// if no contour was started.
SplinePointList* SfdParserImpl::SFDGetSplineSet(bool quadratic) {
    double stack[100];
    int sp = 0;
    SplinePointList* head = nullptr;
    SplinePointList* cur = nullptr;
    SplinePoint* pt = nullptr;
    int lastFlags = 0;
    int ttfindex = 0;
    bool pendingExtrema = false;
    const int order2 = quadratic ? 1 : 0;

    auto closed = [](SplinePointList* c) {
        return c->first_point && c->first_point == c->last_point && c->first_point->next_spline;
    };
    for (;;) {
        double value = 0;
        if (getreal(value) == 1) {
            // When the stack is full, the newest number replaces the top slot. Commands take their
            // operands from the top.
            if (sp < 100)
                stack[sp++] = value;
            else
                stack[99] = value;
            continue;
        }
        skipWhite();
        const int ch = nlgetc();
        if (ch == 'E' || ch == 'e' || ch < 0) {
            // The last contour has no following m to close it, so that happens here. Flag 0x400 on
            // its last point keeps it open even when its ends meet.
            if (cur && !(lastFlags & 0x400))
                SFDCloseCheck(cur, order2);
            if (cur && pendingExtrema && cur->last_point && cur->last_point->prev_spline)
                cur->last_point->prev_spline->extrema_accepted = true;
            if (ch >= 0)
                getprotectedname(token_buffer);
            return head;
        }
        bool madePoint = false;
        if (ch == 'm') {
            // A command with too few numbers is skipped and the stack emptied, so leftovers cannot
            // become operands of the next one.
            if (sp < 2) {
                sp = 0;
                continue;
            }
            pt = SplinePointCreate(stack[sp - 2], stack[sp - 1]);
            auto* c = new SplinePointList;
            c->first_point = c->last_point = pt;
            if (cur) {
                // The repeated end point used up a number before it was merged away. If it was
                // number 4, counting had reached 5 and goes back to 4 for the next contour.
                if (!(lastFlags & 0x400) && SFDCloseCheck(cur, order2))
                    --ttfindex;
                cur->next_list = c;
            } else {
                head = c;
            }
            cur = c;
            sp -= 2;
            madePoint = true;
        } else if (ch == 'l') {
            if (sp < 2) {
                sp = 0;
                continue;
            }
            pt = SplinePointCreate(stack[sp - 2], stack[sp - 1]);
            if (cur && cur->first_point && !closed(cur)) {
                SplinePoint* last = cur->last_point;
                // A line has no control, so the undecided mark 0xfffe turns into 0xffff, and a
                // number is not handed out for it.
                if (last->next_control_tt_index == 0xfffe)
                    last->next_control_tt_index = 0xffff;
                // These flags must be set before SplineMake, which reads them to tell a line from
                // a curve.
                last->no_next_control = true;
                pt->no_prev_control = true;
                SplineMake(last, pt, order2);
                cur->last_point = pt;
            } else {
                // A point with no contour to join only carries its flags.
                SplinePointFree(pt);
                pt = nullptr;
            }
            sp -= 2;
            madePoint = true;
        } else if (ch == 'c') {
            if (sp < 6) {
                sp = 0;
                continue;
            }
            if (cur && cur->first_point && !closed(cur)) {
                SplinePoint* last = cur->last_point;
                // The six operands are the first control, the second control and the end point, in
                // that order. The first belongs to the point already in the contour, the second to
                // the new one.
                last->next_control = BasePoint{stack[sp - 6], stack[sp - 5]};
                last->no_next_control = false;
                pt = SplinePointCreate(stack[sp - 2], stack[sp - 1]);
                pt->prev_control = BasePoint{stack[sp - 4], stack[sp - 3]};
                pt->no_prev_control = false;
                pt->no_next_control = true;
                // The control is numbered before the end point. If the last point is 3 and its
                // control is undecided, the control takes 4 and the end point 5. A number given in
                // the file is kept, and counting goes on after it.
                if (last->next_control_tt_index == 0xfffe)
                    last->next_control_tt_index = uint16_t(ttfindex++);
                else if (last->next_control_tt_index != 0xffff)
                    ttfindex = last->next_control_tt_index + 1;
                SplineMake(last, pt, order2);
                cur->last_point = pt;
            } else {
                pt = nullptr;
            }
            sp -= 6;
            madePoint = true;
        } else if (ch == 'N') {
            getprotectedname(token_buffer);
            auto name = SFDReadUTF7Str();
            // The leading N was already consumed, so the words are matched without it. The first
            // form names the contour, the second the most recently read point.
            if (strcasecmp(token_buffer, "amed:") == 0) {
                if (cur && name)
                    cur->contour_name = *name;
            } else if (strcasecmp(token_buffer, "amedP:") == 0) {
                if (pt && name)
                    pt->point_name = *name;
            }
            continue;
        } else if (ch == 'P') {
            getprotectedname(token_buffer);
            int32_t v = 0;
            if (strcasecmp(token_buffer, "athFlags:") == 0) {
                getint(v);
                // Only the lowest bit is used here.
                if (cur)
                    cur->is_clip_path = v & 1;
            } else if (strcasecmp(token_buffer, "athStart:") == 0) {
                getint(v);
                if (cur)
                    cur->start_offset = v;
            }
            continue;
        } else if (ch == 'S') {
            // The letter goes back because SFDGetSpiros reads the whole keyword itself.
            ungetc(ch);
            SFDGetSpiros(cur);
            continue;
        } else {
            // Anything else ends the numbers read so far without effect.
            sp = 0;
            continue;
        }
        if (!madePoint)
            continue;
        // The flags are read even when no point was made, so that the input stays in step.
        int32_t flags = 0;
        getint(flags);
        lastFlags = flags;
        if (pt) {
            // The two lowest bits hold the point type and the higher ones are single switches. A
            // value of 265 is 256 + 8 + 1: type 1, default next control, not interpolated.
            pt->point_type = flags & 3;
            pt->selected = flags & 4;
            pt->next_control_default = flags & 8;
            pt->prev_control_default = flags & 16;
            pt->round_x = flags & 32;
            pt->round_y = flags & 64;
            pt->not_interpolated = flags & 256;
            // This mark concerns the segment leading into the point. The first point of a contour
            // has none yet, so the mark is held back and applied when the set ends.
            if (flags & 0x200) {
                if (pt->prev_spline)
                    pt->prev_spline->extrema_accepted = true;
                else
                    pendingExtrema = true;
            }
            // Flag 128 means the point has no number of its own and uses none up. Otherwise it
            // takes the next one, which an explicit number below may replace.
            if (flags & 128)
                pt->tt_point_index = -1;
            else
                pt->tt_point_index = int16_t(ttfindex++);
            // 0xfffe means undecided: the next l or c settles whether the outgoing control gets a
            // number.
            pt->next_control_tt_index = 0xfffe;
        }
        int c = nlgetc();
        // An x announces a hint mask, which is read even without a point to store it on.
        if (c == 'x') {
            unsigned char mask[12];
            SFDGetHintMask(&mask);
            if (pt) {
                pt->hint_mask = std::make_unique<std::array<unsigned char, 12>>();
                std::memcpy(pt->hint_mask->data(), mask, 12);
            }
        } else if (c == ',') {
            c = nlgetc();
            // Two commas in a row stand for a left-out number and are recorded as -2.
            if (c == ',') {
                if (pt)
                    pt->tt_point_index = -2;
            } else {
                ungetc(c);
                int32_t v = 0;
                getint(v);
                if (pt)
                    pt->tt_point_index = int16_t(v);
                // Automatic counting resumes after an explicit number, so 12 makes the next point
                // 13. A -1 means no number and leaves the count alone.
                if (v != -1)
                    ttfindex = v + 1;
                nlgetc();
            }
            skipBlanks();
            c = peek();
            // The control's number is optional, and a line end means it was left out. A -1 is
            // stored as 0xffff, the same mark a line sets.
            if (c != '\n' && c != '\r' && c >= 0) {
                int32_t v = 0;
                if (getint(v) == 1) {
                    if (pt)
                        pt->next_control_tt_index = uint16_t(v);
                    if (v != -1)
                        ttfindex = v + 1;
                }
            }
        } else {
            ungetc(c);
        }
    }
}

// Reads groups of x, y and a type letter until something other than a number follows. Without a
// contour the points are still read and then dropped, so the caller carries on after the block.
void SfdParserImpl::SFDGetSpiros(SplinePointList* contour) {
    getprotectedname(token_buffer); // "Spiro"
    std::vector<SpiroPoint> spiros;
    for (;;) {
        SpiroPoint s;
        if (getreal(s.x) != 1)
            break;
        if (getreal(s.y) != 1)
            break;
        // Skips the one character between the y value and the type letter.
        nlgetc();
        const int t = nlgetc();
        if (t < 0)
            break;
        s.type = char(t);
        spiros.push_back(s);
    }
    // Adds the closing z entry when the file lacks it. The top bit is masked out for the test, and
    // an empty list gets no entry.
    if (!spiros.empty() && (spiros.back().type & 0x7f) != 'z')
        spiros.push_back(SpiroPoint{0, 0, 'z'});
    skipWhite();
    if (PeekMatch("EndSpiro"))
        getname(token_buffer);
    if (contour)
        contour->spiro_points = std::move(spiros);
}

// Flattens a point chain into nodes: each point becomes an on-curve node, with its segment's
// controls between. An empty contour adds nothing. The start offset chooses the first node: 0
// begins at the first point, -1 at the control before it, and -2 one control earlier still.
bool makeContour(const SplinePointList* contour, ts::Contour& out, bool quadratic) {
    const SplinePoint* first = contour->first_point;
    if (!first)
        return true;
    auto off = [&out](const BasePoint& p) {
        ts::Node n(ts::Node::Off, ts::Point(p.x, p.y));
        n.thickness = -1;
        out.nodes.push_back(n);
    };
    // Controls written here belong to the closing segment. The loop below skips the same ones when
    // it gets there, so each appears once.
    if (contour->start_offset == -2 && first->prev_spline && !first->prev_spline->is_order2 &&
        !first->prev_spline->from_point->no_next_control)
        off(first->prev_spline->from_point->next_control);
    if (contour->start_offset < 0 && !first->no_prev_control)
        off(first->prev_control);
    const SplinePoint* p = first;
    for (int guard = 0;; ++guard) {
        // In a quadratic contour an unnumbered, unnamed curve point midway between its controls is
        // implied by them, so no node is written for it.
        const bool implied = quadratic && p->tt_point_index == -1 && SPInterpolate(p) && p->point_type == pt_curve &&
                             p->point_name.empty();
        if (!implied) {
            ts::Node::NodeType kind = ts::Node::On;
            // A point without an incoming segment starts an open contour.
            if (!p->prev_spline) {
                kind = ts::Node::Move;
                out.open = true;
            } else if (p->no_prev_control || quadratic) {
                kind = ts::Node::On;
            } else {
                kind = ts::Node::Curve;
            }
            ts::Node n(kind, ts::Point(p->position.x, p->position.y), p->point_type != pt_corner);
            n.name = p->point_name;
            n.thickness = -1;
            out.nodes.push_back(n);
        }
        const Spline* s = p->next_spline;
        if (!s)
            break;
        // The two ends of a quadratic segment share one control, so it is written only once, from
        // the far end below.
        if (!p->no_next_control && !s->is_order2 && (s->to_point != first || contour->start_offset >= -1))
            off(p->next_control);
        const SplinePoint* to = s->to_point;
        if (!to->no_prev_control && (to != first || contour->start_offset >= 0))
            off(to->prev_control);
        if (to == first)
            break;
        p = to;
        // Chains are built by the reader and always end; this only guards a broken chain.
        if (guard > 10000000)
            break;
    }
    return true;
}

// Turns a freshly read node ring into a drawable path: it begins with a Move, the ring is closed
// by a repeated start node, and cubic controls become Curve nodes ahead of an On node. An empty
// contour is left as it is.
void UfoGlyphParser_finishContourUp(ts::Contour& contour) {
    auto& nodes = contour.nodes;
    if (nodes.empty())
        return;
    auto isOff = [](const ts::Node& n) { return n.kind == ts::Node::Off || n.kind == ts::Node::Curve; };
    // A cubic contour may begin with one or both controls of its closing segment. They are moved
    // to the end, where that segment is drawn, so the path starts at an on-curve point.
    if (nodes.size() > 1 && isOff(nodes.front())) {
        auto second = std::next(nodes.begin());
        if (second->kind == ts::Node::Curve && isOff(nodes.back())) {
            nodes.splice(nodes.end(), nodes, nodes.begin());
        } else if (nodes.size() > 2 && std::next(second)->kind == ts::Node::Curve) {
            nodes.splice(nodes.end(), nodes, nodes.begin());
            nodes.splice(nodes.end(), nodes, nodes.begin());
        }
    }
    if (nodes.front().kind == ts::Node::Off) {
        // When both neighbours across the seam are off-curve, the point between them is implied:
        // controls at (0, 0) and (100, 0) give a start and end at (50, 0).
        if (nodes.back().kind == ts::Node::Off) {
            const ts::Point& a = nodes.back().point;
            const ts::Point& b = nodes.front().point;
            const ts::Point mid((a.x + b.x) / 2, (a.y + b.y) / 2);
            nodes.push_front(ts::Node(ts::Node::Move, mid, true));
            nodes.push_back(ts::Node(ts::Node::On, mid, true));
        } else {
            // An on-curve last node already closes the path, so its copy serves as the start.
            ts::Node copy = nodes.back();
            copy.kind = ts::Node::Move;
            nodes.push_front(copy);
        }
    }
    // Trailing controls need an end point, which is the start node. It must be copied before its
    // kind becomes Move below, or the last segment would lose its own kind.
    if (nodes.back().kind == ts::Node::Off)
        nodes.push_back(nodes.front());
    nodes.front().kind = ts::Node::Move;
    if (nodes.size() >= 2) {
        auto it = std::prev(nodes.end());
        // Walks backwards from the end so that a segment's end node is met before its controls and
        // can pass its smooth flag on to them.
        while (it != nodes.begin()) {
            if (it->kind == ts::Node::Curve) {
                it->kind = ts::Node::On;
                auto back = it;
                int count = 0;
                while (back != nodes.begin() && std::prev(back)->kind == ts::Node::Off) {
                    --back;
                    ++count;
                }
                // A run of two or more off-curve nodes is treated as cubic; a shorter one keeps
                // its Off kind and stays quadratic.
                if (count >= 2) {
                    const bool smooth = it->smooth;
                    for (auto k = back; k != it; ++k) {
                        k->kind = ts::Node::Curve;
                        k->smooth = smooth;
                    }
                    // The control points just marked are no segment ends of their own.
                    it = back;
                    if (it == nodes.begin())
                        break;
                }
            }
            --it;
        }
    }
    if (nodes.size() >= 2)
        contour.autoInterpolated();
}

namespace {

// Red is in bits 16 to 23 and blue in the lowest byte, so 0xff8000 gives 1, about 0.5, and 0.
ts::Color colorOf(uint32_t c, double alpha) {
    return ts::Color(((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, alpha);
}

double clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

} // namespace

// Fills a brush from the first source that is set: gradient, then pattern, then flat colour. A
// pattern also multiplies the shape's matrix, so a second call for the same shape applies it
// again.
void dumpfill(const SfdBrush& brush, ts::Shape& shape, ts::Brush& out) {
    if (brush.gradient.is_set) {
        const SfdGradient& g = brush.gradient;
        out.kind = ts::Brush::Gradient;
        // A radius of 0 means linear, between the two points. Otherwise only the end point and
        // radius count: an end point of (50, 50) with radius 20 gives a start of (50, 50) and a
        // finish of (70, 50).
        if (g.radius == 0) {
            out.gradient.kind = 1;
            out.gradient.start = ts::Point(g.start_point.x, g.start_point.y);
            out.gradient.finish = ts::Point(g.end_point.x, g.end_point.y);
        } else {
            out.gradient.kind = 2;
            out.gradient.start = ts::Point(g.end_point.x, g.end_point.y);
            out.gradient.finish = ts::Point(g.end_point.x + g.radius, g.end_point.y);
        }
        if (g.spread == 0)
            out.gradient.spread = ts::Gradient::Pad;
        else if (g.spread == 1)
            out.gradient.spread = ts::Gradient::Reflect;
        out.gradient.stops.clear();
        for (const GradStopsElem& s : g.stops) {
            ts::GradientStop stop;
            stop.offset = s.offset;
            // A negative opacity or the marker value counts as fully opaque; other values are
            // limited to 0 to 1. A stop with the colour marker becomes black.
            const double alpha = (s.opacity < 0 || s.opacity == 4294967294.0) ? 1 : clamp01(s.opacity);
            stop.color = s.color == 0xfffffffe ? ts::Color(0, 0, 0, alpha) : colorOf(s.color, alpha);
            out.gradient.stops.push_back(stop);
        }
        // A gradient needs two stops to blend. With none the brush is empty, and with one it
        // becomes that stop's flat colour.
        if (out.gradient.stops.empty()) {
            out.kind = ts::Brush::Empty;
            out.gradient.kind = 0;
        } else if (out.gradient.stops.size() == 1) {
            out.kind = ts::Brush::Solid;
            out.solid = out.gradient.stops.front().color;
            out.gradient.kind = 0;
        }
    } else if (brush.pattern.is_set) {
        out.kind = ts::Brush::Pattern;
        out.pattern = brush.pattern.pattern_glyph;
        const double* t = brush.pattern.pattern_transform;
        shape.matrix *= ts::Matrix(t[0], t[1], t[2], t[3], t[4], t[5]);
    } else {
        // The marker colour leaves the brush kind and colour as the caller set them. Opacity comes
        // second because colorOf has just written an alpha of 1.
        if (brush.color != 0xfffffffe) {
            out.kind = ts::Brush::Solid;
            out.solid = colorOf(brush.color, 1);
        }
        if (brush.opacity >= 0 && brush.opacity != 4294967296.0f)
            out.solid.a = clamp01(brush.opacity);
    }
}

// Takes the pen's colour source from dumpfill and adds width, caps, joins and the pen transform. A
// width of -1 leaves the thickness unchanged.
void dumpstroke(const SfdPen& pen, ts::Shape& shape, ts::Brush& out) {
    dumpfill(pen.brush, shape, out);
    if (pen.stroke_width != -1)
        out.thickness = pen.stroke_width;
    auto cap = [&out](int kind) {
        out.cap0 = ts::CapParams();
        out.cap1 = ts::CapParams();
        out.cap0.kind = out.cap1.kind = kind;
        out.cap0.curvature = out.cap1.curvature = 0.554;
    };
    // The two formats number caps differently: 1 and 2 change places. An unknown code keeps the
    // brush's caps.
    switch (pen.line_cap) {
    case 0: cap(0); break;
    case 1: cap(2); break;
    case 2: cap(1); break;
    default: break;
    }
    // Join codes run in the opposite order, so 0 becomes 2 and 2 becomes 0.
    switch (pen.line_join) {
    case 0: out.join = 2; break;
    case 1: out.join = 1; break;
    case 2: out.join = 0; break;
    default: break;
    }
    const double* t = pen.transform;
    // Only the four scale and rotation terms are used, as a shift has no meaning for a pen. An
    // identity leaves the shape's matrix alone.
    if (!(t[0] == 1 && t[1] == 0 && t[2] == 0 && t[3] == 1))
        shape.matrix *= ts::Matrix(t[0], t[1], t[2], t[3], 0, 0);
}

// Reads two points, a radius, a spread word, a stop count and then the stops. The separators are
// optional, so text without them parses the same way.
void SfdParserImpl::SFDParseGradient(SfdGradient& g) {
    auto punct = [this](int ch) {
        skipBlanks();
        if (peek() == ch)
            nlgetc();
    };
    getreal(g.start_point.x);
    punct(';');
    getreal(g.start_point.y);
    getreal(g.end_point.x);
    punct(';');
    getreal(g.end_point.y);
    getreal(g.radius);
    getname(token_buffer);
    // A word that is neither reflect nor repeat counts as 0, which dumpfill maps to Pad.
    g.spread = strcasecmp(token_buffer, "reflect") == 0 ? 1 : strcasecmp(token_buffer, "repeat") == 0 ? 2 : 0;
    getint(g.stop_count);
    g.stops.clear();
    // The count in the file is only an upper bound: reading ends at 1024 stops or at the first one
    // without an offset.
    for (int i = 0; i < g.stop_count && i < 1024; ++i) {
        GradStopsElem s;
        punct('{');
        if (getreal(s.offset) != 1)
            break;
        gethex(s.color);
        getreal(s.opacity);
        punct('}');
        g.stops.push_back(s);
    }
    // Replaced by the number really read: a declared 5 with three readable stops becomes 3.
    g.stop_count = int32_t(g.stops.size());
    g.is_set = true;
}

// Reads a glyph name, a width and height, and six transform numbers in brackets. The numbers keep
// their file order, the same order in which dumpfill passes them to the matrix.
void SfdParserImpl::SFDParsePattern(SfdPattern& p) {
    auto punct = [this](int ch) {
        skipBlanks();
        if (peek() == ch)
            nlgetc();
    };
    getname(token_buffer);
    p.pattern_glyph = token_buffer;
    getreal(p.pattern_width);
    punct(';');
    getreal(p.pattern_height);
    punct('[');
    for (double& t : p.pattern_transform)
        getreal(t);
    punct(']');
    p.is_set = true;
}

} // namespace fontforge_sfd
