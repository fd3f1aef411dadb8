// Segment calls, copies and walks of compound paths.
#include "tessaron/pathlib/ApuBuild.h"

#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"

#include <cmath>

namespace {

constexpr double lim = gAccuracyLimit;

ApuCurve* newRecord(ApuPoint c1, ApuPoint c2, ApuPoint end, double width, double balance) {
    auto* r = static_cast<ApuCurve*>(ApuMemAlloc(sizeof(ApuCurve)));
    if (!r) return nullptr;
    r->c1 = c1;
    r->c2 = c2;
    r->end = end;
    r->width = width;
    r->balance = balance;
    return r;
}

// Only a negative width asks for the default; 0 is a real width and is kept.
double pickWidth(const ApuCPath* p, double w) {
    return w >= 0 ? w : p->defaultWidth;
}
// A balance may itself be negative, so the default is asked for by -1 or less: -0.5 is kept, -1 is
// replaced.
double pickBalance(const ApuCPath* p, double b) {
    return b > -1 ? b : p->defaultBalance;
}

ApuRect pointBox(ApuPoint p) {
    return ApuRect{p.x, p.y, p.x, p.y};
}

} // namespace

// New subpaths go in at the head of the list, so path->paths is the one the segment calls extend
// and the list runs newest first.
void ApuMoveToWidth(ApuCPath* path, double x, double y, double width, double balance) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    const ApuPoint p{x, y};
    ApuSimplePath* cur = path->paths;
    // A subpath that holds only its start record is moved, not stacked on, so repeated moves leave
    // one start. The path's box goes on covering the former point until ApuRecalcBbox rebuilds it.
    if (cur && cur->first && cur->first == cur->last) {
        cur->first->c1 = cur->first->c2 = cur->first->end = p;
        cur->bbox = pointBox(p);
        ApuRectAddPoint(path->bbox, p);
        return;
    }
    auto* s = static_cast<ApuSimplePath*>(ApuMemAlloc(sizeof(ApuSimplePath)));
    if (!s) return;
    ApuCurve* r = newRecord(p, p, p, pickWidth(path, width), pickBalance(path, balance));
    if (!r) {
        ApuMemFree(s);
        return;
    }
    s->bbox = pointBox(p);
    s->curveCount = 1;
    s->first = s->last = r;
    s->next = path->paths;
    path->paths = s;
    ++path->pathCount;
    ApuRectAddPoint(path->bbox, p);
}

void ApuMoveTo(ApuCPath* path, double x, double y) {
    ApuMoveToWidth(path, x, y, -1, -1);
}

// A record stores two handles and an end; its start is the end of the record before it, so a
// subpath with a start has to exist.
void ApuCurveToWidth(ApuCPath* path, double c1x, double c1y, double c2x, double c2y, double x, double y,
                     double width, double balance) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    ApuSimplePath* s = path->paths;
    if (!s || !s->last) {
        ApuSetStatus(ApuErrBadPath);
        return;
    }
    ApuPoint c[4] = {s->last->end, {c1x, c1y}, {c2x, c2y}, {x, y}};
    ApuMakeLineCanonical(c);
    const bool closesOnSelf = ApuSamePoint(c[3], c[0]);
    // A curve that returns to its own start is dropped when it is null within ten times the usual
    // limit.
    if (closesOnSelf && ApuIsCurveNull(c, 10 * lim)) return;
    // Other null curves go at the plain limit, except a tiny one that lands on the subpath's
    // start: without it the contour would stay open.
    if (ApuIsCurveNull(c, lim) && !(!closesOnSelf && ApuSamePoint(c[3], s->first->end))) return;
    ApuCurve* r = newRecord(c[1], c[2], c[3], pickWidth(path, width), pickBalance(path, balance));
    if (!r) return;
    ApuCurve* before = s->last;
    before->next = r;
    s->last = r;
    ++s->curveCount;
    if (path->breakCurves && ApuIsCurveKinky(c)) {
        ApuDivideCurve(s, c, r, ApuBestDivision(c));
        // A record behind r shows that the split took place; it is the second part and needs its
        // own box update.
        if (r->next) {
            ApuUpdateBbox(&s->bbox, r->next);
            ApuUpdateBbox(&path->bbox, r->next);
        }
    }
    ApuUpdateBbox(&s->bbox, r);
    ApuUpdateBbox(&path->bbox, r);
}

void ApuCurveTo(ApuCPath* path, double c1x, double c1y, double c2x, double c2y, double x, double y) {
    ApuCurveToWidth(path, c1x, c1y, c2x, c2y, x, y, -1, -1);
}

void ApuLineToWidth(ApuCPath* path, double x, double y, double width, double balance) {
    ApuCurveToWidth(path, x, y, x, y, x, y, width, balance);
}

void ApuLineTo(ApuCPath* path, double x, double y) {
    ApuLineToWidth(path, x, y, -1, -1);
}

// A lone start is unlinked and freed, a contour already back at its start only takes over the
// start's width and balance, and an open one gets a closing line.
void ApuClosePath(ApuCPath* path) {
    if (apuErrorStatus || !ApuTagOk(path)) return;
    ApuSimplePath* s = path->paths;
    if (!s || !s->first) return;
    if (s->first == s->last) {
        path->paths = s->next;
        --path->pathCount;
        ApuFreeSingleSimplePath(s);
        return;
    }
    const ApuCurve* start = s->first;
    if (ApuSamePoint(s->last->end, start->end)) {
        s->last->width = start->width;
        s->last->balance = start->balance;
        return;
    }
    const ApuPoint p = start->end;
    ApuCurveToWidth(path, p.x, p.y, p.x, p.y, p.x, p.y, start->width, start->balance);
}

