// The audit's repairs: every fixable finding of a table of small outlines is repaired, after which
// the audit no longer reports it and the outline's box stays within a stated distance; the cases
// where a repair refuses, changes nothing or falls back; and the stem remapping.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/preferences/ovrestoreround.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"
#include "model/glyph/scrutelfixes.h"
#include "model/glyph/sxbasic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct P {
    double x, y;
};

// Kinds: 'l' on-curve, 'c' cubic handle, 'q' quadratic off-curve.
ovContour contour(const char* kinds, const std::vector<P>& pts, bool closed)
{
    QVector<ovNode> nodes;
    EXPECT_EQ(std::strlen(kinds), pts.size()) << kinds;
    for (size_t i = 0; i < pts.size(); ++i) {
        const char k = kinds[i];
        nodes.append(ovNode(pts[i].x, pts[i].y, k == 'l' ? ovNode::On : k == 'q' ? ovNode::Off : ovNode::Curve));
    }
    return ovContour(nodes, closed);
}

// A cubic from (0, 0) to the end closed by lines under it.
ovContour curveOver(P c1, P c2, P end = {100, 0})
{
    return contour("lcclll", {{0, 0}, c1, c2, end, {end.x, -200}, {0, -200}}, true);
}

struct Audited {
    ovShape shape;
    std::vector<std::unique_ptr<SxBasic>> list;
    ovContour contour() const { return (*shape.contours())[0]; }
    SxBasic* first(int id) const
    {
        for (const auto& s : list)
            if (s->id() == id)
                return s.get();
        return nullptr;
    }
};

void runAudit(Audited& a)
{
    a.list.clear();
    // As the layer audit does: the contour's segments follow its nodes first.
    if (ContourImpl* c = a.contour().d())
        c->update();
    QList<SxBasic*> raw;
    a.shape.checkSx({}, raw, a.contour(), QTransform(), nullptr);
    for (SxBasic* b : raw)
        a.list.emplace_back(b);
}

Audited audit(const ovContour& c)
{
    Audited a;
    a.shape = ovShape::createInstance();
    a.shape.clearContours();
    a.shape.addContour(c, false);
    runAudit(a);
    return a;
}

std::string ids(const Audited& a)
{
    std::string s;
    for (const auto& f : a.list)
        s += std::to_string(f->id()) + " ";
    return s;
}

double boxDistance(const QRectF& a, const QRectF& b)
{
    return std::max({std::fabs(a.left() - b.left()), std::fabs(a.right() - b.right()),
                     std::fabs(a.top() - b.top()), std::fabs(a.bottom() - b.bottom())});
}

class ScrutelFixes : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        savedRound = ovPreferences::_editorRoundCoordinates;
        ovPreferences::_editorRoundCoordinates = 0;
    }
    void TearDown() override { ovPreferences::_editorRoundCoordinates = savedRound; }
    ovRestoreRound noStrongRound{false};
    int savedRound = 0;
};

