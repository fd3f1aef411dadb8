// Stroke outlines of shapes: polylines against booleanOperations' union of a reference stroke,
// contrast, node widths, the area-0 reversal, the order under merging, quick previews and the
// cached outline of a shape.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"

#include "tessaron/curves/NormalStroke.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct P {
    double x, y;
};

// The first point becomes a Move node and the rest On nodes. A closed polyline does not repeat its
// first point; the open flag alone decides whether the last side is drawn.
ts::Contour polyline(const std::vector<P>& pts, bool open)
{
    ts::Contour c;
    c.open = open;
    for (const P& p : pts)
        c.addNode(c.nodes.empty() ? ts::Node::Move : ts::Node::On, ts::Point(p.x, p.y));
    return c;
}

// A circle of four cubic quarters.
ts::Contour circle(double cx, double cy, double r)
{
    // The usual control distance for a quarter circle drawn as one cubic, 4/3 * (sqrt(2) - 1) of
    // the radius: about 55.23 for radius 100. The curve strays from the true circle by less than
    // 0.03 percent, well inside the tolerances used below.
    const double k = r * 0.5522847498;
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(cx + r, cy));
    c.addNode(ts::Node::Curve, ts::Point(cx + r, cy + k));
    c.addNode(ts::Node::Curve, ts::Point(cx + k, cy + r));
    c.addNode(ts::Node::On, ts::Point(cx, cy + r), true);
    c.addNode(ts::Node::Curve, ts::Point(cx - k, cy + r));
    c.addNode(ts::Node::Curve, ts::Point(cx - r, cy + k));
    c.addNode(ts::Node::On, ts::Point(cx - r, cy), true);
    c.addNode(ts::Node::Curve, ts::Point(cx - r, cy - k));
    c.addNode(ts::Node::Curve, ts::Point(cx - k, cy - r));
    c.addNode(ts::Node::On, ts::Point(cx, cy - r), true);
    c.addNode(ts::Node::Curve, ts::Point(cx + k, cy - r));
    c.addNode(ts::Node::Curve, ts::Point(cx + r, cy - k));
    // The last quarter has two control points but no end node, since closing the contour leads
    // back to the Move node. That node is thus also a joint between two arcs and is marked smooth
    // like the others.
    c.nodes.front().smooth = true;
    return c;
}

// A source with an opaque solid pen, which makeStroke needs to produce anything. The polyline test
// passes join 1 to get round joins; the others keep the default of 2.
ts::Shape stroked(std::initializer_list<ts::Contour> contours, double width, int join = 2, double contrast = 1)
{
    ts::Shape s;
    s.pen.kind = ts::Brush::Solid;
    s.pen.solid = ts::Color(0, 0, 0, 1);
    s.pen.thickness = width;
    s.pen.join = join;
    s.pen.contrast = contrast;
    for (const ts::Contour& c : contours)
        s.addContour(c);
    return s;
}

ts::Rect boxOf(const ts::Contour& c) { return c.boundingBox(ts::Matrix(), true); }
ts::Rect boxOf(const ts::Shape& s) { return s.boundingBox(ts::Matrix(), true); }

// Tells a precise outline, whose round joins are curves, from a quick one made of straight pieces.
bool hasCurves(const ts::Shape& s)
{
    for (const ts::Contour& c : s.contours)
        if (c.containsCurvePoint() || c.containsOffPoint())
            return true;
    return false;
}

