// Contours clipped and cut by shapes: clipped areas against booleanOperations' intersection,
// every piece on its source outline by fontTools' bezierTools, the engine's flattening and
// labelling, tolerances, open curved contours and cut pieces inside and outside.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovclipper.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = QPointF;

// Nodes from a compact list: 'l' on-curve, 'q' quadratic handle, 'c' cubic handle.
ovContour contour(const char* kinds, const std::vector<P>& pts, bool closed)
{
    QVector<ovNode> nodes;
    for (size_t i = 0; i < pts.size(); ++i) {
        const char k = kinds[i];
        nodes.append(ovNode(pts[i], k == 'l' ? ovNode::On : k == 'q' ? ovNode::Off : ovNode::Curve, 0));
    }
    return ovContour(nodes, closed);
}

ovContour square(double x, double y, double w) { return contour("llll", {{x, y}, {x + w, y}, {x + w, y + w}, {x, y + w}}, true); }



// A circle of four cubics, counter-clockwise. The engine puts segments on the 1/20 grid before
// flattening, so the handles lie on it already and the pieces can be measured against the source.
ovContour circle(double cx, double cy, double r)
{
    const double k = std::round(0.5523 * r * 20) / 20;
    return contour("lcclcclcclcc",
                   {{cx + r, cy}, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}, {cx - k, cy + r}, {cx - r, cy + k},
                    {cx - r, cy}, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}, {cx + k, cy - r}, {cx + r, cy - k}},
                   true);
}

// A rounded diamond of quadratics, counter-clockwise.
ovContour quadDiamond(double cx, double cy, double r)
{
    return contour("lqlqlqlq", {{cx + r, cy}, {cx + r, cy + r}, {cx, cy + r}, {cx - r, cy + r}, {cx - r, cy},
                                {cx - r, cy - r}, {cx, cy - r}, {cx + r, cy - r}},
                   true);
}

ovShape shapeWith(const QList<ovContour>& contours)
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    for (const ovContour& c : contours)
        s.addContour(c.clone(), false);
    return s;
}

QJsonArray segmentsJson(const QList<ovContour>& contours)
{
    QJsonArray out;
    for (const ovContour& c : contours) {
        QJsonArray segs;
        for (const CurveEx& s : c.segments()) {
            QJsonArray pts;
            for (int i = 0; i < s.countPoints; ++i)
                pts.append(QJsonArray{s.points[i].x(), s.points[i].y()});
            segs.append(pts);
        }
        out.append(segs);
    }
    return out;
}

// The line integral of x dy along the pieces: over the pieces of both outlines inside each
// other, the area of the intersection.
double greenIntegral(const QList<ovContour>& pieces)
{
    double sum = 0;
    for (const ovContour& c : pieces)
        for (const CurveEx& s : c.segments()) {
            QPointF prev = s.calc(0);
            for (int i = 1; i <= 256; ++i) {
                const QPointF p = s.calc(i / 256.0);
                sum += 0.5 * (prev.x() + p.x()) * (p.y() - prev.y());
                prev = p;
            }
        }
    return sum;
}

void samples(const QList<ovContour>& pieces, QJsonArray& out)
{
    for (const ovContour& c : pieces)
        for (const CurveEx& s : c.segments())
            for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
                const QPointF p = s.calc(t);
                out.append(QJsonArray{p.x(), p.y()});
            }
}

// Strong rounding would put every rebuilt node on whole units: the geometry is measured without.
class ContourClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        m_strong = ovPreferences::editorStrongRound();
        ovPreferences::setEditorStrongRound(false);
    }
    void TearDown() override { ovPreferences::setEditorStrongRound(m_strong); }
    bool m_strong = true;
};

