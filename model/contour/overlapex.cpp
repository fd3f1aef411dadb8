/*
 * Classifies how two segments share a path, working mainly from whether each one's ends lie on the
 * other. process() first settles matching end points of straight lines and matching control points
 * by comparison. It then probes across each of the four ends along the segment's normal, and the
 * combination of hits selects the result code and the break points. The shorter overloads wrap the
 * one that appends to la and lb, and the only state is the tolerance.
 */
#include "model/contour/overlapex.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovpointutils.h"

#include <cmath>

// The margin applies to a curve parameter, not to a distance, so 0.00002 no longer counts as the
// start.
bool OverlapEx::_eq_0(double v) { return std::fabs(v) <= 1e-5; }
bool OverlapEx::_eq_1(double v) { return std::fabs(v - 1) <= 1e-5; }

bool OverlapEx::_seg_point_on_curve(const CurveEx& s, const QLineF& probe, double& t) const
{
    const CurveEx line(probe.p1(), probe.p2());
    QList<double> onS, onProbe;
    BezierSolver(&s).intersections(line, nullptr, &onS, &onProbe, false, false, false);
    const double length = probe.length();
    int best = -1;
    double bestDist = 0;
    for (int i = 0; i < onS.size() && i < onProbe.size(); ++i) {
        // Distance from the probe's middle in units: on a probe 2 long, parameter 0.53 is 0.06
        // away and passes a tolerance of 0.1, while 0.56 is 0.12 away and fails.
        const double d = std::fabs(onProbe[i] - 0.5) * length;
        if (best < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    if (best < 0 || bestDist >= tolerance)
        return false;
    t = onS[best];
    return true;
}

bool OverlapEx::liesOn(const CurveEx& p, double t, const CurveEx& s, double& out) const
{
    // The probe is centred on the tested point, so the tolerance is measured along p's normal
    // there. out is written only on a hit.
    const BezierSolver solver(&p);
    const QPointF at = solver.calc(t), n = solver.normal(t);
    return _seg_point_on_curve(s, QLineF(at - n, at + n), out);
}

int OverlapEx::process(const CurveEx& a, const CurveEx& b) const
{
    QList<double> la, lb;
    return process(a, b, la, lb);
}

int OverlapEx::process(const CurveEx& a, const CurveEx& b, QList<QPointF>& points, QList<double>& la,
                       QList<double>& lb) const
{
    QList<double> ma, mb;
    const int code = process(a, b, ma, mb);
    // Fresh lists keep entries the caller already had in la and lb out of the points. A break
    // point missing on a (-1) is computed on b.
    if (code != None)
        for (int k = 0; k < ma.size() && k < mb.size(); ++k)
            points.append(ma[k] >= 0 ? a.calc(ma[k]) : b.calc(mb[k]));
    la += ma;
    lb += mb;
    return code;
}

int OverlapEx::process(const CurveEx& a, const CurveEx& b, QList<double>& la, QList<double>& lb) const
{
    auto put = [&](std::initializer_list<double> x, std::initializer_list<double> y) {
        for (double v : x)
            la.append(v);
        for (double v : y)
            lb.append(v);
    };
    const QPointF a0 = a.first(), a1 = a.last(), b0 = b.first(), b1 = b.last();
    if (a.countPoints == 2 && b.countPoints == 2) {
        if ((ovFuzzyEqual(a0, b0) && ovFuzzyEqual(a1, b1)) || (ovFuzzyEqual(a0, b1) && ovFuzzyEqual(a1, b0)))
            return Coincident;
        if (ovFuzzyEqual(a0, b0)) {
            put({0}, {0});
            return FirstEndOnSecond;
        }
        if (ovFuzzyEqual(a0, b1)) {
            put({0}, {1});
            return FirstEndOnSecond;
        }
        if (ovFuzzyEqual(a1, b0)) {
            put({1}, {0});
            return SecondEndOnFirst;
        }
        if (ovFuzzyEqual(a1, b1)) {
            put({1}, {1});
            return SecondEndOnFirst;
        }
    }
    if (a.countPoints == b.countPoints) {
        const int n = a.countPoints;
        if (n < 1)
            return Coincident;
        bool all = true;
        // Accepting the mirrored index lets a reversed copy count as coincident.
        for (int i = 0; i < n && all; ++i)
            all = ovFuzzyEqual(a.points[i], b.points[i]) || ovFuzzyEqual(a.points[i], b.points[n - 1 - i]);
        if (all)
            return Coincident;
    }
    // sA and sB are parameters on b of a's start and end, tC and tD parameters on a of b's. Each
    // means something only when its flag is true.
    double sA = 0, sB = 0, tC = 0, tD = 0;
    const bool A = liesOn(a, 0, b, sA), B = liesOn(a, 1, b, sB);
    const bool C = liesOn(b, 0, a, tC), D = liesOn(b, 1, a, tD);
    // The middle of x lies on the other segment strictly between u and v.
    auto confirm = [&](bool first, double u, double v) {
        double m = 0;
        const bool ok = first ? liesOn(a, 0.5, b, m) : liesOn(b, 0.5, a, m);
        if (ok && u < m && m < v)
            return first ? int(FirstAlongSecond) : int(SecondAlongFirst);
        // The segments meet at these ends but part in between. The break points already appended
        // stay in the lists.
        return first ? int(FirstEndOnSecond) : int(SecondEndOnFirst);
    };
    if (A && B && C && D) {
        // Shared ends do not prove a shared path: two arcs bowing opposite ways between the same
        // points also get here, so a sample near an end of each decides.
        double m = 0;
        return liesOn(a, 0.9, b, m) && liesOn(b, 0.1, a, m) ? int(Coincident) : int(None);
    }
    if ((A != B) && !C && !D) {
        if (A)
            put({0}, {sA});
        else
            put({1}, {sB});
        return FirstEndOnSecond;
    }
    if ((C != D) && !A && !B) {
        if (C)
            put({tC}, {0});
        else
            put({tD}, {1});
        return SecondEndOnFirst;
    }
    // The four blocks from here on take ends that meet end to end. They must precede the Partial
    // cases, which would otherwise claim a mere touch. With a lying on the first 0.4 of b, la is
    // 0, 1, -1 and lb is 0, 0.4, 1.
    if (A && C && _eq_0(sA) && _eq_0(tC)) {
        if (B) {
            put({0, 1, -1}, {0, sB, 1});
            return confirm(true, 0, sB);
        }
        if (D) {
            put({0, tD, 1}, {0, 1, -1});
            return confirm(false, 0, tD);
        }
        put({0}, {0});
        return SharedEnd;
    }
    if (B && C && _eq_0(sB) && _eq_1(tC)) {
        if (A) {
            put({1, 0, -1}, {0, sA, 1});
            return confirm(true, 0, sA);
        }
        if (D) {
            put({0, tD, 1}, {-1, 1, 0});
            return confirm(false, tD, 1);
        }
        put({1}, {0});
        return SharedEnd;
    }
    if (A && D && _eq_1(sA) && _eq_0(tD)) {
        if (B) {
            put({-1, 1, 0}, {0, sB, 1});
            return confirm(true, sB, 1);
        }
        if (C) {
            put({0, tC, 1}, {1, 0, -1});
            return confirm(false, 0, tC);
        }
        put({0}, {1});
        return SharedEnd;
    }
    if (B && D && _eq_1(sB) && _eq_1(tD)) {
        if (A) {
            put({-1, 0, 1}, {0, sA, 1});
            return confirm(true, sA, 1);
        }
        if (C) {
            put({0, tC, 1}, {-1, 0, 1});
            return confirm(false, tC, 1);
        }
        put({1}, {1});
        return SharedEnd;
    }
    if (A && B) {
        // a runs against b here, so its end comes first along b: sA 0.7 and sB 0.2 give la -1, 1,
        // 0, -1 and lb 0, 0.2, 0.7, 1.
        if (sB <= sA) {
            put({-1, 1, 0, -1}, {0, sB, sA, 1});
            return confirm(true, sB, sA);
        }
        put({-1, 0, 1, -1}, {0, sA, sB, 1});
        return confirm(true, sA, sB);
    }
    if (C && D) {
        if (tD <= tC) {
            put({0, tD, tC, 1}, {-1, 1, 0, -1});
            return confirm(false, tD, tC);
        }
        put({0, tC, tD, 1}, {-1, 0, 1, -1});
        return confirm(false, tC, tD);
    }
    // The path leaves a's start and finishes on b. For a from x 0 to 10 and b from 6 to 16, la is
    // 0, 0.6, 1, -1 and lb is -1, 0, 0.4, 1.
    if (B && C) {
        put({0, tC, 1, -1}, {-1, 0, sB, 1});
        return Partial;
    }
    if (B && D) {
        put({0, tD, 1, -1}, {-1, 1, sB, 0});
        return Partial;
    }
    if (A && C) {
        put({-1, 0, tC, 1}, {1, sA, 0, -1});
        return Partial;
    }
    if (A && D) {
        put({-1, 0, tD, 1}, {0, sA, 1, -1});
        return Partial;
    }
    // Reached only when no end lies on the other segment, so two segments that merely cross midway
    // also give None.
    return None;
}