class ShapeStroke : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(ShapeStroke, RoundJoinedPolylinesCoverTheReferenceStroke)
{
    struct Case {
        const char* name;
        std::vector<P> points;
        double width;
    };
    const std::vector<Case> cases = {
        {"straight", {{0, 0}, {300, 0}}, 40},
        {"right angle", {{0, 0}, {200, 0}, {200, 200}}, 30},
        {"zigzag", {{0, 0}, {100, 80}, {200, 0}, {300, 80}}, 24},
        {"obtuse turn", {{0, 0}, {250, 0}, {400, 120}}, 50},
        {"sharp turn", {{0, 0}, {300, 0}, {60, 90}}, 20},
    };
    QJsonArray json;
    // Filled in the order of the cases, one value per mode, so that index i matches line i of the
    // script's answer.
    std::vector<double> precise, fast;
    for (const Case& c : cases) {
        const ts::Shape source = stroked({polyline(c.points, true)}, c.width, 1);
        for (const PreviewStroke mode : {PreviewStrokePrecise, PreviewStrokeFast}) {
            ts::Shape out;
            ASSERT_TRUE(ovShape::makeStroke(source, out, mode, nullptr, nullptr, false)) << c.name;
            ASSERT_EQ(out.contours.size(), 1u) << c.name;
            (mode == PreviewStrokeFast ? fast : precise).push_back(std::fabs(out.area()));
            // Only an inner node has a join to round. The straight two-point line has none, and
            // its flat ends add no curve, so even its precise outline is free of curves.
            EXPECT_EQ(hasCurves(out), mode == PreviewStrokePrecise && c.points.size() > 2) << c.name;
            // The outline is filled with the stroke's paint and strokes nothing itself.
            EXPECT_EQ(out.body.kind, ts::Brush::Solid);
            EXPECT_EQ(out.pen.kind, ts::Brush::Empty);
        }
        QJsonObject o;
        QJsonArray pts;
        for (const P& p : c.points)
            pts.append(QJsonArray{p.x, p.y});
        o["points"] = pts;
        o["width"] = c.width;
        json.append(o);
    }
    QByteArray out;
    // The cases go to the script as JSON, and it answers with one reference area per line in the
    // same order. The line count is checked before any line is indexed.
    ASSERT_EQ(shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/stroke_oracle.py")}, &out,
                                    QJsonDocument(json).toJson()),
              0)
        << out.toStdString();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(size_t(lines.size()), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const double ref = lines[int(i)].toDouble();
        // The tolerance is relative. The straight line covers 300 * 40 = 12000, so the precise
        // outline may be off by 24 and the quick one by 120.
        EXPECT_NEAR(precise[i], ref, ref * 0.002) << cases[i].name;
        EXPECT_NEAR(fast[i], ref, ref * 0.01) << cases[i].name;
    }
}

TEST_F(ShapeStroke, ClosedContoursGiveBothSidesOrTheSecondWhenMerged)
{
    const ts::Shape ring = stroked({circle(0, 0, 100)}, 20);
    // Area of the ring: 2 * pi * 100 * 20 is the same as pi * (110 * 110 - 90 * 90), about 12566.
    const double exact = 2 * M_PI * 100 * 20;
    struct Row {
        bool merge;
        PreviewStroke mode;
        size_t contours;
        double tolerance;
    };
    for (const Row& r : {Row{false, PreviewStrokePrecise, 2, 0.002}, Row{false, PreviewStrokeFast, 2, 0.01},
                         Row{true, PreviewStrokePrecise, 1, 0.002}}) {
        ts::Shape out;
        ASSERT_TRUE(ovShape::makeStroke(ring, out, r.mode, nullptr, nullptr, r.merge));
        ASSERT_EQ(out.contours.size(), r.contours);
        if (r.contours == 2) {
            EXPECT_NEAR(std::fabs(out.area()), exact, exact * r.tolerance);
            // Width along the normal: the sides lie at 90 and 110 from the centre, the left
            // (inner) one first.
            EXPECT_NEAR(boxOf(out.contours.front()).right, 90, 0.05);
            EXPECT_NEAR(boxOf(out.contours.back()).right, 110, 0.05);
            // The two sides must run in opposite directions, so that the inner one cuts a hole and
            // the signed areas add up to the ring instead of two full discs.
            EXPECT_LT(out.contours.front().area() * out.contours.back().area(), 0);
        } else {
            // The second side alone: the outer circle, filled as the source runs.
            EXPECT_NEAR(boxOf(out.contours.front()).right, 110, 0.05);
            EXPECT_NEAR(std::fabs(out.area()), M_PI * 110 * 110, M_PI * 110 * 110 * 0.002);
        }
        // The source runs counter-clockwise: so does the filled result.
        EXPECT_GT(out.area(), 0);
    }
}

