// Sampling two contours and finding the cheapest correspondence between their samples.
#include "tessaron/variation/PathFinder.h"

#include "tessaron/geometry/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace {

// The % operator keeps the sign of k, so a negative result is lifted by n: cyclic(-1, 5) gives 4
// and cyclic(7, 5) gives 2. n must not be 0.
int cyclic(int k, int n)
{
    k %= n;
    return k < 0 ? k + n : k;
}

ts::Point pointOf(const PointSpline& s)
{
    return ts::Point(s.x, s.y);
}

// Neighbours of the first and last samples wrap round, as the contour is closed. The list must
// hold at least one sample, because the wrap divides by its size.
const PointSpline& sample(const std::vector<PointSpline>& list, int k)
{
    return list[size_t(cyclic(k, int(list.size())))];
}

double squared(const ts::Point& p)
{
    return p.x * p.x + p.y * p.y;
}

// Positive when turning one way, negative the other.
double signedTurn(const ts::Point& out, const ts::Point& in)
{
    // For unit vectors this is 0 when the path runs straight on, 2 at a right angle and 4 at a
    // full reversal; the cross product below only supplies the sign.
    const double t = squared(out - in);
    return out.x * in.y - out.y * in.x >= 0 ? t : -t;
}

ts::Curve lineCurve(const ts::Point& p, const ts::Point& d)
{
    // Handles at the thirds keep a straight segment evenly paced in t: from (0, 0) to (9, 0) they
    // are (3, 0) and (6, 0).
    return ts::Curve(p, p + (d - p) / 3, d - (d - p) / 3, d);
}

ts::Curve quadCurve(const ts::Point& u, const ts::Point& v, const ts::Point& d)
{
    // Degree elevation: each cubic handle lies two thirds of the way from its end point to the
    // single quadratic handle, which leaves the shape unchanged.
    return ts::Curve(u, (u + v * 2) / 3, (v * 2 + d) / 3, d);
}

void boxOf(const std::vector<PointSpline>& list, ts::Rect& box, double* scale)
{
    box = ts::Rect();
    for (const PointSpline& s : list)
        box |= pointOf(s);
    // A box 500 wide gets the scale 2. A box without extent on an axis keeps 1, which avoids a
    // division by zero for a straight horizontal or vertical contour.
    scale[0] = !box.isEmpty() && box.width() > 0 ? 1000 / box.width() : 1;
    scale[1] = !box.isEmpty() && box.height() > 0 ? 1000 / box.height() : 1;
}

ts::Point normalised(const ts::Point& p, const ts::Rect& box, const double* scale)
{
    return ts::Point((p.x - box.left) * scale[0], (p.y - box.bottom) * scale[1]);
}

} // namespace

double PathFinder::stepCost(int x, int y)
{
    // The reference is held across get_cost, so an override must not resize steps.
    double& s = steps[size_t(y) * size_t(width) + size_t(x)];
    if (s == -1)
        s = get_cost(x, y);
    return s;
}