TEST_F(ContourClip, ClippedAreasAndPiecesAgreeWithBooleanOperations)
{
    struct Case {
        const char* name;
        QList<ovContour> shape;
        QList<ovContour> subject;
    };
    const std::vector<Case> cases = {
        {"squares crossing", {square(0, 0, 100)}, {square(50, 30, 100)}},
        {"circle over square", {square(0, 0, 100)}, {circle(100, 50, 40)}},
        {"square over circle", {circle(100, 50, 40)}, {square(0, 0, 100)}},
        {"circles", {circle(0, 0, 100)}, {circle(120, 40, 80)}},
        {"quadratics over a cubic", {circle(0, 0, 100)}, {quadDiamond(90, 20, 60)}},
        {"cubic over quadratics", {quadDiamond(90, 20, 60)}, {circle(0, 0, 100)}},
        {"square through a ring", {circle(0, 0, 200), circle(0, 0, 100).reversed()}, {square(-20, -250, 40)}},
        {"ring through a square", {square(-20, -250, 40)}, {circle(0, 0, 200), circle(0, 0, 100).reversed()}},
        {"touching corners", {square(0, 0, 100)}, {square(100, 100, 50)}},
        {"touching from outside along an edge", {square(0, 0, 100)}, {square(100, 20, 50)}},
        {"wholly inside", {square(0, 0, 100)}, {circle(50, 50, 20)}},
        {"disjoint", {square(0, 0, 100)}, {circle(300, 50, 20)}},
    };
    QJsonArray json;
    std::vector<double> areas;
    for (const Case& c : cases) {
        const ovShape shape = shapeWith(c.shape);
        const ovShape subject = shapeWith(c.subject);
        QList<ovContour> inShape, inSubject;
        shape.clipContours(c.subject, QTransform(), &inShape, 0, false);
        subject.clipContours(c.shape, QTransform(), &inSubject, 0, false);
        for (const ovContour& p : inShape + inSubject)
            EXPECT_FALSE(p.isClosed()) << c.name;
        areas.push_back(greenIntegral(inShape) + greenIntegral(inSubject));
        QJsonObject o;
        o["subject"] = segmentsJson(c.subject);
        o["shape"] = segmentsJson(c.shape);
        QJsonArray sp, hp;
        samples(inShape, sp);
        samples(inSubject, hp);
        o["subject_points"] = sp;
        o["shape_points"] = hp;
        json.append(o);
    }
    QByteArray out;
    ASSERT_EQ(shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/clip_oracle.py")}, &out,
                                    QJsonDocument(json).toJson()),
              0)
        << out.toStdString();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(size_t(lines.size()), cases.size()) << out.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QList<QByteArray> f = lines[int(i)].split(' ');
        ASSERT_EQ(f.size(), 2);
        const double area = f[0].toDouble(), dist = f[1].toDouble();
        EXPECT_NEAR(areas[i], area, std::max(0.05, area * 0.001)) << cases[i].name;
        EXPECT_LT(dist, 0.01) << cases[i].name;
    }
}