TEST_F(ShapeStroke, ContrastScalesTheStrokeVertically)
{
    // With contrast 2 a horizontal line is stroked twice as thick as a vertical one.
    struct Row {
        std::vector<P> line;
        double contrast, width, height;
    };
    // Contrast multiplies the extent in y alone: the horizontal line of width 20 becomes 40 high
    // at 2 and 10 high at 0.5, while the vertical line stays 20 wide. A contrast of 0 acts like 1
    // instead of flattening the stroke. The 200 along the line never changes, as the ends are
    // flat.
    for (const Row& r : {Row{{{0, 0}, {200, 0}}, 2, 200, 40}, Row{{{0, 0}, {0, 200}}, 2, 20, 200},
                         Row{{{0, 0}, {200, 0}}, 1, 200, 20}, Row{{{0, 0}, {200, 0}}, 0, 200, 20},
                         Row{{{0, 0}, {200, 0}}, 0.5, 200, 10}}) {
        ts::Shape out;
        ASSERT_TRUE(ovShape::makeStroke(stroked({polyline(r.line, true)}, 20, 2, r.contrast), out,
                                        PreviewStrokePrecise, nullptr, nullptr, false));
        const ts::Rect b = boxOf(out);
        EXPECT_NEAR(b.right - b.left, r.width, 1e-6) << r.contrast;
        EXPECT_NEAR(b.top - b.bottom, r.height, 1e-6) << r.contrast;
    }
}

TEST_F(ShapeStroke, NodeWidthsAndProportions)
{
    const std::vector<P> line = {{0, 0}, {100, 0}, {200, 0}};
    struct Row {
        const char* name;
        float middleThickness, middleProportion;
        // Bounds around the area for a width changing evenly between nodes. Unset gives 200 * 20 =
        // 4000. Zero tapers to a point in the middle, about 2000. Wide grows from 20 to 60 and
        // back, about 8000. The last two bounds are loose because the sides need not be straight.
        double minArea, maxArea;
        double top, bottom; // at the ends, where the brush width holds
    };
    // The brush is 20 wide; a node with thickness 0 keeps it, one without takes the brush's.
    for (const Row& r : {Row{"unset", -1, 0, 3999, 4001, 10, -10}, Row{"zero", 0, 0, 1500, 2600, 10, -10},
                         Row{"wide", 60, 0, 6500, 8500, 30, -30}}) {
        ts::Contour c = polyline(line, true);
        // The middle node. It has to be changed before stroked() is called, which copies the
        // contour into the shape.
        auto mid = std::next(c.nodes.begin());
        mid->thickness = r.middleThickness;
        mid->proportion = r.middleProportion;
        ts::Shape out;
        ASSERT_TRUE(ovShape::makeStroke(stroked({c}, 20), out, PreviewStrokePrecise, nullptr, nullptr, false));
        const double a = std::fabs(out.area());
        EXPECT_GT(a, r.minArea) << r.name;
        EXPECT_LT(a, r.maxArea) << r.name;
        // The box measures the widest place: 10 either way at the ends for the first two rows, but
        // 30 at the middle node for the wide one.
        EXPECT_NEAR(boxOf(out).top, r.top, 0.5) << r.name;
        EXPECT_NEAR(boxOf(out).bottom, r.bottom, 0.5) << r.name;
    }
    // The brush proportion puts the stroke to one side; a node's own offset is left alone.
    ts::Shape side = stroked({polyline({{0, 0}, {200, 0}}, true)}, 20);
    // The full width of 20 then lies on one side of the line, so one edge of the box runs along y
    // 0. The check accepts either side.
    side.pen.proportion = 1.0;
    ts::Shape out;
    ASSERT_TRUE(ovShape::makeStroke(side, out, PreviewStrokePrecise, nullptr, nullptr, false));
    const ts::Rect b = boxOf(out);
    EXPECT_NEAR(b.top - b.bottom, 20, 1e-6);
    EXPECT_TRUE(std::fabs(b.top) < 1e-6 || std::fabs(b.bottom) < 1e-6);
}

