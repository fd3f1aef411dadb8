// The correspondence search over the samples of several contours at once.
#include "tessaron/variation/PathFinderMulti.h"

#include "tessaron/variation/PathFinder.h"

#include <cmath>
#include <cstdlib>

namespace {

// Adding n to a negative remainder keeps the result in 0 to n - 1, so cyclic(-1, 5) is 4. n must
// not be 0.
int cyclic(int k, int n)
{
    k %= n;
    return k < 0 ? k + n : k;
}

const PointSpline& sample(const std::vector<PointSpline>& list, int k)
{
    return list[size_t(cyclic(k, int(list.size())))];
}

ts::Point pointOf(const PointSpline& s)
{
    return ts::Point(s.x, s.y);
}

} // namespace

double PathFinderMulti::get_cost(const Cell& cell)
{
    const double r = double(std::rand() % 1000);
    if (cell.size() < 2)
        return r / 1000;
    double spread = 0;
    for (size_t k = 1; k < cell.size(); ++k)
        spread += std::abs(cell[k] - cell[k - 1]);
    // The cell {2, 5, 4} has a spread of 3 + 1 = 4, so its cost lies between 0 and just under 5.
    return r / 1000 * (1 + spread);
}

bool PathFinderMulti::init(const std::vector<int>& sizes)
{
    dims = sizes;
    dim_count = int(sizes.size());
    // The product is formed as a double so that large sizes cannot overflow an int before the
    // limit is tested. A size of 0 gives a grid without cells, for which find returns 0.
    double product = 1;
    for (int d : sizes)
        product *= double(d);
    if (product > 1000000)
        return false;
    cell_count = int(product);
    sums.assign(size_t(std::max(0, cell_count)), -1);
    steps.assign(size_t(std::max(0, cell_count)), -1);
    return true;
}

int PathFinderMulti::linear(const Cell& cell) const
{
    // With dims {4, 5, 6} the cell {1, 2, 3} becomes 1 + 2 * 4 + 3 * 20 = 69. Each coordinate must
    // lie within its dimension, or the index names another cell.
    int index = 0, stride = 1;
    for (int k = 0; k < dim_count; ++k) {
        index += cell[size_t(k)] * stride;
        stride *= dims[size_t(k)];
    }
    return index;
}

// index must be linear(cell), which callers have at hand already. The reference into steps is held
// across get_cost, so an override must not resize that vector.
double PathFinderMulti::stepCost(const Cell& cell, int index)
{
    double& s = steps[size_t(index)];
    if (s == -1)
        s = get_cost(cell);
    return s;
}

