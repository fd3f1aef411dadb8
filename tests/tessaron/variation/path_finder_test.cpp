// Contours as cubic curves and arc-length samples, the local matching costs, and the banded grid
// search checked against an exhaustive search of every monotone path.
#include "tessaron/variation/PathFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

ts::Contour contour(std::initializer_list<std::pair<ts::Node::NodeType, ts::Point>> nodes, bool open = false)
{
    ts::Contour c;
    for (const auto& n : nodes)
        c.nodes.push_back(ts::Node(n.first, n.second));
    c.open = open;
    return c;
}

using N = ts::Node;

// Step costs from a table: the exhaustive search below uses the same numbers.
class TableFinder : public PathFinder {
public:
    std::vector<double> table;
    double get_cost(int i, int j) override { return table[size_t(j) * size_t(width) + size_t(i)]; }
};

// The cheapest monotone path over the whole grid, the cost of (0, 0) included.
double exhaustive(const TableFinder& f)
{
    const int W = f.width, H = f.height;
    std::vector<double> best(size_t(W) * H, 1e300);
    best[0] = f.table[0];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double& b = best[size_t(y) * W + x];
            const double c = f.table[size_t(y) * W + x];
            if (x > 0)
                b = std::min(b, best[size_t(y) * W + x - 1] + c);
            if (y > 0)
                b = std::min(b, best[size_t(y - 1) * W + x] + c);
            if (x > 0 && y > 0)
                b = std::min(b, best[size_t(y - 1) * W + x - 1] + c);
        }
    return best.back();
}

// A circle of four cubic arcs starting at the given quarter.
ts::Contour circle(int startQuarter, double r)
{
    const double k = 0.5523 * r;
    const ts::Point pts[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    const ts::Point tangents[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    ts::Contour c;
    for (int q = 0; q <= 4; ++q) {
        const int a = (startQuarter + q) % 4;
        if (q > 0) {
            const int b = (a + 3) % 4;
            c.nodes.push_back(ts::Node(N::Curve, pts[b] + tangents[b] * k));
            c.nodes.push_back(ts::Node(N::Curve, pts[a] - tangents[a] * k));
        }
        c.nodes.push_back(ts::Node(q == 0 ? N::Move : N::On, pts[a]));
    }
    return c;
}

} // namespace

TEST(PathFinder, CurvesFromNodes)
{
    std::vector<ts::Curve> curves;
    EXPECT_FALSE(BlendPathFinder::init_curves(curves, ts::Contour()));

    // The last node repeats the first: no closing segment.
    const ts::Contour repeated = contour({{N::Move, {0, 0}}, {N::On, {90, 0}}, {N::On, {90, 90}}, {N::On, {0, 0}}});
    ASSERT_TRUE(BlendPathFinder::init_curves(curves, repeated));
    EXPECT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].q1, ts::Point(30, 0));
    EXPECT_EQ(curves[0].q2, ts::Point(60, 0));

    // Otherwise a straight closing segment, open or not.
    for (bool open : {false, true}) {
        const ts::Contour square = contour({{N::Move, {0, 0}}, {N::On, {90, 0}}, {N::On, {90, 90}}}, open);
        BlendPathFinder::init_curves(curves, square);
        ASSERT_EQ(curves.size(), 3u) << open;
        EXPECT_EQ(curves[2].q0, ts::Point(90, 90));
        EXPECT_EQ(curves[2].q3, ts::Point(0, 0));
    }

    // Two quadratic off-curve points imply the on-curve point between them; a trailing run closes
    // towards the first node.
    const ts::Contour quadratic =
        contour({{N::Move, {0, 0}}, {N::Off, {30, 90}}, {N::Off, {90, 90}}, {N::On, {120, 0}}, {N::Off, {60, -60}}});
    BlendPathFinder::init_curves(curves, quadratic);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].q0, ts::Point(0, 0));
    EXPECT_EQ(curves[0].q1, ts::Point(20, 60));
    EXPECT_EQ(curves[0].q3, ts::Point(60, 90));
    EXPECT_EQ(curves[1].q3, ts::Point(120, 0));
    EXPECT_EQ(curves[2].q1, ts::Point(80, -40));
    EXPECT_EQ(curves[2].q3, ts::Point(0, 0));

    const ts::Contour cubic = contour({{N::Move, {0, 0}}, {N::Curve, {0, 50}}, {N::Curve, {50, 100}}, {N::On, {100, 100}},
                                       {N::Curve, {100, 0}}, {N::Curve, {50, 0}}});
    BlendPathFinder::init_curves(curves, cubic);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].q2, ts::Point(50, 100));
    EXPECT_EQ(curves[1].q1, ts::Point(100, 0));
    EXPECT_EQ(curves[1].q3, ts::Point(0, 0));
}

TEST(PathFinder, SamplesByArcLength)
{
    std::vector<ts::Curve> curves = {ts::Curve(ts::Point(0, 0), ts::Point(100, 0)),
                                     ts::Curve(ts::Point(100, 0), ts::Point(100, 15)),
                                     ts::Curve(ts::Point(100, 15), ts::Point(0, 0))};
    std::vector<PointSpline> samples;
    std::vector<int> nodes;
    BlendPathFinder::render_curves(curves, samples, nodes, 10);
    // 100 units: 10 pieces; 15 units: 2 pieces (one inside); 101.1 units: 11 pieces.
    ASSERT_EQ(samples.size(), 1u + 9 + 1 + 1 + 1 + 10);
    EXPECT_EQ(nodes, (std::vector<int>{0, 10, 12}));
    EXPECT_EQ(samples[0].t, 1.0);
    EXPECT_EQ(samples[0].curve, 2) << "the start node ends the last curve";
    EXPECT_DOUBLE_EQ(samples[1].x, 10);
    EXPECT_EQ(samples[10].t, 1.0);
    EXPECT_DOUBLE_EQ(samples[11].t, 0.5) << "a curve shorter than two steps: one sample at its middle";
    EXPECT_DOUBLE_EQ(samples[11].y, 7.5);
    EXPECT_EQ(samples.back().curve, 2);
    EXPECT_LT(samples.back().t, 1.0) << "the last curve ends at sample 0";

    // A step below 1 counts as 1.
    BlendPathFinder::render_curves({curves[0]}, samples, nodes, 0);
    EXPECT_EQ(samples.size(), 100u);
}