TEST_F(ShapeStroke, AnAreaFreeSourceHasItsOutlinesReversedOnTheirStartNodes)
{
    // Straight lines enclose nothing: the outlines are reversed, whatever direction they took.
    for (const std::vector<P>& line : {std::vector<P>{{0, 0}, {200, 0}}, std::vector<P>{{0, 0}, {0, 200}},
                                       std::vector<P>{{0, 0}, {100, 50}, {200, 0}}}) {
        ts::Contour c = polyline(line, true);
        // The stroker is called directly on this copy, so each node gets the thickness and
        // proportion that makeStroke would otherwise take from the pen. The original contour stays
        // without them and goes through makeStroke.
        ts::Contour k = c;
        for (ts::Node& n : k.nodes) {
            n.thickness = 20;
            n.proportion = 0;
        }
        const ts::CapParams butt;
        const ts::Contours raw = ts::NormalStroke::createNormalStroke(k, ts::NormalStroke::Miter, 3.0,
                                                                      ts::NormalStroke::Smooth, 1.0, 0, false,
                                                                      &butt, &butt);
        ASSERT_EQ(raw.size(), 1u);
        // The outline as it stands before the reversal: smooth nodes marked.
        ts::Shape before;
        before.contours = raw;
        before.autoSmooth();
        const ts::Contour& b = before.contours.front();
        ts::Shape out;
        ASSERT_TRUE(ovShape::makeStroke(stroked({c}, 20), out, PreviewStrokePrecise, nullptr, nullptr, false));
        ASSERT_EQ(out.contours.size(), 1u);
        // A line of length 200 and width 20 covers about 4000. Without a clearly nonzero area, the
        // comparison with the negated area below would pass whether or not the outline was
        // reversed.
        ASSERT_GT(std::fabs(b.area()), 1000);
        EXPECT_NEAR(out.contours.front().area(), -b.area(), 1e-6);
        // Reversal changes the direction but not the place where the outline starts.
        EXPECT_NEAR(out.contours.front().nodes.front().point.x, b.nodes.front().point.x, 1e-9);
        EXPECT_NEAR(out.contours.front().nodes.front().point.y, b.nodes.front().point.y, 1e-9);
    }
}

TEST_F(ShapeStroke, OutlinesOfClosedContoursComeFirstWhenOverlapsAreRemoved)
{
    const ts::Contour open = polyline({{0, 300}, {200, 300}}, true);
    const ts::Contour closed = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false);
    struct Row {
        bool removeOverlap, merge;
        // The line at y 300 reaches 310; the square's sides reach 90 inside and 110 outside.
        // Without either flag the source order holds, line first. Removing overlaps or merging
        // puts the closed contour's outlines first, and merging also drops the inner side at 90.
        std::vector<double> tops; // of the result contours in order
    };
    for (const Row& r : {Row{false, false, {310, 90, 110}}, Row{true, false, {90, 110, 310}},
                         Row{false, true, {110, 310}}, Row{true, true, {110, 310}}}) {
        ts::Shape s = stroked({open, closed}, 20);
        s.pen.remove_overlap = r.removeOverlap;
        ts::Shape out;
        ASSERT_TRUE(ovShape::makeStroke(s, out, PreviewStrokePrecise, nullptr, nullptr, r.merge));
        ASSERT_EQ(out.contours.size(), r.tops.size());
        size_t i = 0;
        for (const ts::Contour& c : out.contours)
            EXPECT_NEAR(boxOf(c).top, r.tops[i++], 1e-6) << r.removeOverlap << r.merge;
    }
}

TEST_F(ShapeStroke, NoPaintNoOutline)
{
    ts::Shape none = stroked({polyline({{0, 0}, {100, 0}}, true)}, 20);
    none.pen.kind = ts::Brush::Empty;
    ts::Shape clear = none;
    clear.pen.kind = ts::Brush::Solid;
    clear.pen.solid.a = 0;
    // One source has no paint and the other a solid paint with zero alpha; both count as nothing
    // to stroke.
    for (const ts::Shape& s : {none, clear}) {
        ts::Shape out;
        // Content put in beforehand shows that a refused call leaves the result's contours as they
        // were.
        out.addContour(polyline({{5, 5}, {6, 6}}, true));
        EXPECT_FALSE(ovShape::makeStroke(s, out, PreviewStrokePrecise, nullptr, nullptr, false));
        EXPECT_EQ(out.contours.size(), 1u);
        EXPECT_EQ(out.body.kind, ts::Brush::Solid);
    }
    // Given caps replace the brush's own: round ends reach half the width beyond the line.
    const ts::CapParams round(ts::CapParams::Round);
    ts::Shape out;
    ASSERT_TRUE(ovShape::makeStroke(stroked({polyline({{0, 0}, {100, 0}}, true)}, 20), out, PreviewStrokePrecise,
                                    &round, &round, false));
    EXPECT_NEAR(boxOf(out).left, -10, 0.05);
    EXPECT_NEAR(boxOf(out).right, 110, 0.05);
}

// An open wedge with its top at (100, 50). Without style the pen still has its width, which
// separates the effect of the style from that of the width.
ovShape lineShape(double width, bool withStyle)
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    QVector<ovNode> nodes{ovNode(0, 0, ovNode::On), ovNode(100, 50, ovNode::On), ovNode(200, 0, ovNode::On)};
    s.addContour(ovContour(nodes, false), false);
    QPen pen(Qt::black);
    pen.setWidthF(width);
    pen.setStyle(withStyle ? Qt::SolidLine : Qt::NoPen);
    pen.setJoinStyle(Qt::RoundJoin);
    s.setPen(pen);
    return s;
}

