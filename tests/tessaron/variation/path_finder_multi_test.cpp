// The search over one grid axis per contour: its grid limit, the path it walks against an
// exhaustive search where its sweeps cover the grid, the tie rules of its backtrack, and the
// contour costs agreeing with the two-contour finder.
#include "tessaron/variation/PathFinderMulti.h"
#include "tessaron/variation/PathFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using N = ts::Node;
using Cell = PathFinderMulti::Cell;

// Step costs from a table indexed like the grid.
class TableFinder : public PathFinderMulti {
public:
    std::vector<double> table;
    double get_cost(const Cell& c) override { return table[size_t(linear(c))]; }
};

// The cheapest path over the whole grid where every step advances a non-empty subset of the
// axes by one, the first cell's cost included.
double exhaustive(const TableFinder& f)
{
    std::vector<double> best(size_t(f.cell_count), 1e300);
    best[0] = f.table[0];
    const int n = f.dim_count;
    Cell c(size_t(n), 0);
    for (int index = 0; index < f.cell_count; ++index) {
        int rest = index;
        for (int k = 0; k < n; ++k) {
            c[size_t(k)] = rest % f.dims[size_t(k)];
            rest /= f.dims[size_t(k)];
        }
        for (unsigned J = 1; J < (1u << n); ++J) {
            Cell p = c;
            bool inside = true;
            for (int k = 0; k < n; ++k)
                if ((J >> k) & 1u)
                    inside = inside && --p[size_t(k)] >= 0;
            if (inside)
                best[size_t(index)] = std::min(best[size_t(index)], best[size_t(f.linear(p))] + f.table[size_t(index)]);
        }
    }
    return best.back();
}

// The path's own cost, checking that it runs from the first cell to the last by unit steps.
double walk(const PathFinderMulti& f, const std::function<double(const Cell&)>& cost)
{
    EXPECT_FALSE(f.path.empty());
    if (f.path.empty())
        return 0;
    EXPECT_EQ(f.path.front(), Cell(size_t(f.dim_count), 0));
    Cell last;
    for (int d : f.dims)
        last.push_back(d - 1);
    EXPECT_EQ(f.path.back(), last);
    double sum = cost(f.path.front());
    for (size_t i = 1; i < f.path.size(); ++i) {
        int moved = 0;
        for (int k = 0; k < f.dim_count; ++k) {
            const int step = f.path[i][size_t(k)] - f.path[i - 1][size_t(k)];
            EXPECT_TRUE(step == 0 || step == 1);
            moved += step;
        }
        EXPECT_GT(moved, 0);
        sum += cost(f.path[i]);
    }
    return sum;
}

ts::Contour circle(int startQuarter, double r, const ts::Point& centre)
{
    const double k = 0.5523 * r;
    const ts::Point pts[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    const ts::Point tangents[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    ts::Contour c;
    for (int q = 0; q <= 4; ++q) {
        const int a = (startQuarter + q) % 4;
        if (q > 0) {
            const int b = (a + 3) % 4;
            c.nodes.push_back(ts::Node(N::Curve, centre + pts[b] + tangents[b] * k));
            c.nodes.push_back(ts::Node(N::Curve, centre + pts[a] - tangents[a] * k));
        }
        c.nodes.push_back(ts::Node(q == 0 ? N::Move : N::On, centre + pts[a]));
    }
    return c;
}

} // namespace

TEST(PathFinderMulti, GridLimit)
{
    PathFinderMulti f;
    EXPECT_TRUE(f.init({100, 100, 100}));
    EXPECT_EQ(f.cell_count, 1000000);
    EXPECT_EQ(f.sums.size(), 1000000u);
    EXPECT_FALSE(f.init({101, 100, 100}));
    EXPECT_EQ(f.cell_count, 1000000); // the refused grid changes nothing but the sizes
    EXPECT_EQ(f.dim_count, 3);
    EXPECT_TRUE(f.init({}));
    EXPECT_EQ(f.cell_count, 1);
    EXPECT_TRUE(f.init({3, 0}));
    EXPECT_EQ(f.find(), 0);
    EXPECT_TRUE(f.path.empty());
}

TEST(PathFinderMulti, TwoAxesMatchTheExhaustiveSearch)
{
    // Grids this small lie inside the sweep widths, so the search sees every cell.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        TableFinder f;
        const int w = 1 + int(random() % 7), h = 1 + int(random() % 7);
        ASSERT_TRUE(f.init({w, h}));
        std::uniform_real_distribution<double> cost(0, 10);
        for (int i = 0; i < f.cell_count; ++i)
            f.table.push_back(cost(random));
        const double found = f.find();
        EXPECT_NEAR(found, exhaustive(f), 1e-9) << w << "x" << h;
        EXPECT_NEAR(walk(f, [&](const Cell& c) { return f.table[size_t(f.linear(c))]; }), found, 1e-9);
    }
}

