// Refitting, simplification and merging of library paths.
#include "tessaron/pathlib/ApuSimplify.h"

#include <algorithm>
#include <cmath>

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"

namespace {

// Distance below which two points count as coincident here; the simplifying and coalescing entry
// points also keep their fitting tolerances from falling under it.
constexpr double lim = gAccuracyLimit;

ApuPoint sub(ApuPoint a, ApuPoint b) { return ApuPoint{a.x - b.x, a.y - b.y}; }
ApuPoint add(ApuPoint a, ApuPoint b) { return ApuPoint{a.x + b.x, a.y + b.y}; }
ApuPoint mul(ApuPoint a, double k) { return ApuPoint{a.x * k, a.y * k}; }
double len(ApuPoint a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// Estimates a vector's length without a square root. The result is never below the true length and
// at most about 12% above it: (3, 4) gives 4 + 1.5 = 5.5 against 5.
double quick(ApuPoint v) {
    const double ax = std::fabs(v.x), ay = std::fabs(v.y);
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}
// A zero vector stays zero instead of dividing by its length, so a missing handle becomes a zero
// tangent.
ApuPoint norm(ApuPoint a) {
    const double l = len(a);
    return l > 0 ? mul(a, 1 / l) : ApuPoint{0, 0};
}

// A record stores two controls and an end; its start is the end of the record before, which is why
// prevEnd has to be passed in. It counts as a line when c2 sits on the end and c1 sits on either
// end.
bool isLineRecord(ApuPoint prevEnd, const ApuCurve* r) {
    return ApuSamePoint(r->c2, r->end) && (ApuSamePoint(r->c1, r->c2) || ApuSamePoint(r->c1, prevEnd));
}

ApuPoint bezAt(const ApuPoint c[4], double t) {
    const double u = 1 - t;
    return add(add(mul(c[0], u * u * u), mul(c[1], 3 * u * u * t)), add(mul(c[2], 3 * u * t * t), mul(c[3], t * t * t)));
}

double diagonal(const ApuRect& b) { return std::hypot(b.xMax - b.xMin, b.yMax - b.yMin); }

// Derives the limits from the box, so they scale with the shape. For a box 30 by 40 the diagonal
// is 50: spanLimit becomes 100, the tolerance is held within 0 to 12.5, and the flat limits are 3
// and 4.
void setupFromBox(ApuFitContext* c, const ApuRect& b, double tol) {
    const double D = diagonal(b);
    c->spanLimit = 2 * D;
    c->tolerance = tol < 0 ? 0 : std::min(D / 4, tol);
    c->flatLimit[0] = (b.xMax - b.xMin) / 10;
    c->flatLimit[1] = (b.yMax - b.yMin) / 10;
}

// Appends a point, growing the block by a tenth; a block that cannot grow keeps its last slot.
void addPoint(ApuFitContext* c, ApuPoint p, uint64_t flags) {
    if (c->count >= c->capacity) {
        const uint64_t grow = std::max<uint64_t>(10, c->capacity / 10);
        const uint64_t want = c->capacity + grow;
        void* bigger = nullptr;
        if (want > uint64_t(kApuFitMaxPoints))
            ApuSetStatus(ApuErrTooLarge);
        else
            bigger = ApuMemRealloc(c->points, want * sizeof(ApuFitPoint));
        if (bigger) {
            // A realloc may move the block, so the global pointer has to change together with the
            // context's; ApuFitFree takes no argument and cannot learn the new address from c.
            c->points = gPointsP = static_cast<ApuFitPoint*>(bigger);
            c->capacity = want;
        } else {
            // Stepping back one slot lets the newest point overwrite the one before it, which
            // keeps count within capacity. With no slot at all the point is dropped.
            if (c->count == 0) return;
            --c->count;
        }
    }
    c->points[c->count++] = ApuFitPoint{p.x, p.y, 0, flags};
}

ApuPoint fitPt(const ApuFitContext* c, int64_t i) { return ApuPoint{c->points[i].x, c->points[i].y}; }

} // namespace

void ApuSimplifyFree() { ApuFitFree(); }

// Classifies the joint at idx from the reference points before and after it. A kind of 1 means a
// line and 2 a curve; for a line the distance to the reference is its whole length, for a curve it
// is the handle length.
void FlagPoint(ApuFitContext* c, int64_t idx, int prevKind, int nextKind, ApuPoint in, ApuPoint out) {
    if (prevKind == 0) prevKind = 2;
    ApuFitPoint& p = c->points[idx];
    // The corner flag stands if either reference lies within lim of the point, since no direction
    // can be taken from it. MakePointList relies on this for the first point, whose incoming
    // reference is the point itself.
    p.flags = ApuFitCorner;
    const ApuPoint P{p.x, p.y};
    const double l = len(sub(in, P)), o = len(sub(P, out));
    if (l < lim || o < lim) return;
    const ApuPoint h = mul(sub(in, P), 1 / l), g = mul(sub(P, out), 1 / o);
    // The distance between the two unit directions is 2 sin(angle / 2): 0 for a straight passage,
    // about 1.41 for a right angle, 2 for a full reversal. cornerChord is expressed in the same
    // measure, so no arc functions are needed.
    const double d = len(sub(h, g));
    const double t = c->tolerance;
    enum { Corner, Tangent, Smooth } kind;
    const bool turn = d >= c->cornerChord;
    // Where a line is involved, a turn is still smoothed if both sides are shorter than the
    // tolerance. Without a turn, a line more than four times as long as the other side makes the
    // joint a tangent point. Between two curves only the turn decides.
    if (prevKind == 1 && nextKind == 1)
        kind = !turn ? ((l > 4 * o || o > 4 * l) ? Tangent : Smooth) : ((l < t && o < t) ? Smooth : Corner);
    else if (prevKind == 2 && nextKind == 2)
        kind = turn ? Corner : Smooth;
    else if (prevKind == 2)
        kind = !turn ? (o > 4 * l ? Tangent : Smooth) : ((l < t && o < t) ? Smooth : Corner);
    else
        kind = !turn ? (l > 4 * o ? Tangent : Smooth) : ((l < t && o < t) ? Smooth : Corner);
    if (kind == Corner) {
        p.flags = 0x11;
    } else if (kind == Tangent) {
        p.flags = 0x14;
    } else {
        // Both directions are unit vectors, so their sum points along the mean tangent. A ratio
        // above 200, within about 0.3 degrees of an axis, selects the flag value for a vertical or
        // a horizontal tangent.
        const ApuPoint v = add(h, g);
        if (std::fabs(v.y) > 200 * std::fabs(v.x))
            p.flags = 0x32;
        else if (std::fabs(v.x) > 200 * std::fabs(v.y))
            p.flags = 0x52;
        else
            p.flags = 0x12;
    }
}

// Turns a tangent point into a smooth one when both neighbours are smooth. The pass works in
// place, so a point changed here already counts as smooth for the next. At the end of an open list
// the point stands in for its own missing neighbour.
void PolishPointList(ApuFitContext* c) {
    const int64_t n = static_cast<int64_t>(c->count);
    for (int64_t i = 0; i < n; ++i) {
        if (!(c->points[i].flags & ApuFitTangent)) continue;
        const int64_t a = i > 0 ? i - 1 : (c->closed ? n - 1 : i);
        const int64_t b = i < n - 1 ? i + 1 : (c->closed ? 0 : i);
        if ((c->points[a].flags & ApuFitSmooth) && (c->points[b].flags & ApuFitSmooth))
            c->points[i].flags = (c->points[i].flags & ~uint64_t(ApuFitTangent)) | ApuFitSmooth;
    }
}

// Samples the records into the point list. A joint can only be classified once the record after it
// is known, so each record's end goes in with flags 0 and is flagged when the next record is read.
// count includes the start record, so count - 1 segments are walked.
void MakePointList(ApuFitContext* c, ApuCurve* first, int64_t count, uint8_t noLineSamples, uint8_t closeCheck) {
    c->count = 0;
    const ApuPoint S = first->end;
    addPoint(c, S, ApuFitCorner);
    // The handles at both ends are kept as vectors pointing into the run; ApuCoalesceCurves
    // normalizes them to get its end tangents.
    c->firstHandle[0] = c->firstHandle[1] = 0;
    if (first->next) {
        c->firstHandle[0] = first->next->c1.x - S.x;
        c->firstHandle[1] = first->next->c1.y - S.y;
    }
    int prevKind = 0, firstKind = 0;
    ApuPoint inRef = S, firstOut = S;
    ApuPoint prevEnd = S;
    const ApuCurve* r = first;
    for (int64_t k = 1; k < count && r->next && !apuErrorStatus; ++k) {
        r = r->next;
        const int64_t pi = static_cast<int64_t>(c->count) - 1;
        const ApuPoint P = fitPt(c, pi);
        if (isLineRecord(prevEnd, r)) {
            if (k == 1) {
                firstKind = 1;
                firstOut = r->end;
            }
            FlagPoint(c, pi, prevKind, 1, inRef, r->end);
            if (!noLineSamples) {
                // The inner samples of a line keep flags 0, and FindXYMinMax passes over such
                // points, so a line can only give an extremum at its ends.
                addPoint(c, add(prevEnd, mul(sub(r->end, prevEnd), 1.0 / 3)), 0);
                addPoint(c, add(prevEnd, mul(sub(r->end, prevEnd), 2.0 / 3)), 0);
            }
            addPoint(c, r->end, 0);
            inRef = prevEnd;
            prevKind = 1;
        } else {
            // A control lying on the joint gives no direction, so the next one along the curve is
            // used instead.
            const ApuPoint out = ApuAgree(r->c1, P, lim) ? r->c2 : r->c1;
            if (k == 1) {
                firstKind = 2;
                firstOut = out;
            }
            FlagPoint(c, pi, prevKind, 2, inRef, out);
            const ApuPoint cu[4] = {prevEnd, r->c1, r->c2, r->end};
            const int spc = c->samplesPerCurve;
            // The fixed number of steps is needed when noLineSamples is set, because
            // ApuCoalesceCurves does not run PreparePath and so has no density.
            int V = spc;
            if (!noLineSamples) {
                const int lo = std::min(spc, 3), hi = 2 * spc - 1;
                // Density is samples per unit of length, so a curve of average length gets
                // samplesPerCurve steps. With 16 samples and an average length of 50, a length of
                // 25 gives 8 steps, 100 is cut from 32 to 31, and 5 is raised from 1 to 3.
                const double want = ApuQuickCurveLength(cu) * c->density;
                V = want >= hi ? hi : std::max(lo, static_cast<int>(want));
            }
            // Only inner points are evaluated; the ends come straight from the records, so joints
            // keep their exact coordinates.
            for (int j = 1; j < V; ++j)
                addPoint(c, bezAt(cu, double(j) / V), ApuFitSmooth);
            addPoint(c, r->end, 0);
            inRef = ApuAgree(r->c2, r->end, lim) ? r->c1 : r->c2;
            prevKind = 2;
        }
        prevEnd = r->end;
    }
    const int64_t n = static_cast<int64_t>(c->count);
    const ApuPoint last = fitPt(c, n - 1);
    c->lastHandle[0] = inRef.x - last.x;
    c->lastHandle[1] = inRef.y - last.y;
    c->closed = 0;
    if (closeCheck && n >= 2) {
        // The repeated closing point is dropped from the count but stays in its slot. Point 0 was
        // flagged as a corner for lack of an incoming side, so it is judged again with the last
        // record before it and the first one after it.
        if (ApuSamePoint(fitPt(c, 0), last)) {
            c->closed = 1;
            --c->count;
            FlagPoint(c, 0, prevKind, firstKind, inRef, firstOut);
        } else {
            c->points[0].flags = ApuFitCorner;
            c->points[n - 1].flags = ApuFitCorner;
        }
    }
}

// Marks the extremum run from i to j. A run at least runLimit long gets a node at both ends, so
// its flat stretch survives the fit; a shorter one gets a single node.
void FlagExtremaRun(ApuFitContext* c, int64_t i, int64_t j, uint64_t bits, double runLimit) {
    const int64_t n = int64_t(c->count);
    if (n <= 0 || i < 0 || j < 0 || i >= n || j >= n) return;
    if (i == j) {
        c->points[i].flags |= bits;
        return;
    }
    if (quick(sub(fitPt(c, i), fitPt(c, j))) >= runLimit) {
        c->points[i].flags |= bits;
        c->points[j].flags |= bits;
        return;
    }
    // A short flat run keeps one node near its middle; a run that wraps is measured past the end.
    const int64_t jj = j < i ? j + n : j;
    const int64_t mid = (i + jj + 1) / 2;
    // Folds an index on either side back into the list; the extra + n is needed because % keeps
    // the sign of a negative operand. With n = 10, i = 8 and j = 1, jj is 11 and mid is 10, which
    // is point 0.
    const auto at = [n](int64_t k) { return ((k % n) + n) % n; };
    int64_t pick = at(mid);
    // Searches outwards from the middle, up to one point past either end, for a point that is
    // already a node, so that no second node is set close by. If there is none, the middle point
    // takes the bits.
    for (int64_t r = 0; mid - r >= i - 1 || mid + r <= jj + 1; ++r) {
        if (mid - r >= i - 1 && (c->points[at(mid - r)].flags & ApuFitNode)) {
            pick = at(mid - r);
            break;
        }
        if (r > 0 && mid + r <= jj + 1 && (c->points[at(mid + r)].flags & ApuFitNode)) {
            pick = at(mid + r);
            break;
        }
    }
    c->points[pick].flags |= bits;
}

// Finds one kind of extremum along one axis, which is why PathRefit calls it twice per axis. It
// needs the flags set by MakePointList, since points with flags 0 are skipped.
void FindXYMinMax(ApuFitContext* c, bool xAxis, bool minima) {
    const int64_t n = int64_t(c->count);
    if (n < 2) return;
    const uint64_t bits = xAxis ? 0xA0 : 0xC0;
    // An extremum in x is flat along y, so its run is measured against the height limit, and the
    // other way round.
    const double runLimit = xAxis ? c->flatLimit[1] : c->flatLimit[0];
    const double noise = std::max(lim, c->tolerance / 16);
    const double tol = c->tolerance;
    const auto value = [&](int64_t k) { return xAxis ? c->points[k].x : c->points[k].y; };
    // The sign is arranged so that a negative step approaches the extremum and a positive one
    // leaves it, for minima and maxima alike. Steps under half of lim count as level.
    const auto stepOf = [&](double ref, double v) {
        const double d = minima ? v - ref : ref - v;
        return std::fabs(d) < lim / 2 ? 0.0 : d;
    };
    int64_t prevIdx = -1;
    for (int64_t k = 0; k < n; ++k)
        if (c->points[k].flags) {
            prevIdx = k;
            break;
        }
    if (prevIdx < 0) return;
    double ref = value(prevIdx), prevStep = 0;
    bool inRun = false;
    int64_t runStart = 0, runEnd = 0;
    const int64_t firstIdx = prevIdx;
    // A closed list walks on over its first points so an extremum at the seam is found.
    const int64_t end = c->closed ? firstIdx + 2 * n : n;
    int passed = 0;
    for (int64_t w = firstIdx + 1; w < end; ++w) {
        const bool wrapped = w >= n;
        const int64_t k = w % n;
        if (!c->points[k].flags) continue;
        // On the second lap the walk stops after two flagged points have been seen again, unless a
        // run is still open; that run may go on until it is settled or the lap ends.
        if (wrapped) {
            if (!inRun && passed >= 2) break;
            ++passed;
        }
        const double v = value(k);
        const double step = stepOf(ref, v);
        // While a run is open, ref stays at the extremum's value, so steps add up from there. A
        // drop past the noise level cancels the run, a level point extends it, a rise within the
        // tolerance leaves it waiting, and a rise above the tolerance confirms it.
        if (inRun) {
            if (step < -noise) {
                inRun = false;
            } else if (step <= 0) {
                runEnd = k;
            } else if (step > tol) {
                FlagExtremaRun(c, runStart, runEnd, bits, runLimit);
                inRun = false;
            }
            if (!inRun) ref = v;
            prevStep = step;
            prevIdx = k;
            continue;
        }
        // An approach followed by a level or leaving step marks a candidate. For minima with
        // tolerance 0.5, the values 5, 3, 3.2, 3, 4 open a run at the first 3, extend it to the
        // second 3, and flag it at 4, where the rise is 1.
        if (prevStep < 0 && step >= 0) {
            runStart = runEnd = prevIdx;
            if (step == 0) {
                runEnd = k;
                inRun = true;
            } else if (step > tol) {
                FlagExtremaRun(c, prevIdx, prevIdx, bits, runLimit);
            } else {
                inRun = true;
            }
        }
        if (!inRun) ref = v;
        prevStep = step;
        prevIdx = k;
    }
}

// Works on the sub-path itself: snaps tiny handles, splits at extrema where asked, and counts the
// lines and curves from which PathRefit sizes its block. Returns true if a curve was split.
bool PreparePath(ApuFitContext* c, ApuSimplePath* s) {
    bool split = false;
    c->lineRecords = c->curveRecords = 0;
    double total = 0;
    // A control point's weight in a cubic peaks at 4/9, so snapping one handle shorter than this
    // moves the curve by at most 16/27 of the tolerance. A zero tolerance snaps nothing.
    const double tq = 4.0 / 3 * c->tolerance;
    ApuCurve* prev = s->first;
    for (ApuCurve* r = prev ? prev->next : nullptr; r && !apuErrorStatus; prev = r, r = r->next) {
        const ApuPoint cp = prev->end;
        const double q1 = quick(sub(r->c1, cp)), q2 = quick(sub(r->c2, r->end));
        if (q1 > 0 && q1 < tq) r->c1 = cp;
        if (q2 > 0 && q2 < tq) r->c2 = r->end;
        if (isLineRecord(cp, r)) {
            ++c->lineRecords;
            continue;
        }
        if (c->flags & 3) {
            ApuPoint cu[4];
            ApuRecordCubic(prev, r, cu);
            double cx[4], cy[4];
            ApuCoefficient(cu, cx, cy);
            double best = 2;
            for (int axis = 0; axis < 2; ++axis) {
                if (!(c->flags & (1 << axis))) continue;
                const double* k = axis == 0 ? cx : cy;
                double roots[2];
                // The roots of the derivative are the parameters where the curve turns back along
                // this axis.
                const int nr = ApuSolveQuadratic(roots, 3 * k[0], 2 * k[1], k[2]);
                double t = -1;
                if (nr == 2) {
                    // A root close to the start is pushed to 1 so that the minimum picks the
                    // other: 0.002 and 0.7 give 0.7, while 0.3 and 0.7 give 0.3. If both are
                    // pushed away, the range test below rejects the result.
                    double a = roots[0] < 0.006 ? 1 : roots[0], b = roots[1] < 0.006 ? 1 : roots[1];
                    t = std::min(a, b);
                } else if (nr == 1) {
                    t = roots[0];
                }
                if (!(t >= 0.006 && t <= 0.994)) continue;
                const ApuPoint at = bezAt(cu, t);
                // An extremum within twice the tolerance of the nearer end by parameter is left
                // alone, since splitting there would only add a tiny curve.
                const ApuPoint endp = t < 0.5 ? cu[0] : cu[3];
                if (quick(sub(at, endp)) > 2 * c->tolerance) best = std::min(best, t);
            }
            if (best <= 0.994) {
                ApuPoint left[4], right[4];
                ApuBezDivide(cu, left, right, best);
                if (ApuReplaceCurve(s, r, left, right, best)) split = true;
            }
        }
        ApuPoint cu[4];
        // The cubic is read again because the split may have changed r, and the length summed here
        // must belong to the record as it now stands.
        ApuRecordCubic(prev, r, cu);
        ++c->curveRecords;
        total += ApuQuickCurveLength(cu);
    }
    // Samples divided by the mean curve length. The guard avoids a division by zero when there are
    // only lines or the curves have no length.
    if (c->curveRecords && total > 0) c->density = c->samplesPerCurve / (total / double(c->curveRecords));
    return split;
}

// Fits one sub-path and appends the result to out. PreparePath edits s on the way, so the source
// is not left untouched. The result tells whether the fit changed anything; a plain copy returns
// false.
bool PathRefit(ApuCPath* out, ApuSimplePath* s, int16_t samples, uint8_t options, uint8_t closeCheck,
               int16_t* changed, double tol, double angle) {
    if (changed) *changed = 0;
    if (apuErrorStatus || !s || !s->first) return false;
    ApuFitContext c{};
    c.samplesPerCurve = std::min<int16_t>(samples, 32);
    if (c.samplesPerCurve < 2) c.samplesPerCurve = 1;
    c.flags = options;
    setupFromBox(&c, s->bbox, tol);
    PreparePath(&c, s);
    // curveCount includes the start record, so 2 means a single segment, which has no inner joint
    // to remove. The test follows PreparePath because a split can raise the count.
    if (s->curveCount == 2) {
        ApuCopyPath(out, s);
        return false;
    }
    if (s->curveCount < 2) return false;
    // An estimate, not a bound: 4 curves and 2 lines at 16 samples give 17 * 4 + 6 + 1 = 75
    // points. Longer curves can take up to 31 steps, and addPoint then grows the block.
    const uint64_t N = (uint64_t(c.samplesPerCurve) + 1) * c.curveRecords + 3 * c.lineRecords + 1;
    ApuFitPoint* block = N <= uint64_t(kApuFitMaxPoints) ? ApuFitAlloc(int64_t(N)) : nullptr;
    if (apuErrorStatus) {
        ApuFitFree();
        return false;
    }
    // Without a block but with no error set, for instance when too many points would be needed,
    // the sub-path is passed on as it is.
    if (!block) {
        ApuCopyPath(out, s);
        return false;
    }
    c.points = block;
    c.capacity = N;
    c.path = out;
    const double theta = std::min(180.0, std::max(0.0, angle)) * M_PI / 180;
    // Converts the corner angle to the chord measure used by FlagPoint: 60 degrees gives 1, and
    // 180 gives 2.
    c.cornerChord = 2 * std::sin(theta / 2);
    MakePointList(&c, s->first, s->curveCount, 0, closeCheck);
    ApuCheckUserInterrupt();
    if (!apuErrorStatus) {
        if (options & 4) {
            FindXYMinMax(&c, true, true);
            FindXYMinMax(&c, true, false);
        }
        if (options & 8) {
            FindXYMinMax(&c, false, true);
            FindXYMinMax(&c, false, false);
        }
        ApuCheckUserInterrupt();
    }
    if (!apuErrorStatus) {
        // Polishing clears only the tangent bit, so the extremum bits set just before are kept for
        // the fit.
        PolishPointList(&c);
        ApuCheckUserInterrupt();
    }
    if (!apuErrorStatus) FitPointList(&c, 1);
    // Errors and interrupts above fall through to here instead of returning, so the point block is
    // released in those cases too.
    ApuFitFree();
    if (changed) *changed = c.changed;
    return c.changed != 0;
}

ApuCPath* ApuRefitPath(ApuCPath* path, int16_t samples, bool keepX, bool keepY, uint8_t closeCheck, double tol,
                       double angle) {
    if (apuErrorStatus || !ApuTagOk(path)) return nullptr;
    // Each axis sets two bits: 1 or 2 makes PreparePath split the curves at extrema, and 4 or 8
    // makes PathRefit mark the extrema among the sampled points.
    const uint8_t options = uint8_t((keepX ? 5 : 0) + (keepY ? 10 : 0));
    ApuCPath* out = ApuNewCPath();
    if (!out) return nullptr;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        int16_t ch = 0;
        PathRefit(out, s, samples, options, closeCheck, &ch, tol, angle);
        if (apuErrorStatus) return nullptr;
    }
    out->userData = path->userData;
    return out;
}