// The search marks the cells near the diagonal, lets each pass its sum on to its successors, and
// then walks back from the last cell. Both tables are refilled first, so a repeated search takes
// nothing from the one before.
double PathFinderMulti::find()
{
    path.clear();
    path_cost = 0;
    const int n = dim_count;
    if (cell_count <= 0)
        return 0;
    sums.assign(size_t(cell_count), -1);
    steps.assign(size_t(cell_count), -1);
    sums[0] = 0;

    double squares = 0;
    int longest = 0;
    for (int d : dims) {
        squares += double(d) * d;
        longest = std::max(longest, d);
    }
    // This is the root mean square of the dimensions. For {40, 30} it is 50 / 1.414 = 35.4, so the
    // band is 35 / 4 = 8. The value 1 avoids dividing by zero when there are no dimensions.
    const double a = n == 0 || squares == 0 ? 1 : std::sqrt(squares) / std::sqrt(double(n));
    int band = int(std::trunc(a)) / 4;
    if (band < 7)
        band = 6;
    std::vector<int> width(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // The band is scaled to each dimension, with 3 as the least: {40, 30} gives widths of 9
        // and 6.
        width[size_t(k)] = int(std::trunc(dims[size_t(k)] * band / a));
        if (width[size_t(k)] < 4)
            width[size_t(k)] = 3;
    }

    // A subset is a bit mask in which bit k moves contour k. Three contours give 8 masks, of which
    // the 7 non-empty ones are steps.
    const unsigned subsets = 1u << unsigned(n);
    std::vector<char> processed(static_cast<size_t>(cell_count), 0);
    Cell next(static_cast<size_t>(n));
    auto relax = [&](const Cell& g) {
        const double here = sums[size_t(linear(g))];
        for (unsigned H = 1; H < subsets; ++H) {
            bool inside = true;
            for (int k = 0; k < n; ++k) {
                next[size_t(k)] = g[size_t(k)] + ((H >> k) & 1u);
                inside = inside && next[size_t(k)] < dims[size_t(k)];
            }
            if (!inside)
                continue;
            const int index = linear(next);
            const double cost = stepCost(next, index);
            double& s = sums[size_t(index)];
            // An unreached sum has to be tested for by itself, since -1 is below any real cost.
            if (s == -1 || s > here + cost)
                s = here + cost;
        }
    };

    Cell g(static_cast<size_t>(n));
    for (int s = 0; s < longest; ++s) {
        for (unsigned J = 1; J < subsets; ++J) {
            // A subset that pins a contour already used up at this shell has no cells to offer.
            bool skip = false;
            for (int k = 0; k < n; ++k)
                skip = skip || (((J >> k) & 1u) && s >= dims[size_t(k)]);
            if (skip)
                continue;
            // Contours in J stay at s; the others start from the shell's corner and are varied one
            // after another, each keeping its last value while the next one runs.
            for (int k = 0; k < n; ++k)
                g[size_t(k)] = std::min(s, dims[size_t(k)] - 1);
            for (int k = 0; k < n; ++k) {
                if ((J >> k) & 1u)
                    continue;
                // The first contour stops short of the corner and the later ones include it. At s
                // = 10 with a width of 6, contour 0 covers 4 to 9 and contour 1 covers 4 to 10, if
                // their dimensions allow.
                const int limit = std::min(s, dims[size_t(k)]) + (k > 0 ? 1 : 0);
                for (int v = std::max(0, std::min(s, dims[size_t(k)]) - width[size_t(k)]);
                     v < limit && v < dims[size_t(k)]; ++v) {
                    g[size_t(k)] = v;
                    processed[size_t(linear(g))] = 1;
                }
            }
        }
    }
    // The shells choose the cells; they are relaxed in grid order, in which every predecessor
    // of a cell comes before it, so no cell passes on a sum that a later predecessor lowers.
    for (int index = 0; index < cell_count; ++index) {
        if (!processed[size_t(index)])
            continue;
        // This undoes linear: with dims {4, 5, 6}, 69 gives 1, then 17 gives 2, then 3.
        int rest = index;
        for (int k = 0; k < n; ++k) {
            g[size_t(k)] = rest % dims[size_t(k)];
            rest /= dims[size_t(k)];
        }
        relax(g);
    }

    Cell last(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        last[size_t(k)] = dims[size_t(k)] - 1;
    Cell first(static_cast<size_t>(n), 0);
    // sums starts from 0 at the first cell, so that cell's own cost is added only here.
    path_cost = sums[size_t(linear(last))] + stepCost(first, 0);

    // Ties go to the step back along every contour at once, then to the larger subsets.
    std::vector<Cell> back{last};
    Cell cell = last, candidate(static_cast<size_t>(n)), best;
    // Each step back lowers at least one coordinate, so the walk must end.
    for (;;) {
        bool above = false;
        for (int c : cell)
            above = above || c > 0;
        if (!above)
            break;
        double bestSum = -1;
        // The masks run downwards and only a strictly smaller sum replaces the best, which is what
        // settles ties.
        for (unsigned J = subsets - 1; J >= 1; --J) {
            bool inside = true;
            for (int k = 0; k < n; ++k) {
                candidate[size_t(k)] = cell[size_t(k)] - int((J >> k) & 1u);
                inside = inside && candidate[size_t(k)] >= 0;
            }
            if (!inside)
                continue;
            const double sum = sums[size_t(linear(candidate))];
            if (sum != -1 && (bestSum == -1 || sum < bestSum)) {
                bestSum = sum;
                best = candidate;
            }
        }
        // Without a reached predecessor the walk stops, and the path begins at this cell instead
        // of the origin.
        if (bestSum == -1)
            break;
        cell = best;
        back.push_back(cell);
    }
    path.assign(back.rbegin(), back.rend());
    return path_cost;
}

// n fixes how many contours can be held and must not be negative, as it is converted to an
// unsigned size.
BlendPathFinderMulti::BlendPathFinderMulti(int n)
    : splines(size_t(n)), curves(size_t(n)), nodes(size_t(n)), matrices(size_t(n))
{
}

// Contours beyond the constructor's n are ignored. Each one used needs a non-null pointer and an
// entry in step, whose fraction is dropped: 7.9 samples at 7.
bool BlendPathFinderMulti::init_data(const std::vector<const ts::Contour*>& contours, const std::vector<double>& step)
{
    std::vector<int> sizes;
    for (size_t i = 0; i < splines.size() && i < contours.size(); ++i) {
        BlendPathFinder::init_curves(curves[i], *contours[i]);
        BlendPathFinder::render_curves(curves[i], splines[i], nodes[i], int(std::trunc(step[i])));
        sizes.push_back(int(splines[i].size()));
    }
    fill_matrices();
    // Prices belong to the old contours, and a new grid of the same size would not make get_price
    // drop them.
    prices.clear();
    return init(sizes);
}

void BlendPathFinderMulti::fill_matrices()
{
    for (size_t i = 0; i < splines.size(); ++i) {
        ts::Rect box;
        for (const PointSpline& s : splines[i])
            box |= pointOf(s);
        // A box from 50 to 550 gets the scale 2 and the offset -100, so x = 300 lands on 500. A
        // flat box keeps the scale 1 on that axis, and a contour without samples is not moved at
        // all.
        const bool usable = !box.isEmpty();
        const double sx = usable && box.width() > 0 ? 1000 / box.width() : 1;
        const double sy = usable && box.height() > 0 ? 1000 / box.height() : 1;
        const double left = usable ? box.left : 0, bottom = usable ? box.bottom : 0;
        matrices[i] = ts::Matrix(sx, 0, 0, sy, -left * sx, -bottom * sy);
    }
}

ts::Point BlendPathFinderMulti::Vd(int i, int a) const
{
    const std::vector<PointSpline>& S = splines[size_t(i)];
    return (pointOf(sample(S, a + 1)) - pointOf(sample(S, a - 1))).direction();
}

ts::Point BlendPathFinderMulti::P05(int i, int a, int k, int b) const
{
    return (pointOf(sample(splines[size_t(i)], a)) + pointOf(sample(splines[size_t(k)], b))) / 2;
}

double BlendPathFinderMulti::get_cost_single(int i, int a, int k, int b) const
{
    const std::vector<PointSpline>& A = splines[size_t(i)];
    const std::vector<PointSpline>& B = splines[size_t(k)];
    const ts::Point P = pointOf(sample(A, a)).transformed(matrices[size_t(i)]);
    const ts::Point Q = pointOf(sample(B, b)).transformed(matrices[size_t(k)]);
    // Only the distance is measured in normalised coordinates; tangents and turns come from the
    // samples as they stand.
    return BlendPathFinder::sample_pair_cost(A, a, B, b, (P - Q).len());
}

double BlendPathFinderMulti::get_price(const Cell& cell)
{
    if (prices.size() != size_t(cell_count))
        prices.assign(size_t(cell_count), -1);
    double& p = prices[size_t(linear(cell))];
    if (p == -1) {
        // Contours are compared in a chain: with three of them, 0 with 1 and 1 with 2, but not 0
        // with 2. A single contour has a price of 0.
        p = 0;
        for (size_t k = 1; k < cell.size(); ++k)
            p += get_cost_single(int(k - 1), cell[k - 1], int(k), cell[k]);
    }
    return p;
}

double BlendPathFinderMulti::get_cost(const Cell& cell)
{
    const double price = get_price(cell);
    if (cell.size() < 2)
        return price;
    double penalties = 0;
    for (size_t k = 0; k + 1 < cell.size(); ++k) {
        // A contour with a single sample has no progress to compare, and testing for it avoids a
        // division by zero.
        const int d0 = dims[k] - 1, d1 = dims[k + 1] - 1;
        double penalty = 0;
        // Neighbouring contours pay for unequal progress: 5 of 0 to 10 against 5 of 0 to 20 costs
        // 2 * 0.25 = 0.5, and 0.75 when only one of the samples is a node.
        if (d0 != 0 && d1 != 0)
            penalty = 2 * std::fabs(double(cell[k]) / d0 - double(cell[k + 1]) / d1);
        if ((sample(splines[k], cell[k]).t == 1.0) != (sample(splines[k + 1], cell[k + 1]).t == 1.0))
            penalty *= 1.5;
        penalties += penalty;
    }
    return price + penalties;
}

void BlendPathFinderMulti::rotate_contour(std::vector<PointSpline>& list, int shift)
{
    BlendPathFinder::rotate_contour(list, shift);
}