void ApuSetCurveWidth(ApuCPath* path, double width, double balance) {
    if (!ApuTagOk(path)) return;
    if (!path->paths || !path->paths->last) {
        ApuSetStatus(ApuErrBadPath);
        return;
    }
    path->paths->last->width = width;
    path->paths->last->balance = balance;
}

// Each record's width travels by way of the path's defaults, which the segment calls pick up
// through -1. The defaults are put back only if no status was set. Null segments are dropped on
// the way, so the copy may hold fewer records.
void ApuCopyPath(ApuCPath* path, const ApuSimplePath* sub) {
    if (!ApuTagOk(path) || apuErrorStatus || !sub || !sub->first) return;
    const double w0 = path->defaultWidth, b0 = path->defaultBalance;
    const ApuCurve* r = sub->first;
    ApuSetWidth(path, r->width, r->balance);
    ApuMoveTo(path, r->end.x, r->end.y);
    for (r = r->next; r; r = r->next) {
        ApuSetWidth(path, r->width, r->balance);
        ApuCurveTo(path, r->c1.x, r->c1.y, r->c2.x, r->c2.y, r->end.x, r->end.y);
    }
    if (!apuErrorStatus) {
        path->defaultWidth = w0;
        path->defaultBalance = b0;
    }
}

// Each copy goes in at the head, so subpaths that have segments come out in reverse order: a, b, c
// becomes c, b, a.
ApuCPath* ApuClone(ApuCPath* src) {
    if (!ApuTagOk(src)) return nullptr;
    ApuCPath* c = ApuNewCPath();
    if (!c || apuErrorStatus) return nullptr;
    c->defaultWidth = std::fabs(src->defaultWidth);
    c->defaultBalance = std::fabs(src->defaultBalance);
    for (const ApuSimplePath* s = src->paths; s; s = s->next)
        ApuCopyPath(c, s);
    if (apuErrorStatus) return nullptr;
    c->userData = src->userData;
    return c;
}

void ApuOffsetPath(ApuCPath* path, double dx, double dy) {
    // Without subpaths there is nothing to shift, and the empty box must stay as it is.
    if (!ApuTagOk(path) || apuErrorStatus || !path->paths) return;
    const auto mv = [&](ApuPoint& p) {
        p.x += dx;
        p.y += dy;
    };
    const auto mvBox = [&](ApuRect& b) {
        b.xMin += dx;
        b.xMax += dx;
        b.yMin += dy;
        b.yMax += dy;
    };
    mvBox(path->bbox);
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        mvBox(s->bbox);
        for (ApuCurve* r = s->first; r; r = r->next) {
            mv(r->c1);
            mv(r->c2);
            mv(r->end);
        }
    }
}

// Joins the subpath boxes without looking at the curves, so those boxes must be current. No
// subpaths gives the empty rectangle.
void ApuRecalcBbox(ApuCPath* path) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    ApuRect b = ApuEmptyRect();
    for (const ApuSimplePath* s = path->paths; s; s = s->next)
        ApuRectUnion(&b, &s->bbox, &b);
    path->bbox = b;
}

void ApuReversePath(ApuCPath* path) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    for (ApuSimplePath* s = path->paths; s; s = s->next)
        ApuReverseSinglePath(s);
}

// Gives the direction shared by the subpaths, or 1 when they differ or there are none. A bad path
// or a set status gives 0, which can also be a real direction.
int ApuPathClockwise(ApuCPath* path) {
    if (!ApuTagOk(path) || apuErrorStatus) return 0;
    if (!path->paths) return 1;
    int common = -1;
    for (const ApuSimplePath* s = path->paths; s; s = s->next) {
        const int d = ApuSimplePathClockwise(s);
        if (common == -1)
            common = d;
        else if (d != common)
            return 1;
    }
    return common;
}

// A lone start counts as closed, because its first and last record are the same. Subpaths without
// records enter neither count but are still part of the returned pathCount.
int64_t ApuPathCount(const ApuCPath* path, int64_t* openCount, int64_t* closedCount) {
    int64_t open = 0, closed = 0;
    if (path) {
        for (const ApuSimplePath* s = path->paths; s; s = s->next) {
            if (!s->first) continue;
            if (ApuSamePoint(s->last->end, s->first->end))
                ++closed;
            else
                ++open;
        }
    }
    if (openCount) *openCount = open;
    if (closedCount) *closedCount = closed;
    return path ? path->pathCount : 0;
}

void ApuPathForAll(ApuCPath* path, ApuMoveFn move, ApuLineFn line, ApuCurveFn curve, ApuCloseFn close,
                   ApuGroupFn group) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    const ApuSimplePath* before = nullptr;
    for (const ApuSimplePath* s = path->paths; s; s = s->next) {
        if (!s->first) continue;
        // Called between two neighbouring subpaths of different groups, so not before the first
        // one.
        if (group && before && s->group != before->group) group();
        before = s;
        ApuPoint cur = s->first->end;
        if (move) move(cur);
        // n counts records, start included: a lone start is not reported as closed, while a single
        // looping curve (n = 2) is.
        int64_t n = 1;
        for (const ApuCurve* r = s->first->next; r; r = r->next, ++n) {
            // A line has its second handle on its end and its first handle on either end.
            const bool isLine =
                ApuSamePoint(r->c2, r->end) && (ApuSamePoint(r->c1, r->c2) || ApuSamePoint(r->c1, cur));
            if (isLine && line)
                line(r->end);
            else if (isLine && curve)
                curve(r->c1, r->c2, r->end);
            else if (!isLine && curve)
                curve(r->c1, r->c2, r->end);
            cur = r->end;
        }
        if (n >= 2 && ApuSamePoint(s->last->end, s->first->end) && close) close();
    }
}