// Refits each sub-path on its own and, with escalate, retries with looser settings until enough
// records are gone. The result is a new path, though the source's records may be adjusted by
// PreparePath.
ApuCPath* ApuSimplifyPath(ApuCPath* path, bool keepX, bool keepY, bool escalate) {
    if (apuErrorStatus || !ApuTagOk(path)) return nullptr;
    static const struct {
        double factor, angle;
        int16_t samples;
    } kTries[5] = {{0.01, 30, 16}, {0.025, 30, 16}, {0.05, 45, 12}, {0.1, 60, 8}, {0.2, 60, 8}};
    const uint8_t options = uint8_t((keepX ? 5 : 0) + (keepY ? 10 : 0));
    ApuCPath* result = ApuNewCPath();
    if (!result) return nullptr;
    const int tries = escalate ? 5 : 1;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        // The cap at 100 keeps the tolerance from growing with very large shapes. A diagonal of 50
        // gives tolerances of 0.5, 1.25, 2.5, 5 and 10 over the five tries.
        const double d = std::min(100.0, diagonal(s->bbox));
        const int64_t n = s->curveCount;
        for (int k = 0; k < tries; ++k) {
            const double tol = std::max(10 * lim, kTries[k].factor * d);
            ApuCPath* fresh = ApuNewCPath();
            if (!fresh) return nullptr;
            int16_t changed = 0;
            PathRefit(fresh, s, kTries[k].samples, options, 1, &changed, tol, kTries[k].angle);
            if (apuErrorStatus) return nullptr;
            if (!fresh->paths) {
                ApuFreeCPath(fresh);
                break;
            }
            const int64_t removed = n - fresh->paths->curveCount;
            // A try is accepted once about a fifth of the segments is gone: with 21 records, 4
            // must go. The division drops the remainder, so with 5 records or fewer it is enough
            // that the count has not grown. The last try is taken whatever it achieved.
            if (!changed || tol >= d / 4 || removed >= (n - 1) / 5 || k == tries - 1) {
                ApuCopyPath(result, fresh->paths);
                ApuFreeCPath(fresh);
                break;
            }
            ApuFreeCPath(fresh);
        }
        if (apuErrorStatus) return nullptr;
    }
    result->userData = path->userData;
    return result;
}

