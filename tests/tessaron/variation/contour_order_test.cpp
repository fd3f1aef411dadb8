// Contours of masters put in corresponding order by their mid points, windings and nesting.
#include "tessaron/variation/ContourOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// An axis-aligned square; counter-clockwise unless `clockwise`.
ts::Contour square(double x, double y, double size, bool clockwise = false, const char* name = "")
{
    ts::Contour c;
    std::vector<ts::Point> pts = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    if (clockwise)
        std::reverse(pts.begin(), pts.end());
    for (size_t i = 0; i < pts.size(); ++i)
        c.nodes.push_back(ts::Node(i == 0 ? ts::Node::Move : ts::Node::On, pts[i]));
    c.name = name;
    return c;
}

ts::Shape shape(std::initializer_list<ts::Contour> contours)
{
    ts::Shape s;
    for (const ts::Contour& c : contours)
        s.contours.push_back(c);
    return s;
}

std::vector<std::string> names(const ContourCopies& list)
{
    std::vector<std::string> out;
    for (const auto& c : list)
        out.push_back(c->name);
    return out;
}

std::vector<std::string> names(const ts::Shape& s)
{
    std::vector<std::string> out;
    for (const ts::Contour& c : s.contours)
        out.push_back(c.name);
    return out;
}

// An outer contour with a counter, and a dot: the second master lists them in another order and
// is a little bolder.
const ts::Shape kA = shape({square(0, 0, 500, false, "outer"), square(100, 100, 300, true, "counter"),
                            square(600, 0, 100, false, "dot")});
const ts::Shape kB = shape({square(620, 0, 110, false, "dot"), square(0, 0, 520, false, "outer"),
                            square(130, 130, 260, true, "counter")});

} // namespace

TEST(ContourOrder, WindingsAreOfTheFixture)
{
    EXPECT_GT(kA.contours.front().area(), 0);
    EXPECT_LT(std::next(kA.contours.begin())->area(), 0);
}

TEST(ContourOrder, PairOfShapes)
{
    ContourCopies a, b;
    ASSERT_TRUE(blend_SortContours(a, b, kA, kB));
    EXPECT_EQ(names(a), (std::vector<std::string>{"outer", "counter", "dot"}));
    EXPECT_EQ(names(b), (std::vector<std::string>{"outer", "counter", "dot"}));

    // The copies carry their shape's transform.
    ts::Shape moved = kB;
    moved.matrix.xOffset = 1000;
    ContourCopies c, d;
    ASSERT_TRUE(blend_SortContours(c, d, kA, moved));
    EXPECT_EQ(d[0]->nodes.front().point.x, 1000);

    // An open contour is left out, and then the counts differ.
    ts::Shape open = kB;
    open.contours.front().open = true;
    ContourCopies e, f;
    EXPECT_FALSE(blend_SortContours(e, f, kA, open));
    EXPECT_EQ(f.size(), 2u);

    // Windings that differ in number: success, stored order.
    ts::Shape flipped = kB;
    flipped.contours.back() = square(130, 130, 260, false, "counter");
    ContourCopies g, h;
    EXPECT_TRUE(blend_SortContours(g, h, kA, flipped));
    EXPECT_EQ(names(h), (std::vector<std::string>{"dot", "outer", "counter"}));

    ContourCopies i, j;
    EXPECT_FALSE(blend_SortContours(i, j, kA, ts::Shape()));
}

TEST(ContourOrder, CheckThenSortByList)
{
    std::vector<ts::Shape> shapes = {kA, kB, kB};
    ContourRefs order;
    EXPECT_FALSE(blend_CheckContoursSort(shapes, order));
    ASSERT_EQ(order.size(), 3u);
    blend_SortContoursByList(shapes, order);
    blend_ClearContoursVector(order);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(names(shapes[1]), names(shapes[0]));
    EXPECT_EQ(names(shapes[2]), names(shapes[0]));
    EXPECT_TRUE(blend_CheckContoursSort(shapes, order));
    blend_ClearContoursVector(order);

    std::vector<ts::Shape> one = {kB};
    EXPECT_TRUE(blend_CheckContoursSort(one, order));
    blend_ClearContoursVector(order);
    std::vector<ts::Shape> uneven = {kA, shape({square(0, 0, 500)})};
    EXPECT_FALSE(blend_CheckContoursSort(uneven, order));
    std::vector<ts::Shape> none;
    EXPECT_TRUE(blend_CheckContoursSort(none, order));
}

TEST(ContourOrder, ManyShapes)
{
    std::vector<ContourCopies> order;
    EXPECT_EQ(blend_SortManyContours(order, {kB}), 3);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(names(order[0]), (std::vector<std::string>{"dot", "outer", "counter"})) << "stored order";

    order.clear();
    EXPECT_EQ(blend_SortManyContours(order, {kA, kB}), 3);
    EXPECT_EQ(names(order[1]), (std::vector<std::string>{"outer", "counter", "dot"}));

    order.clear();
    EXPECT_EQ(blend_SortManyContours(order, {kA, shape({square(0, 0, 500)})}), 0);
    order.clear();
    EXPECT_EQ(blend_SortManyContours(order, {}), 0);
}

TEST(ContourOrder, NestingAndWindingKeepContoursApart)
{
    // Inner and outer squares of the same winding share a mid point; in the second master the
    // inner one's mid point lies nearer the first master's outer one. Only the nesting offset
    // pairs them right.
    const ts::Shape a = shape({square(0, 0, 1000, false, "outer"), square(450, 450, 100, false, "inner")});
    const ts::Shape b = shape({square(490, 490, 40, false, "inner"), square(20, 20, 1000, false, "outer")});
    ContourCopies x, y;
    ASSERT_TRUE(blend_SortContours(x, y, a, b));
    EXPECT_EQ(names(y), (std::vector<std::string>{"outer", "inner"}));
    std::vector<ContourCopies> many;
    EXPECT_EQ(blend_SortManyContours(many, {a, b}), 2);
    EXPECT_EQ(names(many[1]), (std::vector<std::string>{"outer", "inner"}));

    // A counter is never paired with an outer contour, however near their mid points lie.
    const ts::Shape c = shape({square(0, 0, 100, false, "outer"), square(1000, 0, 100, true, "counter")});
    const ts::Shape d = shape({square(0, 0, 100, true, "counter"), square(1000, 0, 100, false, "outer")});
    ContourCopies p, q;
    ASSERT_TRUE(blend_SortContours(p, q, c, d));
    EXPECT_EQ(names(q), (std::vector<std::string>{"outer", "counter"}));
}
