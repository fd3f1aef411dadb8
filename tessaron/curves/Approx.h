// Least-squares fitting of one cubic with fixed end points to a stream of points and cubic pieces,
// and an incremental builder that turns a long point stream into the nodes of a contour.
#pragma once

#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Point.h"

namespace ts {

class Contour;

// The base fitter. The fed path X(s) is parameterised by its accumulated length s in [0, S]; the
// fit B(t) runs from the start point to the last point fed and minimises
// ∫₀¹ t(1−t)·|B(t) − X(S·t)|² dt over its two handle vectors, from running moments of X.
class Approx {
public:
    bool resolved = false;
    double length = 0;  // S
    Point startPoint;   // p0
    Point handle1;      // p1 − p0 after resolve
    Point handle2;      // p2 − p3 after resolve
    Point lastPoint;    // p3
    Point moments[5];   // Mk = (k+1)(k+2)·∫₀ˢ s^k·X(s) ds, k = 1..5

    virtual void start(const Point& p);
    virtual void go(const Point& p);
    // The piece is taken to start at the last point.
    virtual void go(const Curve& c);
    virtual ~Approx() = default;

    // Adds the straight piece from the last point (at length S) to p (at length s).
    void pGo(double s, const Point& p);
    // Adds the cubic c with its own parameter mapped linearly onto [S, s].
    void pGo(double s, const Curve& c);
    // The fitted curve; a non-zero d1 (d2) fixes the line of the first (second) handle, whose
    // length may come out negative or zero.
    Curve resolve(const Point& d1, const Point& d2);
    // Solves the handles for S > 0 and writes the normalised moments mk = Mk / S^(k+1) into m[0..4].
    void solveApprox(const Point& d1, const Point& d2, Point* m);
};

// One input of the accurate fitter: a point (only c.q3 set) or a whole cubic.
struct AccurateItem {
    bool curve = false;
    Curve c;
    double param = 0; // accumulated length at the end of the input; its fitted parameter while resolving
};

// The base fit refined by reparameterisation: every input is projected onto the current curve and
// the fit is solved again with those parameters.
class ApproxAccurate : public Approx {
public:
    int renderedCount = 0;
    double renderedSpan = 0;
    Point offset;       // p0 − P of the point being projected
    Point c1, c2, c3;   // power basis of the current curve
    Point basePoint;
    double baseIndex = 0;
    PointU rendered[40];
    std::vector<AccurateItem> items;

    void start(const Point& p) override;
    void go(const Point& p) override;
    void go(const Curve& c) override;
    using Approx::resolve;
    // The fit after at most n reparameterisation rounds. The stream is left as it was fed, so more
    // inputs may follow and the fit be resolved again.
    Curve resolve(const Point& d1, const Point& d2, int n);
    // The parameter of the nearest point of the rendered curve, the one nearer to guess on a tie,
    // refined by one Newton step.
    double getParam(const Point& p, double guess);
    double newton(const Point& p, double t);
};

// The base fit plus its weighted error 5040·∫₀¹ t(1−t)·|B(t) − X(S·t)|² dt. Takes points only.
class ApproxLine : public Approx {
public:
    double error = 0;       // E of the last resolve
    double errorLength = 0; // S of the last resolve
    int count = 0;          // points fed since start
    // 5040·∫₀ˢ s·|X(s) − p0|² ds and 5040·∫₀ˢ s²·|X(s) − p0|² ds: taken about the start point so
    // that the closed-form error does not lose its digits far from the origin.
    double integral1 = 0;
    double integral2 = 0;

    void start(const Point& p) override;
    void go(const Point& p) override;
    void go(const Curve&) override {}
    // Also sets error and errorLength; clears the resolved flag.
    Curve resolve(const Point& d1, const Point& d2);
};

// Appends cubic segments to a contour while points arrive, starting a new segment whenever the
// error of the current one grows past the tolerance. Joins between segments are free.
class ApproxCurves {
public:
    Point din;   // direction leaving the first point, zero when free
    Point dout;  // direction arriving at the last point, zero when free
    Point djoin; // stays zero
    Contour& contour;
    ApproxLine line;
    ApproxLine scratch;
    Point accepted[4];
    Point lastResolved[4];
    int committed = 0;
    double tolerance = 10.0;

    explicit ApproxCurves(Contour& c) : contour(c) {}

    // Either pointer may be null, which keeps the direction given before.
    void start(const Point& p, Point* inDir, Point* outDir);
    // last is true for the final point of the run.
    void go(const Point& p, bool last);

private:
    void commit(const Point& p);
};

} // namespace ts