int curveElements(const QPainterPath& p)
{
    int n = 0;
    // A cubic in a QPainterPath takes three elements, of which only the first has this type, so
    // each curve is counted once.
    for (int i = 0; i < p.elementCount(); ++i)
        n += p.elementAt(i).type == QPainterPath::CurveToElement;
    return n;
}

TEST_F(ShapeStroke, ShapesCacheTheirOutlineAndAnswerTheStrokeQueries)
{
    ovShape s = lineShape(20, true);
    ASSERT_EQ(s.contoursCount(), 1);
    EXPECT_TRUE(s.hasStroke());
    EXPECT_FALSE(s.hasCustomStroke());

    // The quick outline has to be asked for first. Once the precise one is cached it also answers
    // quick requests, and the check for no curves would fail.
    const QPainterPath fast = s.strokePath(PreviewStrokeFast);
    ASSERT_FALSE(fast.isEmpty());
    EXPECT_EQ(curveElements(fast), 0);
    EXPECT_TRUE(fast.contains(QPointF(100, 50)));
    // A point between the line's ends but 50 below its middle node: it would be inside only if the
    // wedge were filled instead of stroked.
    EXPECT_FALSE(fast.contains(QPointF(100, 0)));
    // A precise request replaces the quick outline; the precise one then answers both.
    const QPainterPath precise = s.strokePath(PreviewStrokePrecise);
    EXPECT_GT(curveElements(precise), 0);
    EXPECT_EQ(s.strokePath(PreviewStrokeFast), precise);

    // An edit of the content gives a new outline.
    s.translate(0, 500);
    EXPECT_TRUE(s.strokePath(PreviewStrokePrecise).contains(QPointF(100, 550)));
    EXPECT_FALSE(s.strokePath(PreviewStrokePrecise).contains(QPointF(100, 50)));
    QPen thin = s.pen();
    thin.setWidthF(2);
    s.setPen(thin);
    // Five units below the middle node. The stroke of width 20 reaches about 11 down there, the
    // one of width 2 only about 1, so an outline left over from the old pen would still contain
    // the point.
    EXPECT_FALSE(s.strokePath(PreviewStrokePrecise).contains(QPointF(100, 545)));

    // Without pen style: no stroke and no outline, though a node carries its own thickness.
    ovShape styleless = lineShape(20, false);
    (*styleless.contours())[0].nodes()[1].setProperty("thickness", 30.0);
    EXPECT_FALSE(styleless.hasStroke());
    // hasCustomStroke() goes by the nodes alone, while hasStroke() and strokePath() also need a
    // pen style.
    EXPECT_TRUE(styleless.hasCustomStroke());
    EXPECT_TRUE(styleless.strokePath(PreviewStrokePrecise).isEmpty());
    // A zero-width pen strokes where a node has its own width.
    ovShape hairline = lineShape(0, true);
    EXPECT_FALSE(hairline.hasStroke());
    (*hairline.contours())[0].nodes()[1].setProperty("thickness", 30.0);
    EXPECT_TRUE(hairline.hasStroke());

    // A default-constructed shape must answer each of these queries, and accept the removal of a
    // contour, without any content behind it.
    ovShape empty;
    EXPECT_FALSE(empty.hasStroke());
    EXPECT_FALSE(empty.hasCustomStroke());
    EXPECT_TRUE(empty.strokePath(PreviewStrokePrecise).isEmpty());
    empty.removeBackContour();
}

TEST_F(ShapeStroke, RemoveBackContourDropsTheLastContour)
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    const ovContour first(QRectF(0, 0, 10, 10));
    s.addContour(first, false);
    s.addContour(ovContour(QRectF(50, 0, 10, 10)), false);
    s.removeBackContour();
    ASSERT_EQ(s.contoursCount(), 1);
    EXPECT_TRUE((*s.contours())[0] == first);
    s.removeBackContour();
    EXPECT_EQ(s.contoursCount(), 0);
    // On a shape that has no contours left the call does nothing.
    s.removeBackContour();
    EXPECT_EQ(s.contoursCount(), 0);
}

} // namespace