double PathFinder::find()
{
    path.clear();
    path_length = 0;
    path_cost = 0;
    const int W = width, H = height;
    if (W <= 0 || H <= 0)
        return 0;
    const size_t cells = size_t(W) * size_t(H);
    // Step costs depend on the deriving class's current state, such as its shift, so nothing from
    // an earlier search may remain here.
    sums.assign(cells, -1);
    steps.assign(cells, -1);
    sums[0] = 0;
    auto at = [W](int x, int y) { return size_t(y) * size_t(W) + size_t(x); };

    // The band reaches f cells to either side of the diagonal, an eighth of its length but at
    // least 3. A 100 by 100 grid has d = 141.4 and f = 17.
    const double d = std::sqrt(double(W) * W + double(H) * H);
    int f = int(std::floor(d)) / 8;
    if (f < 4)
        f = 3;
    const double ux = W / d, uy = H / d;
    auto relax = [&](int x, int y) {
        const double here = sums[at(x, y)];
        const int next[3][2] = {{x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
        for (const auto& n : next) {
            if (n[0] >= W || n[1] >= H)
                continue;
            const double c = stepCost(n[0], n[1]);
            double& s = sums[at(n[0], n[1])];
            // The -1 test has to be there: an unreached cell would otherwise look cheaper than any
            // real sum and never be filled.
            if (s == -1 || s > here + c)
                s = here + c;
        }
    };
    // Step s relaxes row s left of the diagonal cell, then column s down to and including that
    // cell. All cells that can lead into a cell are therefore handled before it, and one pass is
    // enough. Past the shorter side only one of the two branches still runs.
    for (int s = 0; s < std::max(W, H); ++s) {
        if (s < H) {
            // The limits are the grid's diagonal moved by f at right angles to itself, cut at row
            // s. With the 100 by 100 grid and s = 50 they are 25 and 74, and the loop takes x from
            // 25 to 49.
            const int lo = int(std::trunc((s - ux * f) * W / H - uy * f));
            const int hi = int(std::trunc((s + ux * f) * W / H + uy * f));
            for (int x = 0; x < std::min(s, W); ++x)
                if (lo <= x && x <= hi)
                    relax(x, s);
        }
        if (s < W) {
            const int lo = int(std::trunc((s - uy * f) * H / W - ux * f));
            const int hi = int(std::trunc((s + uy * f) * H / W + ux * f));
            for (int y = 0; y <= std::min(s, H - 1); ++y)
                if (lo <= y && y <= hi)
                    relax(s, y);
        }
    }
    // The search starts with a sum of 0 at (0, 0), so the cost of that first pair is added here.
    path_cost = sums[at(W - 1, H - 1)] + stepCost(0, 0);

    // Ties prefer the diagonal, then the step along the second contour.
    std::vector<CellIndex> back;
    int x = W - 1, y = H - 1;
    back.push_back({x, y});
    // Entering a cell costs the same from each side, so the way back is found by comparing the
    // sums of the preceding cells alone. On the grid's edges only one step is possible.
    while (x != 0 || y != 0) {
        if (y == 0) {
            --x;
        } else if (x == 0) {
            --y;
        } else {
            const double diagonal = sums[at(x - 1, y - 1)];
            // An unreached diagonal is priced just above the whole path, so a reached neighbour
            // that costs no more than the path is preferred to it.
            const double D = diagonal == -1 ? path_cost + 1 : diagonal;
            const double V = sums[at(x, y - 1)];
            const double L = sums[at(x - 1, y)];
            const bool preferV = V != -1 && V < D;
            const double best = preferV ? V : D;
            if (L != -1 && L < best) {
                --x;
            } else if (preferV) {
                --y;
            } else {
                --x;
                --y;
                // No usable sum leads further back, so the walk ends on this cell and the path
                // does not begin at (0, 0).
                if (diagonal == -1) {
                    back.push_back({x, y});
                    break;
                }
            }
        }
        back.push_back({x, y});
    }
    path.assign(back.rbegin(), back.rend());
    path_length = int(path.size());
    return path_cost;
}

bool BlendPathFinder::init_curves(std::vector<ts::Curve>& curves, const ts::Contour& contour)
{
    curves.clear();
    if (contour.nodes.empty())
        return false;
    // Handles are gathered in pending until an on-curve node, or the end of the list, completes
    // the curve.
    enum { None, Cubic, Quadratic } pending = None;
    ts::Point start, h1, h2, u, v;
    auto it = contour.nodes.begin();
    ts::Point previous = it->point;
    for (++it; it != contour.nodes.end(); ++it) {
        const ts::Point p = it->point;
        switch (it->kind) {
        case ts::Node::Curve:
            if (pending == Cubic) {
                // In a run of three or more handles the first and the last count; those between
                // are overwritten.
                h2 = p;
            } else {
                pending = Cubic;
                start = previous;
                // A run of one handle uses it twice.
                h1 = h2 = p;
            }
            break;
        case ts::Node::Off:
            if (pending == Quadratic) {
                // Two off-curve points in a row imply an on-curve point midway: (0, 10) and (10,
                // 10) end one curve at (5, 10), and the next one starts there.
                const ts::Point implied = (p + v) / 2;
                curves.push_back(quadCurve(u, v, implied));
                u = implied;
                v = p;
            } else {
                pending = Quadratic;
                u = previous;
                v = p;
            }
            break;
        case ts::Node::On:
            if (pending == Quadratic)
                curves.push_back(quadCurve(u, v, p));
            else if (pending == Cubic)
                curves.emplace_back(start, h1, h2, p);
            else
                curves.push_back(lineCurve(previous, p));
            pending = None;
            break;
        default:
            break;
        }
        previous = p;
    }
    // The contour is closed: handles still pending lead back to the first node, and otherwise a
    // line does, unless the last point already lies there.
    const ts::Point first = contour.nodes.front().point;
    if (pending == Quadratic)
        curves.push_back(quadCurve(u, v, first));
    else if (pending == Cubic)
        curves.emplace_back(start, h1, h2, first);
    else if (!(previous == first))
        curves.push_back(lineCurve(previous, first));
    return true;
}

void BlendPathFinder::render_curves(const std::vector<ts::Curve>& curves, std::vector<PointSpline>& splines,
                                    std::vector<int>& nodes, int step)
{
    splines.clear();
    nodes.clear();
    if (curves.empty())
        return;
    // Lengths are counted in whole thousandths so that the division below can round up exactly; a
    // step below 1 is taken as 1.
    const long long effective = std::max(1, step) * 1000LL;
    nodes.push_back(0);
    splines.emplace_back(curves[0].q0.x, curves[0].q0.y, 1.0, int(curves.size()) - 1);
    for (size_t i = 0; i < curves.size(); ++i) {
        const ts::Curve& c = curves[i];
        const long long m = (long long)ts::roundHalfAway(c.len(10) * 1000);
        // A length of 25 with step 10 gives (25000 + 9999) / 10000 = 3 parts, hence samples at t =
        // 1/3 and 2/3. Even a curve of no length is split in two and gets one sample.
        long long count = (m + effective - 1) / effective;
        if (count < 3)
            count = 2;
        // k stays below count, so t never reaches 1.0 here; the cost functions recognise a node by
        // exactly that value.
        for (long long k = 1; k < count; ++k) {
            const double t = double(k) / double(count);
            const ts::Point p = c.point(t);
            splines.emplace_back(p.x, p.y, t, int(i));
        }
        // The end of the last curve is sample 0 already and is not added twice.
        if (i + 1 < curves.size()) {
            nodes.push_back(int(splines.size()));
            splines.emplace_back(c.q3.x, c.q3.y, 1.0, int(i));
        }
    }
}

void BlendPathFinder::fill_bboxes()
{
    boxOf(splines1, bbox1, scale1);
    boxOf(splines2, bbox2, scale2);
}

// The order matters: the curves feed the samples, and the samples give both the boxes and the
// grid's size.
void BlendPathFinder::init_data(const ts::Contour& first, const ts::Contour& second, int step1, int step2)
{
    init_curves(curves1, first);
    init_curves(curves2, second);
    render_curves(curves1, splines1, nodes1, step1);
    render_curves(curves2, splines2, nodes2, step2);
    fill_bboxes();
    width = int(splines1.size());
    height = int(splines2.size());
    sums.assign(size_t(width) * size_t(height), -1);
    steps.assign(size_t(width) * size_t(height), -1);
}

double BlendPathFinder::sample_pair_cost(const std::vector<PointSpline>& A, int i, const std::vector<PointSpline>& B,
                                         int jj, double distance)
{
    const ts::Point P = pointOf(sample(A, i)), Q = pointOf(sample(B, jj));
    const double tA = sample(A, i).t, tB = sample(B, jj).t;

    // The tangent is taken across the sample, from the neighbour before to the one after.
    const ts::Point dA = (pointOf(sample(A, i + 1)) - pointOf(sample(A, i - 1))).direction();
    const ts::Point dB = (pointOf(sample(B, jj + 1)) - pointOf(sample(B, jj - 1))).direction();
    // A neighbour closer than 3 units is skipped once.
    auto nextOf = [](const std::vector<PointSpline>& L, int k, const ts::Point& p) {
        return (p - pointOf(sample(L, k + 1))).len() < 3 ? k + 2 : k + 1;
    };
    auto previousOf = [](const std::vector<PointSpline>& L, int k, const ts::Point& p) {
        return (p - pointOf(sample(L, k - 1))).len() < 3 ? k - 2 : k - 1;
    };
    const ts::Point An = pointOf(sample(A, nextOf(A, i, P))), Ap = pointOf(sample(A, previousOf(A, i, P)));
    const ts::Point Bn = pointOf(sample(B, nextOf(B, jj, Q))), Bp = pointOf(sample(B, previousOf(B, jj, Q)));
    // M and its neighbours are what a halfway blend of the two contours would draw. Matching
    // samples should turn much as that blend does, and T adds up how far each departs from it.
    const ts::Point M = (P + Q) / 2, Mn = (An + Bn) / 2, Mp = (Ap + Bp) / 2;
    const double turnA = signedTurn((An - P).direction(), (P - Ap).direction());
    const double turnB = signedTurn((Bn - Q).direction(), (Q - Bp).direction());
    const double turnM = signedTurn((Mn - M).direction(), (M - Mp).direction());
    const double T = std::fabs(turnA - turnM) + std::fabs(turnB - turnM);

    // With equal tangents, T = 0.3 and a distance of 200, a node against a plain sample costs 0.3
    // + 6 + 1 = 7.3. Two nodes cost (0.3 + 4 + 1) / 2 = 2.65, which draws the path through pairs
    // of nodes.
    double cost = 0.2 * squared(dA - dB) + T;
    if (T > 0.26)
        cost += ((tA == 1.0) != (tB == 1.0)) ? 6 : 4;
    cost += 0.005 * distance;
    if (tA == 1.0 && tB == 1.0)
        cost /= 2;
    return cost;
}

double BlendPathFinder::get_cost_shifted(int i, int j)
{
    const int jj = cyclic(j + shift, int(splines2.size()));
    const ts::Point P = pointOf(sample(splines1, i)), Q = pointOf(sample(splines2, jj));
    // The boxes affect the distance alone; tangents and turns are measured on the samples as they
    // are.
    const double distance = (normalised(P, bbox1, scale1) - normalised(Q, bbox2, scale2)).len();
    return sample_pair_cost(splines1, i, splines2, jj, distance);
}

double BlendPathFinder::get_price(int i, int j)
{
    const size_t cells = size_t(width) * size_t(height);
    // A finder filled again with other contours starts a new cache.
    if (prices.size() != cells)
        prices.assign(cells, -1);
    // The row is the second contour's real sample, not j: with 20 samples, j = 18 at shift 5 and j
    // = 3 at shift 0 share row 3.
    double& p = prices[size_t(cyclic(j + shift, height)) * size_t(width) + size_t(cyclic(i, width))];
    if (p == -1)
        p = get_cost_shifted(i, j);
    return p;
}

double BlendPathFinder::get_cost(int i, int j)
{
    double penalty = 0;
    // Matching samples at unequal progress costs extra. With 11 and 21 samples, the pair (5, 5)
    // gives 2 * |0.5 - 0.25| = 0.5, or 0.75 if just one of them is a node. This depends on the
    // unshifted j, so it is kept out of the prices shared between shifts.
    if (width >= 2 && height >= 2)
        penalty = 2 * std::fabs(double(i) / (width - 1) - double(j) / (height - 1));
    const int jj = cyclic(j + shift, height);
    if ((sample(splines1, i).t == 1.0) != (sample(splines2, jj).t == 1.0))
        penalty *= 1.5;
    return get_price(i, j) + penalty;
}

void BlendPathFinder::rotate_contour(std::vector<PointSpline>& splines, int shift)
{
    if (splines.empty() || shift == 0)
        return;
    // A negative shift wraps: -1 turns a, b, c, d into d, a, b, c.
    std::rotate(splines.begin(), splines.begin() + cyclic(shift, int(splines.size())), splines.end());
}