TEST_F(ScrutelFixes, EachRepairEndsItsFindingAndKeepsTheOutline)
{
    struct Row {
        const char* name;
        int id;
        ovContour outline;
        double boxMoves; // how far the exact box may move
        bool pointFinding = false;
    };
    const std::vector<Row> rows = {
        {"vertical", 0, contour("llll", {{0, 0}, {100, 0}, {102, 100}, {0, 100}}, true), 1.01},
        {"horizontal", 1, contour("llll", {{0, 0}, {100, 2}, {100, 100}, {0, 100}}, true), 1.01},
        {"extremum", 2, curveOver({0, 100}, {100, 100}), 0.01},
        {"cusp", 4, curveOver({100, 100}, {0, 100}), 0.01},
        {"loop", 5, curveOver({200, 100}, {-100, 100}), 0.01, true},
        {"two inflections", 6, curveOver({-100, -100}, {-100, -60}), 0.01, true},
        // The refit curve has no inflection, so it leaves the original's wiggle.
        {"weak inflection", 7, curveOver({-60, -80}, {-80, -100}), 10},
        {"flat", 8, curveOver({30, 0}, {70, 0}), 0.01},
        {"almost flat", 9, curveOver({30, 1}, {70, 1}), 1},
        {"zero handle", 11, curveOver({0, 0.5}, {100, 100}), 3},
        {"mergeable", 12,
         contour("lcclcclll", {{0, 0}, {15, 5}, {32.5, 13.75}, {51.25, 26.875}, {70, 40}, {85, 70}, {100, 100},
                              {100, -50}, {0, -50}},
                 true),
         0.5},
        {"inflection", 13, curveOver({50, 100}, {50, -100}), 0.01},
        {"unbalanced", 14, curveOver({0, 3}, {0, 100}, {100, 100}), 10},
        {"nearly closed", 16, contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0.005, 0}}, false), 0.01},
        {"short segment", 17, contour("lllll", {{0, 0}, {100, 0}, {102, 0}, {102, 100}, {0, 100}}, true), 2.01},
        {"empty line", 18, contour("lllll", {{0, 0}, {100, 0}, {100.5, 0}, {100.5, 100}, {0, 100}}, true), 0.51},
        {"empty curve", 19,
         contour("lccllll", {{0, 0}, {0.1, 0.2}, {0.2, 0.2}, {0.3, 0}, {100, 0}, {100, 100}, {0, 100}}, true), 0.2},
        {"closepath", 21, contour("lllll", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true), 0.01},
        {"collinear", 22, contour("lllll", {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}, true), 0.01},
        {"open", 24, contour("lll", {{0, 0}, {100, 0}, {50, 50}}, false), 0.01},
    };
    for (const Row& r : rows) {
        Audited a = audit(r.outline);
        SxBasic* f = a.first(r.id);
        ASSERT_NE(f, nullptr) << r.name << ": " << ids(a);
        ASSERT_TRUE(f->canBeFixed()) << r.name;
        const QRectF before = a.contour().boundingBox(QTransform());
        const int count = a.contour().nodesCount();
        const QPointF point = f->location();
        EXPECT_TRUE(f->fix(ovGlyph(), ovLayer())) << r.name;
        runAudit(a);
        if (r.pointFinding) {
            // A loop or a second inflection may still be found on one of the two halves: the
            // repair's promise is the node at the finding's point.
            EXPECT_EQ(a.contour().nodesCount(), count + 3) << r.name; // an on-curve node and two handles
            ovNode at;
            double d = 1e-6;
            EXPECT_TRUE(a.contour().findNearestNode(point, at, ovNode::On, d)) << r.name;
        } else {
            EXPECT_EQ(a.first(r.id), nullptr) << r.name << " after the repair: " << ids(a);
        }
        const QRectF after = a.contour().boundingBox(QTransform());
        EXPECT_LE(boxDistance(before, after), r.boxMoves) << r.name;
    }
}