TEST_F(ContourClip, AStraightLineGivesOneTwoNodePieceClosedOnlyWhenAsked)
{
    const ovShape shape = shapeWith({square(0, 0, 100)});
    const ovContour line = contour("ll", {{-50, 40}, {150, 40}}, false);
    for (const bool closed : {false, true}) {
        QList<ovContour> out;
        ASSERT_TRUE(shape.clipContours({line}, QTransform(), &out, 0, closed));
        ASSERT_EQ(out.size(), 1);
        ASSERT_EQ(out[0].nodesCount(), 2);
        EXPECT_EQ(out[0].isClosed(), closed);
        EXPECT_NEAR(out[0].at(0).x(), 0, 1e-6);
        EXPECT_NEAR(out[0].at(1).x(), 100, 1e-6);
        EXPECT_NEAR(out[0].at(1).y(), 40, 1e-6);
    }
    // Tolerances grow and shrink the region.
    struct Row {
        double tolerance;
        double from, to;
    };
    for (const Row& r : {Row{-10, 10, 90}, Row{10, -10, 110}, Row{-60, 0, 0}}) {
        QList<ovContour> out;
        const bool any = shape.clipContours({line}, QTransform(), &out, r.tolerance, false);
        if (r.from == r.to) {
            EXPECT_FALSE(any) << r.tolerance;
            continue;
        }
        ASSERT_EQ(out.size(), 1) << r.tolerance;
        EXPECT_NEAR(std::min(out[0].at(0).x(), out[0].at(1).x()), r.from, 0.01) << r.tolerance;
        EXPECT_NEAR(std::max(out[0].at(0).x(), out[0].at(1).x()), r.to, 0.01) << r.tolerance;
    }
    // An empty handle and a shape without contours.
    QList<ovContour> out;
    EXPECT_FALSE(ovShape().clipContours({line}, QTransform(), &out, 0, false));
    EXPECT_FALSE(shapeWith({}).clipContours({line}, QTransform(), &out, 0, false));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(ContourClip, AnOpenCurvedContourStaysOpenWithoutAClosingEdge)
{
    // An S of two cubics that enters the square, leaves it and enters again.
    const ovContour s = contour("lcclccl", {{-50, 20}, {40, -20}, {60, 60}, {50, 50}, {40, 40}, {160, 90}, {90, 120}}, false);
    const ovShape shape = shapeWith({square(0, 0, 100)});
    QList<ovContour> out;
    ASSERT_TRUE(shape.clipContours({s}, QTransform(), &out, 0, false));
    for (const ovContour& c : out) {
        EXPECT_FALSE(c.isClosed());
        // A closing edge would bring the walk back to its start: the two ends stay apart and
        // both lie on the square's outline (within the flattening's reach) or at the contour's
        // own end.
        const QPointF a = c.first().point(), b = c.last().point();
        EXPECT_GT(std::hypot(a.x() - b.x(), a.y() - b.y()), 1);
        for (const ovNode& n : c.nodes()) {
            if (n.isOn())
                EXPECT_TRUE(n.x() > -0.1 && n.x() < 100.1 && n.y() > -0.1 && n.y() < 100.1) << n.x() << "," << n.y();
        }
        // Every on-curve node in the middle carries on the curve: no straight chord back.
        for (const CurveEx& seg : c.segments())
            EXPECT_NE(seg.countPoints, 2);
    }
    EXPECT_GE(out.size(), 1);
}

TEST_F(ContourClip, TheEngineFlattensAndLabelsAsDescribed)
{
    // A quadratic is 66 points; a cubic at least 6 and at most 2,561.
    const ovContour quad = contour("lql", {{0, 0}, {50, 100}, {100, 0}}, false);
    const ovContour cubic = contour("lccl", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false);
    const ovContour flatCubic = contour("lccl", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
    for (const auto& row : {std::make_pair(quad, 66), std::make_pair(cubic, -1), std::make_pair(flatCubic, -1)}) {
        ShapeImpl::ClippHelper engine;
        ShapeImpl::ClippHelper::FlatCache cache;
        ts::IntPath path;
        ASSERT_TRUE(engine.contourToPath(row.first, cache, path));
        if (row.second > 0) {
            EXPECT_EQ(int(path.size()), row.second);
        } else {
            EXPECT_GE(path.size(), 6u);
            EXPECT_LE(path.size(), 2561u);
        }
        // Every edge has a record and its parameters run along the segment.
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            ShapeImpl::ClippHelper::EdgeInfo info;
            ASSERT_TRUE(engine.get_edge_info(path[i], path[i + 1], info));
            EXPECT_LT(info.t0, info.t1);
        }
    }
    // The same cubic reversed in a second contour reuses the first flattening, point for point.
    ShapeImpl::ClippHelper engine;
    ShapeImpl::ClippHelper::FlatCache cache;
    ts::IntPath a, b;
    engine.contourToPath(cubic, cache, a);
    engine.contourToPath(cubic.reversed(), cache, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[b.size() - 1 - i]);
    EXPECT_FALSE(engine.hasEdge(b[0], b[1]));
    EXPECT_TRUE(engine.hasEdge(b[1], b[0]));

    // An intersection at an edge's end: a zero-length part and the whole edge.
    ShapeImpl::ClippHelper split;
    ShapeImpl::ClippHelper::FlatCache c2;
    ts::IntPath line;
    split.contourToPath(contour("ll", {{0, 0}, {10, 0}}, false), c2, line);
    split.division_label(line[0], line[1], line[1]);
    ShapeImpl::ClippHelper::EdgeInfo whole, none;
    ASSERT_TRUE(split.get_edge_info(line[0], line[1], whole));
    EXPECT_EQ(whole.t0, 0);
    EXPECT_EQ(whole.t1, 1);
    ASSERT_TRUE(split.get_edge_info(line[1], line[1], none));
    EXPECT_EQ(none.t0, 1);
    EXPECT_EQ(none.t1, 1);
}

TEST_F(ContourClip, CuttingSortsPiecesInsideAndOutside)
{
    // A U-shaped outline: a line across its arms enters twice.
    const ovContour u = contour("llllllll", {{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}}, true);
    const ovShape shape = shapeWith({u});
    const ovContour line = contour("ll", {{-20, 60}, {120, 60}}, false);
    QList<ovContour> inside, outside;
    ASSERT_TRUE(shape.cutContour(line, QTransform(), &inside, &outside));
    ASSERT_EQ(inside.size(), 3);
    ASSERT_EQ(outside.size(), 3);
    // The last inside entry is a copy of the cutter.
    EXPECT_TRUE(isEqualObjects(inside.last(), line));
    EXPECT_NE(inside.last(), line);
    EXPECT_NEAR(inside[0].first().x(), 0, 1e-6);
    EXPECT_NEAR(inside[0].last().x(), 30, 1e-6);
    EXPECT_NEAR(inside[1].first().x(), 70, 1e-6);
    EXPECT_NEAR(outside[1].first().x(), 30, 1e-6);
    EXPECT_NEAR(outside[1].last().x(), 70, 1e-6);

    // A cutter that does not cross becomes one piece, sorted by its middle, and the copy.
    inside.clear();
    outside.clear();
    const ovContour away = contour("ll", {{200, 0}, {300, 0}}, false);
    ASSERT_TRUE(shape.cutContour(away, QTransform::fromTranslate(0, 5), &inside, &outside));
    ASSERT_EQ(outside.size(), 1);
    EXPECT_EQ(outside[0].first().point(), QPointF(200, 5));
    ASSERT_EQ(inside.size(), 1);
    EXPECT_FALSE(ovShape().cutContour(line, QTransform(), &inside, &outside));
}

} // namespace