bool ApuSplitAtExtrema(ApuCPath* path, bool atX, bool atY) {
    if (apuErrorStatus || (!atX && !atY)) return false;
    if (!ApuTagOk(path)) return false;
    bool any = false;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        ApuFitContext c{};
        c.samplesPerCurve = 16;
        c.flags = uint8_t((atX ? 5 : 0) + (atY ? 10 : 0));
        // With tolerance 0 PreparePath snaps no handles, so splitting is the only change it makes
        // to the path.
        c.tolerance = 0;
        any |= PreparePath(&c, s);
    }
    return any;
}

// Fits one cubic to the run that begins at start->end. count includes the start record, so 3 means
// two segments. The records are only read, and the caller replaces them if the result is true.
bool ApuCoalesceCurves(ApuCurve* start, int64_t count, int16_t samples, ApuPoint out[4], double tol) {
    if (!start || count < 2) return false;
    out[0] = start->end;
    if (count == 2) {
        const ApuCurve* r = start->next;
        if (!r) return false;
        out[1] = r->c1;
        out[2] = r->c2;
        out[3] = r->end;
        return true;
    }
    if (apuErrorStatus) return false;
    // Enough for the whole run, as each segment adds at most samples points: with count 3 and 4
    // samples, 1 + 2 * 4 = 9 points fit into 12.
    const int64_t room = count * std::max<int16_t>(samples, 1);
    if (room > kApuFitMaxPoints) return false;
    ApuFitPoint* block = ApuFitAlloc(room);
    if (!block || apuErrorStatus) {
        ApuFitFree();
        return false;
    }
    ApuFitContext c{};
    c.samplesPerCurve = samples;
    c.points = block;
    c.capacity = uint64_t(room);
    ApuRect box = ApuEmptyRect();
    ApuRectAddPoint(box, start->end);
    const ApuCurve* r = start;
    for (int64_t k = 1; k < count && r->next; ++k) {
        r = r->next;
        ApuRectAddPoint(box, r->c1);
        ApuRectAddPoint(box, r->c2);
        ApuRectAddPoint(box, r->end);
    }
    setupFromBox(&c, box, tol);
    // The chord of a 90 degree turn; a sharper joint inside the run is flagged as a corner unless
    // FlagPoint's rule for short sides applies.
    c.cornerChord = std::sqrt(2.0);
    c.curveRecords = uint64_t(count);
    MakePointList(&c, start, count, 1, 1);
    ApuCheckUserInterrupt();
    bool ok = false;
    if (!apuErrorStatus) {
        PolishPointList(&c);
        const ApuPoint a = norm(ApuPoint{c.firstHandle[0], c.firstHandle[1]});
        const ApuPoint b = norm(ApuPoint{c.lastHandle[0], c.lastHandle[1]});
        c.startTangent[0] = a.x;
        c.startTangent[1] = a.y;
        c.endTangent[0] = b.x;
        c.endTangent[1] = b.y;
        ApuCheckUserInterrupt();
        if (!apuErrorStatus && c.count >= 2) {
            int64_t worst = 0;
            // A run that closes on itself was folded into a ring; fit it as the open run it is.
            if (c.closed) ++c.count;
            // Raising the count takes in the closing point that MakePointList left in its slot, so
            // n covers both ends of the run.
            c.closed = 0;
            const int64_t n = int64_t(c.count);
            ok = IterateBezier(&c, 0, n - 1, n, out, &worst);
        }
    }
    ApuFitFree();
    return ok;
}