TEST_F(ScrutelFixes, ADirectionFindingAtOneHalfOfACurveChangesNothingYetSucceeds)
{
    ovContour c = curveOver({1, 100}, {100, 100});
    const QVector<ovNode> nodes = c.nodes();
    std::vector<QPointF> before;
    for (const ovNode& n : nodes)
        before.push_back(n.point());
    SxVertical f;
    f.contourRef = c;
    f.index = 0;
    f.timeValue = 0.5;
    EXPECT_TRUE(f.fix(ovGlyph(), ovLayer()));
    for (int i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(c.at(i).point(), before[size_t(i)]) << i;
    // Before one half the first handle is aligned with the start, after it the second with the end.
    f.timeValue = 0.2;
    EXPECT_TRUE(f.fix(ovGlyph(), ovLayer()));
    EXPECT_EQ(c.at(1).point(), QPointF(0, 100));
    SxHorizontal h;
    h.contourRef = c;
    h.index = 0;
    h.timeValue = 0.8;
    c.at(2).setXY(QPointF(100, 98), false);
    EXPECT_TRUE(h.fix(ovGlyph(), ovLayer()));
    EXPECT_EQ(c.at(2).point(), QPointF(100, 0));
    // No segment there: nothing to align.
    h.index = 17;
    EXPECT_FALSE(h.fix(ovGlyph(), ovLayer()));
}

TEST_F(ScrutelFixes, WeakExtremaNeedTwoCubicsAroundTheNode)
{
    // A closed contour of two cubics whose top node sits a little left of the true top.
    ovContour closedTwo = contour("lcclcc", {{0, 0}, {-60, 0}, {-40, 98}, {-5, 100}, {100, 104}, {60, 0}}, true);
    Audited a = audit(closedTwo);
    SxBasic* f = a.first(3);
    ASSERT_NE(f, nullptr) << ids(a);
    auto* w = static_cast<SxWeakExtremum*>(f);
    CurveEx ca, cb;
    EXPECT_TRUE(w->getCurves(ca, cb));
    EXPECT_TRUE(w->canBeFixed());
    const QRectF before = a.contour().boundingBox(QTransform());
    EXPECT_TRUE(w->fix(ovGlyph(), ovLayer()));
    runAudit(a);
    EXPECT_EQ(a.first(3), nullptr) << ids(a);
    EXPECT_LE(boxDistance(before, a.contour().boundingBox(QTransform())), 1.0);
    // The node moved onto the top: its handles lie level with it.
    const ovNode top = a.contour().at(3);
    EXPECT_NEAR(a.contour().at(2).y(), top.y(), 1e-9);
    EXPECT_NEAR(a.contour().at(4).y(), top.y(), 1e-9);

    // On the first segment of an open contour, before one half there is no curve before it.
    SxWeakExtremum open;
    open.contourRef = contour("lcclccl", {{0, 0}, {0, 50}, {40, 100}, {100, 100}, {150, 100}, {200, 50}, {200, 0}},
                              false);
    open.t = 0.1;
    EXPECT_FALSE(open.canBeFixed());
    EXPECT_FALSE(open.fix(ovGlyph(), ovLayer()));
    open.t = 0.9; // the curve after it is cubic
    EXPECT_TRUE(open.canBeFixed());
    // A line next to the node refuses.
    SxWeakExtremum line;
    line.contourRef = curveOver({-5, 300}, {100, 300});
    line.t = 0.02;
    EXPECT_FALSE(line.canBeFixed());
}

TEST_F(ScrutelFixes, AWeakInflectionOnALineOrQuadraticGetsANode)
{
    for (const char* kinds : {"llll", "lqlll"}) {
        SxWeakInflection f;
        f.contourRef = std::strlen(kinds) == 4 ? contour(kinds, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)
                                               : contour(kinds, {{0, 0}, {50, 50}, {100, 0}, {100, -100}, {0, -100}}, true);
        f.shape = ovShape::createInstance();
        const int count = f.contourRef.nodesCount();
        EXPECT_TRUE(f.fix(ovGlyph(), ovLayer())) << kinds;
        EXPECT_GT(f.contourRef.nodesCount(), count) << kinds;
    }
}

TEST_F(ScrutelFixes, RemovingNodeZeroOfAClosedContourRewritesTheLastTwo)
{
    // Two cubics meeting at node 0 that make one cubic from (100, 0) round to itself.
    ovContour c = contour("lcclcc", {{0, 100}, {40, 100}, {100, 60}, {100, 0}, {100, 100}, {-40, 100}}, true);
    SxMergeCurves f;
    f.contourRef = c;
    f.index = 0;
    f.handle1 = QPointF(10, 10);
    f.handle2 = QPointF(20, 20);
    EXPECT_TRUE(f.fix(ovGlyph(), ovLayer()));
    ASSERT_EQ(c.nodesCount(), 3);
    EXPECT_EQ(c.at(0).point(), QPointF(100, 0));
    EXPECT_EQ(c.at(1).point(), QPointF(10, 10));
    EXPECT_EQ(c.at(2).point(), QPointF(20, 20));
    // Fewer than three nodes: nothing to merge.
    SxMergeCurves small;
    small.contourRef = contour("ll", {{0, 0}, {10, 0}}, false);
    small.index = 0;
    EXPECT_FALSE(small.fix(ovGlyph(), ovLayer()));
}

TEST_F(ScrutelFixes, AZeroHandleOnItsNeighbourStaysWhereItIs)
{
    ovContour c = curveOver({0, 0}, {0, 0}, {0, 0});
    SxZeroCurve f;
    f.contourRef = c;
    f.index = 1;
    EXPECT_TRUE(f.fix(ovGlyph(), ovLayer()));
    EXPECT_EQ(c.at(1).point(), QPointF(0, 0));
    // A handle between two handles has no on-curve side to measure from.
    SxZeroCurve between;
    between.contourRef = contour("lccccl", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}}, false);
    between.index = 2;
    EXPECT_FALSE(between.fix(ovGlyph(), ovLayer()));
}