TEST(PathFinderMulti, ThreeAxesGiveAConnectedPath)
{
    std::mt19937 random(11);
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{5, 5, 5}, {12, 9, 15}, {40, 35, 44}}) {
        TableFinder f;
        ASSERT_TRUE(f.init(sizes));
        std::uniform_real_distribution<double> cost(0, 10);
        for (int i = 0; i < f.cell_count; ++i)
            f.table.push_back(cost(random));
        // Cells outside the sweeps keep the sums they were given without passing them on, so the
        // walk back may run through them: only bounds hold.
        const double found = f.find();
        const double best = exhaustive(f);
        EXPECT_GE(found + 1e-9, best);
        EXPECT_GE(walk(f, [&](const Cell& c) { return f.table[size_t(f.linear(c))]; }) + 1e-9, best);
    }
}

TEST(PathFinderMulti, TiesStepAlongEveryAxisAtOnce)
{
    TableFinder f;
    ASSERT_TRUE(f.init({6, 6, 6}));
    f.table.assign(size_t(f.cell_count), 1);
    f.find();
    ASSERT_EQ(f.path.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.path[size_t(i)], Cell({i, i, i}));

    // Uneven sizes: walking back from the last cell, the axes move together while they can.
    ASSERT_TRUE(f.init({3, 5}));
    f.table.assign(size_t(f.cell_count), 1);
    f.find();
    const std::vector<Cell> want{{0, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 4}};
    EXPECT_EQ(f.path, want);
}

TEST(PathFinderMulti, ContourCosts)
{
    const ts::Contour a = circle(0, 100, {0, 0});
    const ts::Contour b = circle(1, 60, {300, 40});

    // Two contours cost what the two-contour finder says for the same pair.
    BlendPathFinderMulti multi(2);
    ASSERT_TRUE(multi.init_data({&a, &b}, {10.9, 7.2}));
    BlendPathFinder pair;
    pair.init_data(a, b, 10, 7);
    ASSERT_EQ(multi.dims, std::vector<int>({pair.width, pair.height}));
    for (int i = 0; i < pair.width; i += 5)
        for (int j = 0; j < pair.height; j += 3) {
            EXPECT_NEAR(multi.get_cost_single(0, i, 1, j), pair.get_cost_shifted(i, j), 1e-9);
            EXPECT_NEAR(multi.get_cost({i, j}), pair.get_cost(i, j), 1e-9);
        }
    EXPECT_EQ(multi.P05(0, 0, 1, 0), ts::Point(200, 50));
    EXPECT_NEAR(multi.Vd(0, 0).x, 0, 1e-9);
    EXPECT_NEAR(multi.Vd(0, 0).y, 1, 1e-9);

    // The same circle three times: the chain of costs is minimal on the diagonal.
    BlendPathFinderMulti three(3);
    ASSERT_TRUE(three.init_data({&a, &a, &a}, {12, 12, 12}));
    three.find();
    for (const Cell& c : three.path) {
        EXPECT_EQ(c[0], c[1]);
        EXPECT_EQ(c[1], c[2]);
    }

    // One contour has nothing to be compared with.
    BlendPathFinderMulti one(1);
    ASSERT_TRUE(one.init_data({&a}, {12}));
    EXPECT_EQ(one.get_price({4}), 0);
    EXPECT_EQ(one.get_cost({4}), 0);
}