// Reduces sub-paths of exactly two segments to one, removing the point between them.
void ApuMergePoint(ApuCPath* path) {
    if (apuErrorStatus || !ApuTagOk(path)) return;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        if (s->curveCount != 3) continue;
        ApuCurve* a = s->first->next;
        ApuCurve* b = a->next;
        const double D = diagonal(s->bbox);
        ApuPoint q[4];
        bool ok = false, tried = false;
        // The tolerance doubles from 1/256 to 1/2 of the diagonal, eight tries at most, so the
        // closest fit that succeeds is used. A box without extent gets no try.
        for (double tol = D / 256; D > 0 && tol < D; tol *= 2) {
            tried = true;
            if ((ok = ApuCoalesceCurves(s->first, 3, 4, q, tol))) break;
        }
        if (ok) {
            a->c1 = q[1];
            a->c2 = q[2];
        } else {
            if (tried) a->c1 = q[1];
            a->c2 = b->c2;
        }
        a->end = b->end;
        a->next = nullptr;
        s->last = a;
        ApuMemFree(b);
        s->curveCount = 2;
        ApuUpdateBbox(&s->bbox, a);
    }
    ApuRecalcBbox(path);
}

namespace {

// Returns the first point of the next record that is clear of the joint, so the direction is
// meaningful even with collapsed handles. incomingRef does the same backwards for the record
// before.
ApuPoint outgoingRef(const ApuCurve* nx, ApuPoint J) {
    if (!ApuAgree(nx->c1, J, lim)) return nx->c1;
    if (!ApuAgree(nx->c2, J, lim)) return nx->c2;
    return nx->end;
}

ApuPoint incomingRef(const ApuCurve* cur, ApuPoint prevEnd) {
    if (!ApuAgree(cur->c2, cur->end, lim)) return cur->c2;
    if (!ApuAgree(cur->c1, cur->end, lim)) return cur->c1;
    return prevEnd;
}

// True within about 0.3 degrees of horizontal or vertical: (100, 0.4) passes because 0.4 is below
// 0.5. A zero vector does not pass.
bool nearAxis(ApuPoint v) {
    return std::fabs(v.y) < std::fabs(v.x) / 200 || std::fabs(v.x) < std::fabs(v.y) / 200;
}

double cross(ApuPoint a, ApuPoint b) { return a.x * b.y - a.y * b.x; }

// Within h of the line through a and b, measured against the chord length.
bool nearLine(ApuPoint p, ApuPoint a, ApuPoint b, double h) {
    // Comparing against h times the chord length avoids a division. If a and b coincide both sides
    // are 0 and the test passes, so callers must deal with that case themselves.
    return std::fabs(cross(sub(b, a), sub(p, a))) <= h * len(sub(b, a));
}

// Merges runs of curves after each record in place; `linesBreak` selects the variant that keeps lines
// apart and judges smoothness by distance to the line through the references.
void coalesceRuns(ApuSimplePath* s, bool keepExtrema, double fitTol, int16_t samples, bool linesBreak, double h) {
    // The run grows greedily: each round refits all segments from q with one more added. The
    // records stay unchanged until the run ends, so each fit is measured against the source curves
    // and errors do not build up within a run.
    for (ApuCurve* q = s->first; q && !apuErrorStatus;) {
        int64_t merged = 0;
        ApuPoint best[4];
        ApuCurve* cur = q->next;
        ApuCurve* last = nullptr;
        ApuPoint prevEnd = q->end;
        while (cur && cur->next) {
            ApuCurve* nx = cur->next;
            const ApuPoint J = cur->end;
            if (linesBreak && (isLineRecord(prevEnd, cur) || isLineRecord(J, nx))) break;
            const ApuPoint in = incomingRef(cur, prevEnd), out = outgoingRef(nx, J);
            const ApuPoint a = sub(J, in), b = sub(out, J);
            if (linesBreak) {
                if (std::fabs(cross(sub(out, in), sub(J, in))) > h * len(sub(out, in))) break;
            } else if (ApuApproxXPSign(a.x, a.y, b.x, b.y) != 0) {
                break;
            }
            // A joint whose tangent lies along an axis may be an extremum in x or y, so it ends
            // the run when these are to be kept.
            if (keepExtrema && nearAxis(a)) break;
            ApuPoint fit[4];
            if (!ApuCoalesceCurves(q, merged + 3, samples, fit, fitTol)) break;
            // Copied only after a success, so a failed longer run leaves the last good fit in
            // place.
            std::copy(fit, fit + 4, best);
            ++merged;
            last = nx;
            prevEnd = J;
            cur = nx;
        }
        // The last record of the run already has the right end, so it takes the fitted controls
        // and those before it are freed. With merged = 2, three records become one. The next run
        // starts at its end, so a merged curve is not merged again.
        if (merged > 0 && last) {
            last->c1 = best[1];
            last->c2 = best[2];
            for (ApuCurve* r = q->next; r != last;) {
                ApuCurve* next = r->next;
                ApuMemFree(r);
                r = next;
            }
            q->next = last;
            s->curveCount -= merged;
            ApuUpdateBbox(&s->bbox, last);
            q = last;
        } else {
            q = q->next;
        }
        ApuCheckUserInterrupt();
    }
}

} // namespace

