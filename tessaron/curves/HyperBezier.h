// Interpolating splines of hyperbezier segments: curves given by their tangent angle along the arc
// length, solved for curvature continuity at smooth knots and rendered as cubic curves.
#pragma once

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace hs {

using ts::Point;

double mod_tau(double a);
double integrate_basis(double bias, double t);
double compute_k(double bias);
double compute_k_inv(double k);
double bias_for_theta(double theta);
double endpoint_tangent(double theta);

struct ThetaParams {
    double th0 = 0, bias0 = 1, th1 = 0, bias1 = 1;
};

struct HyperBezierResult {
    double th0 = 0, th1 = 0, chord = 0, k0 = 0, k1 = 0;
};

struct HyperBezier {
    double th0 = 0, bias0 = 1, th1 = 0, bias1 = 1;

    HyperBezier() = default;
    HyperBezier(double a0, double b0, double a1, double b1) : th0(a0), bias0(b0), th1(a1), bias1(b1) {}

    HyperBezierResult compute() const;
    double compute_theta(double t) const;
    // ∫ (cos θ, sin θ) dt from t0 to t1 by Gauss-Legendre quadrature of the given order.
    Point integrate(double t0, double t1, int order) const;
    // n cubic pieces from (0, 0) to (1, 0).
    void render(int n, ts::Contour& contour) const;
    // Parameters whose end angles have the difference params.th0 − params.th1; err gets the last error.
    static HyperBezier solve_for_theta(const ThetaParams& params, double* err = nullptr);
    // The curve of the cubic-equivalent handles p1, p2 in the frame of the unit chord.
    static HyperBezier solve(const Point& p1, const Point& p2);
    static void params_for_v(const Point& v, double& angle, double& bias);
    static Point v_for_params(double angle, double bias);
    static double compute_k_inv(double k) { return hs::compute_k_inv(k); }
};

struct Option {
    bool absent = true;
    Point value;

    Option() = default;
    explicit Option(const Point& p) : absent(false), value(p) {}
};

struct Element {
    int kind = 0; // 0 move, 1 line, 2 spline segment
    Point end;
    bool smooth = false;
    Option p1, p2;

    bool is_smooth() const { return kind != 0 && smooth; }
    bool is_auto_p1() const { return kind == 2 && p1.absent; }
    bool is_auto_p2() const { return kind == 2 && p2.absent; }
    bool is_given_p1() const { return kind == 2 && !p1.absent; }
    bool is_given_p2() const { return kind == 2 && !p2.absent; }
    Point endpoint() const { return end; }
};

struct Segment {
    Point p0, p1, p2, p3;
    double th0 = 0, th1 = 0, k0 = 0, k1 = 0;
    HyperBezier hb{0, 1, 0, 1};
    double chordScale = 1;

    Segment() = default;
    Segment(const Point& a, const Point& b) : p0(a), p1(a), p2(b), p3(b) {}
    Segment(const Point& a, const Option& h1, const Option& h2, const Point& b, double a0, double a1,
            const HyperBezier& bezier);

    bool is_line() const { return hb.th0 == 0 && hb.th1 == 0; }
    Point chord() const { return p3 - p0; }
    // Appends the segment's nodes after its start.
    void render(int n, ts::Contour& contour) const;
};

struct Spline {
    std::vector<Segment> segs;
    bool closed = false;

    void render(ts::Contour& contour) const;
    void render_extend(int n, ts::Contour& contour) const;
};

class SplineSpec {
public:
    std::vector<Element> els;
    bool closed = false;
    std::vector<double> ths;
    std::vector<double> dths;
    std::vector<Segment> segs; // segs[i − 1] belongs to element i
    bool dirty = true;

    void move_to(const Point& p);
    void line_to(const Point& p, bool smooth);
    void spline_to(const Option& p1, const Option& p2, const Point& p, bool smooth);
    void close();
    const std::vector<Element>& elements() const { return els; }
    std::vector<Element>& elements_mut();
    Spline solve();

    int prev_ix(int i) const;
    int next_ix(int i) const;
    const Element* prev_el(int i) const;
    const Element* next_el(int i) const;
    Point chord(int i) const;

private:
    std::vector<int> knot_; // per element: its entry in ths for the knot at its start, or −1
    void initial_segs();
    void initial_ths();
    void update_segs();
    double iterate(int r);
    void adjust_tensions(int r);
};

// Replaces out's nodes with the smooth rendering of in; handles flagged automatic (flag bit 4) are
// chosen by the solver.
void process_contour(ts::Contour& out, const ts::Contour& in);

// Difference of the end curvatures of two neighbouring segments of chord lengths a and b, each
// bounded by atan and weighted by the square root of the other chord.
double compute_err(double a, const HyperBezierResult& r0, double b, const HyperBezierResult& r1);
// The curve whose end angles relative to the chord are th0 and th1.
HyperBezierResult compute_curvature(double th0, double th1);

// A spline through points only, with one tangent angle per point.
class SimpleSpline {
public:
    struct Angles {
        double th0 = 0, th1 = 0; // end angles relative to the chord
    };

    std::vector<Point> ctrl_pts;
    std::vector<double> ths;

    explicit SimpleSpline(const std::vector<Point>& points);
    SimpleSpline(const std::vector<Point>& points, const std::vector<double>& angles);

    void initial_ths();
    HyperBezier get_hyperbezier(size_t i) const;
    Angles get_seg(size_t i) const;
    // One round of the solver; the sum of the absolute curvature mismatches at the inner points.
    double iterate(int r);
    void render(ts::Contour& contour) const;
};

} // namespace hs