TEST(PathFinder, LocalCosts)
{
    // Two samples of a straight edge, 20 units apart: the position term alone; the same pair
    // taken as a node against a node costs half.
    BlendPathFinder f;
    const ts::Contour square = contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::On, {100, 100}}, {N::On, {0, 100}}});
    f.init_data(square, square, 10, 10);
    ASSERT_EQ(f.width, 40);
    const int corner = f.nodes1[1];
    EXPECT_NEAR(f.get_cost_shifted(2, 4), 0.005 * 200, 1e-9);
    f.splines1[2].t = 1.0;
    f.splines2[4].t = 1.0;
    EXPECT_NEAR(f.get_cost_shifted(2, 4), 0.005 * 100, 1e-9);

    // A corner against a straight run: the turn mismatch exceeds 0.26; 6 when only one side is
    // a node, 4 when both or neither are.
    f.init_data(square, square, 10, 10);
    const int straight = corner + 5;
    const double oneNode = f.get_cost_shifted(corner, straight);
    f.splines1[size_t(corner)].t = 0.5;
    const double noNode = f.get_cost_shifted(corner, straight);
    EXPECT_NEAR(oneNode - noNode, 2, 1e-12);

    // The diagonal penalty: 0 with a single sample on one side.
    BlendPathFinder one;
    one.init_data(square, square, 10, 10);
    const double price = one.get_price(3, 7);
    EXPECT_NEAR(one.get_cost(3, 7), price + 2 * std::fabs(3.0 / 39 - 7.0 / 39), 1e-12);
    one.width = 1;
    one.prices.clear();
    EXPECT_DOUBLE_EQ(one.get_cost(0, 7), one.get_price(0, 7));
}

TEST(PathFinder, ShiftAndRotationAgree)
{
    BlendPathFinder f;
    f.init_data(circle(0, 300), circle(1, 320), 15, 15);
    BlendPathFinder rotated;
    rotated.init_data(circle(0, 300), circle(1, 320), 15, 15);
    for (int s : {0, 3, 17}) {
        f.shift = s;
        rotated.splines2 = f.splines2;
        BlendPathFinder::rotate_contour(rotated.splines2, s);
        rotated.shift = 0;
        for (const auto& cell : {CellIndex{0, 0}, CellIndex{5, 9}, CellIndex{f.width - 1, f.height - 1}})
            EXPECT_DOUBLE_EQ(f.get_cost_shifted(cell.x, cell.y), rotated.get_cost_shifted(cell.x, cell.y)) << s;
    }

    // The cheapest start of the second circle is its node at the first circle's start.
    f.prices.clear();
    double best = 1e300;
    int bestShift = -1;
    for (int node : f.nodes2) {
        f.shift = node;
        const double cost = f.find();
        if (cost < best) {
            best = cost;
            bestShift = node;
        }
    }
    EXPECT_EQ(bestShift, f.nodes2[3]) << "circle(1) starts a quarter later: its fourth node is at (300, 0)";
    f.shift = bestShift;
    f.find();
    ASSERT_GT(f.path_length, 0);
    EXPECT_EQ(f.path.front().x, 0);
    EXPECT_EQ(f.path.front().y, 0);
    EXPECT_EQ(f.path.back().x, f.width - 1);
    EXPECT_EQ(f.path.back().y, f.height - 1);
}

TEST(PathFinder, SearchFindsTheCheapestPath)
{
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        TableFinder f;
        f.width = 2 + int(random() % 9);
        f.height = 2 + int(random() % 9);
        for (int k = 0; k < f.width * f.height; ++k)
            f.table.push_back(double(random() % 100) / 10);
        const double cost = f.find();
        // Small grids lie wholly inside the band.
        EXPECT_NEAR(cost, exhaustive(f), 1e-9) << f.width << "x" << f.height;
        ASSERT_EQ(f.path_length, int(f.path.size()));
        double sum = 0;
        for (size_t k = 0; k < f.path.size(); ++k) {
            if (k > 0) {
                const int dx = f.path[k].x - f.path[k - 1].x, dy = f.path[k].y - f.path[k - 1].y;
                EXPECT_TRUE((dx == 0 || dx == 1) && (dy == 0 || dy == 1) && dx + dy > 0);
            }
            sum += f.get_cost(f.path[k].x, f.path[k].y);
        }
        EXPECT_EQ(f.path.front().x + f.path.front().y, 0);
        EXPECT_NEAR(sum, cost, 1e-9) << "the path found costs what the search says";
    }

    // Equal costs everywhere: the diagonal.
    TableFinder flat;
    flat.width = flat.height = 5;
    flat.table.assign(25, 1);
    EXPECT_DOUBLE_EQ(flat.find(), 5);
    ASSERT_EQ(flat.path_length, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(flat.path[size_t(k)].x, flat.path[size_t(k)].y);

    TableFinder empty;
    EXPECT_EQ(empty.find(), 0);
    EXPECT_EQ(empty.path_length, 0);
}