TEST_F(ScrutelFixes, ShortSegmentsTakeTheirHandlesAlong)
{
    struct Row {
        const char* name;
        const char* kinds;
        std::vector<P> points;
        int node, side;
        int left;
    };
    const std::vector<Row> rows = {
        // The node starts a short curve: it goes with the curve's two handles.
        {"starts a curve", "llccll", {{0, 0}, {100, 0}, {101, 0}, {102, 1}, {102, 100}, {0, 100}}, 1, 2, 3},
        // The node ends a short curve: it goes with the two handles before it.
        {"ends a curve", "lccllll", {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {100, 2}, {100, 100}, {0, 100}}, 3, 1, 4},
        // Lines: the node alone.
        {"line", "lllll", {{0, 0}, {100, 0}, {102, 0}, {102, 100}, {0, 100}}, 2, 1, 4},
    };
    for (const Row& r : rows) {
        SxShortSegment f;
        f.contourRef = contour(r.kinds, r.points, true);
        f.node = r.node;
        f.side = r.side;
        EXPECT_TRUE(f.fix(ovGlyph(), ovLayer())) << r.name;
        EXPECT_EQ(f.contourRef.nodesCount(), r.left) << r.name;
    }
    SxShortSegment none;
    none.contourRef = contour("lll", {{0, 0}, {1, 0}, {1, 1}}, false);
    none.node = 9;
    EXPECT_FALSE(none.fix(ovGlyph(), ovLayer()));
}

TEST_F(ScrutelFixes, OrphanNodesAndEmptyContoursNeedTheirGlyph)
{
    SxEmptyMove f;
    f.contourRef = contour("l", {{5, 5}}, false);
    EXPECT_FALSE(f.fix(ovGlyph(), ovLayer()));
    // The contour is emptied on the way, whoever holds it.
    EXPECT_EQ(f.contourRef.nodesCount(), 0);
}

TEST_F(ScrutelFixes, MorphPointMapsThroughSortedPairs)
{
    const std::vector<MorphPair> pairs = {{100, 90}, {180, 190}, {180, 200}, {300, 300}};
    struct Row {
        double v, expected;
    };
    const std::vector<Row> rows = {
        {50, 40},    // before the first: the first pair's offset
        {100, 90},   // on the first
        {140, 140},  // halfway between 100→90 and 180→190
        {180, 190},  // the lower of two equal sources
        {240, 250},  // halfway between 180→200 and 300→300
        {300, 300},  // on the last
        {400, 400},  // beyond the last: the last pair's offset
    };
    for (const Row& r : rows) {
        QPointF p(r.v, 7);
        morphPoint(p, pairs, true);
        EXPECT_DOUBLE_EQ(p.x(), r.expected) << r.v;
        EXPECT_EQ(p.y(), 7);
        QPointF q(7, r.v);
        morphPoint(q, pairs, false);
        EXPECT_DOUBLE_EQ(q.y(), r.expected) << r.v;
        EXPECT_EQ(q.x(), 7);
    }
    QPointF same(3, 4);
    morphPoint(same, {}, true);
    EXPECT_EQ(same, QPointF(3, 4));
}

TEST_F(ScrutelFixes, StemsAreFixableOnlyOnOneHandMadeShape)
{
    SxStems s;
    s.pairs = {{100, 90}, {180, 190}};
    EXPECT_FALSE(s.canBeFixed()); // no layer
    EXPECT_FALSE(s.fix(ovGlyph(), ovLayer()));
    SxKink k;
    EXPECT_FALSE(k.canBeFixed());
    EXPECT_FALSE(k.fix(ovGlyph(), ovLayer()));
}

} // namespace