void ApuCoalescePathCurves(ApuCPath* path, bool keepExtrema, double tol) {
    if (apuErrorStatus || !ApuTagOk(path)) return;
    for (ApuSimplePath* s = path->paths; s && !apuErrorStatus; s = s->next) {
        const double side = std::max(s->bbox.xMax - s->bbox.xMin, s->bbox.yMax - s->bbox.yMin);
        // The tolerance is limited to 1/200 of the longer side, so a small shape is not flattened
        // by a large tol: a box 100 by 40 allows at most 0.5.
        const double st = std::min(tol, side / 200);
        coalesceRuns(s, keepExtrema, std::max(lim, st), 2, false, 0);
    }
    ApuRecalcBbox(path);
}

// Joins straight runs first, then curves. The order matters because the first pass turns nearly
// flat curves into true line records, which the second pass then leaves alone.
void ApuCoalescePathCurvesAndLines(ApuCPath* path, bool keepExtrema, double tol) {
    if (apuErrorStatus || !ApuTagOk(path)) return;
    const double h = std::max(lim, tol / 2);
    for (ApuSimplePath* s = path->paths; s && !apuErrorStatus; s = s->next) {
        for (ApuCurve* p = s->first; p;) {
            const ApuPoint S = p->end;
            while (p->next && p->next->next) {
                ApuCurve* L1 = p->next;
                ApuCurve* L2 = L1->next;
                const ApuPoint E1 = L1->end, E2 = L2->end;
                // Both segments must be flat against their own chords, and the joint must lie near
                // the line from S to E2, before the two can become one line.
                if (!(nearLine(L1->c1, S, E1, h) && nearLine(L1->c2, S, E1, h) && nearLine(L2->c1, E1, E2, h) &&
                      nearLine(L2->c2, E1, E2, h) && nearLine(E1, S, E2, h) && nearLine(L2->c1, S, E2, h)))
                    break;
                // A run that doubles back on its line is no straight run: merging it would cut off the
                // overshoot (or, back at S, leave a line of zero length).
                if (sub(E1, S).x * sub(E2, E1).x + sub(E1, S).y * sub(E2, E1).y < 0)
                    break;
                p->next = L2;
                ApuMemFree(L1);
                // Placing both controls on the end makes this a line by the test in isLineRecord.
                // p stays where it is, so the longer line is tried against the next record at
                // once.
                L2->c1 = L2->c2 = E2;
                --s->curveCount;
            }
            p = p->next;
        }
        coalesceRuns(s, keepExtrema, std::max(lim, tol), 4, true, h);
    }
    ApuRecalcBbox(path);
}
