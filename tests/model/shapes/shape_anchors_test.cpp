// Nodes anchored to guidelines: binding, the permissions left to a transform frame, the
// interpolator that carries the other nodes along, pins, and copies that keep their bindings.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include <gtest/gtest.h>

namespace {

// An open polyline along x at y = 0 with the given node positions.
ovShape polyline(std::initializer_list<double> xs)
{
    // Left open, so no segment leads from the last node back to the first, and the end nodes have
    // one neighbour each.
    ts::Contour c;
    for (double x : xs)
        c.addNode(ts::Node::On, ts::Point(x, 0));
    c.open = true;
    return ovShape(ts::Shape(c));
}

// Nodes run counter-clockwise with y up, starting at the lower left. Tests pick them by index:
// box(0, 0, 100) has node 0 at (0, 0), node 1 at (100, 0), node 2 at (100, 100) and node 3 at (0,
// 100).
ts::Contour box(double x, double y, double w)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + w));
    c.addNode(ts::Node::On, ts::Point(x, y + w));
    return c;
}

// The returned ovContour is a handle on the shape's own contour, not a snapshot: tests take it
// once and then read node positions that later calls on the shape have changed.
ovContour firstContour(const ovShape& s) { return s.shapeData().contours()->front(); }

// The line starts at (x, 0) and ends 10 units above it; tests then see the start as centerPoint()
// and the end as vectorPoint(). The default style is the one that does not count as global
// anchoring.
ovGuideLine vertical(double x, SnapObjectsStyle style = gsShapeGuideline)
{
    return ovGuideLine(QPointF(x, 0), QPointF(x, 10), slVertical, style);
}

ovGuideLine horizontal(double y, SnapObjectsStyle style = gsShapeGuideline)
{
    return ovGuideLine(QPointF(0, y), QPointF(10, y), slHorizontal, style);
}

// Serialises an object so that two moments of its life can be compared byte by byte, which catches
// changes that a test would not think to look for.
QByteArray blockBytes(const ovObject& o)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(2, o);
    return out;
}

class ShapeAnchors : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(ShapeAnchors, AnchoringPutsTheNodeOnTheGuidelineAndLengthensIt)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    // The placement shifts the shape up by 500 while its nodes keep their content coordinates.
    // Guideline positions are compared with the nodes in content coordinates, and only the length
    // of the line takes the placement into account.
    s.setTransform(QTransform::fromTranslate(0, 500));
    const ovContour c = firstContour(s);
    ovGuideLine v = vertical(90);
    ovGuideLine h = horizontal(120);
    s.shapeData().appendGuideline(v);
    s.shapeData().appendGuideline(h);
    // Prepared here so that there is something to reset: the checks after appendAnchor expect an
    // identity transform and no interpolator.
    s.prepareTransformationData();

    // Node 1 starts at (100, 0). A vertical guideline at 90 decides x alone, so the node goes to
    // (90, 0) and its y is untouched.
    s.appendAnchor(c.at(1), v);
    EXPECT_EQ(c.at(1).point(), QPointF(90, 0));
    // Placed, the node sits at y = 500: the line from (90, 0) to (90, 10) grows to reach it.
    EXPECT_EQ(v.vectorPoint(), QPointF(90, 500));
    EXPECT_TRUE(s.preparedTransform().isIdentity());
    EXPECT_FALSE(s.hasLinearInterpolator()) << "anchoring resets the transformation data";

    // The second guideline joins the same anchor: the node goes to the crossing.
    s.appendAnchor(c.at(1), h);
    // One node has one anchor, however many guidelines it is bound to. appendAnchor merges the
    // horizontal guideline into the anchor that already holds the vertical one.
    EXPECT_EQ(s.anchors().size(), 1);
    EXPECT_EQ(c.at(1).point(), QPointF(90, 120));
    ovAnchor a;
    // Looking up by either guideline leads to the shared anchor, so the one found through h is
    // bound vertically as well.
    ASSERT_TRUE(s.getAnchorForObject(h, a));
    EXPECT_TRUE(a.isBoundVertically());
    EXPECT_TRUE(a.isBoundHorizontally());
    EXPECT_FALSE(a.isGlobal()) << "content guidelines do not anchor globally";
    EXPECT_EQ(ovNodeToGuidelineCoordsAnchor(a).node(), c.at(1));

    // Moving a guideline and re-applying moves the node with it.
    v.setCenterPoint(QPointF(70, 0), true, true);
    // The node takes x from the moved guideline and y from the one that stayed, so (90, 120)
    // becomes (70, 120).
    s.updateAnchors();
    EXPECT_EQ(c.at(1).point(), QPointF(70, 120));

    QList<ovAnchor> forH;
    EXPECT_TRUE(s.getAnchorsForObject(forH, h));
    // Removal by one guideline drops the whole anchor, including its binding to v, and leaves the
    // shape with no anchors at all.
    s.removeAnchorsForObject(h);
    EXPECT_FALSE(s.hasAnchors());
}

TEST_F(ShapeAnchors, AnAnchorWithoutALiveGuidelineIsNotAdded)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    // A default ovObject is not live, so the call has nothing to bind to and must leave the anchor
    // list empty.
    s.appendAnchor(firstContour(s).at(0), ovObject());
    EXPECT_FALSE(s.hasAnchors());
}

TEST_F(ShapeAnchors, SameCodeReplacesAndTheLastRemovalDropsTheInterpolator)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    const ovShapeData data = s.shapeData();
    const ovNode n = firstContour(s).at(2);
    EXPECT_FALSE(s.linearInterpolator().isLive()) << "no anchors, no interpolator";

    // Both anchors are built on the same node but hold different guidelines. Unlike appendAnchor,
    // addAnchor does not merge them: the second takes the place of the first, and the vertical
    // binding goes with it.
    ovNodeToGuidelineCoordsAnchor first(n), second(n);
    first.setVertGuideline(vertical(100));
    second.setHorzGuideline(horizontal(100));
    data.addAnchor(first);
    data.addAnchor(second);
    ASSERT_EQ(data.anchors().size(), 1);
    EXPECT_EQ(data.anchors().front(), second);
    EXPECT_TRUE(s.linearInterpolator().isLive());

    // Removing the only anchor also discards the interpolator that was live a moment ago, and
    // clears the owner of the removed anchor, which the test still holds.
    data.removeAnchor(second);
    EXPECT_FALSE(s.hasAnchors());
    EXPECT_FALSE(s.hasLinearInterpolator());
    EXPECT_FALSE(second.owner().impl());
}

TEST_F(ShapeAnchors, PermissionsOfGlobalAnchors)
{
    // The first two flags choose the guidelines to anchor to; the last three are the permissions
    // expected back.
    struct Case {
        const char* name;
        bool vertical, horizontal;
        SnapObjectsStyle style;
        bool horz, vert, rotation;
    };
    // A vertical glyph guideline fixes x, so horizontal movement is denied and vertical movement
    // stays allowed; a horizontal one does the reverse. Either kind denies rotation, since turning
    // would take the node off its line. A content guideline belongs to the shape and restricts
    // nothing.
    const Case cases[] = {
        {"vertical glyph guideline", true, false, gsGlyphGuideline, false, true, false},
        {"horizontal glyph guideline", false, true, gsGlyphGuideline, true, false, false},
        {"both", true, true, gsGlyphGuideline, false, false, false},
        {"content guideline only", true, false, gsShapeGuideline, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovShape s(ts::Shape(box(0, 0, 100)));
        // Node 0 lies at (0, 0), where both guidelines of the table cross, so anchoring does not
        // move it.
        const ovNode n = firstContour(s).at(0);
        if (c.vertical)
            s.appendAnchor(n, vertical(0, c.style));
        if (c.horizontal)
            s.appendAnchor(n, horizontal(0, c.style));
        // The flags start as true, so an expected false can only come from the call itself.
        bool horz = true, vert = true, rotation = true;
        s.getTransformationPermissions(horz, vert, rotation);
        EXPECT_EQ(horz, c.horz);
        EXPECT_EQ(vert, c.vert);
        EXPECT_EQ(rotation, c.rotation);
        EXPECT_EQ(s.hasGlobalAnchoring(), c.style != gsShapeGuideline);

        // The same answer through a composite that includes the shape.
        ovShape group{ovGroupShapesBuilder()};
        group.include(s, 300);
        // Separate flags, again starting as true, keep the answer for the shape from being
        // mistaken for the answer of the group.
        bool gh = true, gv = true, gr = true;
        group.getTransformationPermissions(gh, gv, gr);
        EXPECT_EQ(gh, c.horz);
        EXPECT_EQ(gv, c.vert);
        EXPECT_EQ(gr, c.rotation);
        EXPECT_EQ(group.hasGlobalAnchoring(), c.style != gsShapeGuideline);
    }
}

TEST_F(ShapeAnchors, InterpolatorCarriesFreeNodesBetweenAnchoredOnes)
{
    // Nodes 0 and 3 get anchored. Nodes 1 and 2 lie between them and node 4 lies beyond the last
    // anchor, which covers both ways a free node can be carried.
    ovShape s = polyline({0, 25, 50, 100, 150});
    const ovContour c = firstContour(s);
    ovGuideLine left = vertical(0), right = vertical(100);
    s.shapeData().appendGuideline(left);
    s.shapeData().appendGuideline(right);
    s.appendAnchor(c.at(0), left);
    s.appendAnchor(c.at(3), right);

    // Taken while the nodes and guidelines are still at their original places; the guideline moves
    // only afterwards, so interpolate() has a difference to spread.
    const ovLinearInterpolation li = s.linearInterpolator();
    ASSERT_TRUE(li.isLive());
    right.setCenterPoint(QPointF(200, 0), true, true);
    li.interpolate();
    // The anchored span grows from 100 to 200, so nodes inside it scale by two: 25 goes to 50 and
    // 50 to 100. Past the last anchor there is no span to scale, and the node shifts with its
    // neighbour: 150 + 100 = 250, not 300.
    const double expected[] = {0, 50, 100, 200, 250};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(c.at(i).x(), expected[i], 1e-9) << i;

    s.resetTransformationData(true);
    EXPECT_FALSE(s.hasLinearInterpolator());
}

TEST_F(ShapeAnchors, TransformingContentMovesGuidelinesAndPins)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    const ovShapeData data = s.shapeData();
    ovGuideLine g = horizontal(50);
    data.appendGuideline(g);
    ovPinPoint pin(QPointF(10, 20), FreePosition);
    data.addPinPoint(pin);
    // The transform is applied to the content itself, so what lives in the content goes along: the
    // guideline centre (0, 50) moves to (5, 57) and the pin (10, 20) to (15, 27).
    data.applyTransform(QTransform::fromTranslate(5, 7), false);
    EXPECT_EQ(g.centerPoint(), QPointF(5, 57));
    EXPECT_EQ(pin.point(), QPointF(15, 27));
}

TEST_F(ShapeAnchors, PinsGetUniqueNames)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    const ovShapeData data = s.shapeData();
    ovPinPoint a(QPointF(), FreePosition), b(QPointF(), FreePosition), c(QPointF(), FreePosition);
    a.setName("top");
    // The padding is deliberate: names are compared without surrounding spaces, so this one
    // collides with "top" and is stored as "top.1".
    b.setName(" top ");
    c.setName("top");
    // Set before the pin is added, because adding it is expected to clear the flag.
    a.setAnchor(true);
    data.addPinPoint(a);
    data.addPinPoint(b);
    data.addPinPoint(c);
    EXPECT_EQ(b.name(), "top.1");
    EXPECT_EQ(c.name(), "top.2");
    EXPECT_FALSE(a.isAnchor());
    EXPECT_EQ(a.owner().impl(), data.impl());
    // findPinPoint gives the position in the order of adding, or -1 for a name that no pin has.
    EXPECT_EQ(data.findPinPoint("top"), 0);
    EXPECT_EQ(data.findPinPoint("top.2"), 2);
    EXPECT_EQ(data.findPinPoint("bottom"), -1);
    EXPECT_TRUE(data.hasPinPointId(b.identity()));
    // Removal clears the owner, but the pin stays usable through b, so its identity can still be
    // looked up.
    data.removePinPoint(b);
    EXPECT_FALSE(data.hasPinPointId(b.identity()));
    EXPECT_FALSE(b.owner().impl());
}

TEST_F(ShapeAnchors, PinNameKinds)
{
    struct Case {
        const char* name;
        bool isClass, isAccent;
        const char* matching;
        bool latch;
    };
    // A leading underscore makes an accent, and so does "#entry"; other names that are not empty
    // are classes. matchingClass drops the first character whatever it is, hence "op" for "top",
    // except that "#entry" pairs with "#exit". Only the underscore form is a latch, so "#entry" is
    // an accent without being one.
    const Case cases[] = {
        {"top", true, false, "op", false},     {"_top", false, true, "top", true},
        {"#entry", false, true, "#exit", false}, {"#exit", true, false, "exit", false},
        {"", false, false, "", false},         {"top_1", true, false, "op_1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString n = QString::fromLatin1(c.name);
        EXPECT_EQ(ovPinPoint::isClass(n), c.isClass);
        EXPECT_EQ(ovPinPoint::isAccent(n), c.isAccent);
        EXPECT_EQ(ovPinPoint::matchingClass(n), QString::fromLatin1(c.matching));
        EXPECT_EQ(ovPinPoint::isLatch(n), c.latch);
    }
}

TEST_F(ShapeAnchors, CloneRebindsAnchorsToTheCopiesAndLeavesTheSource)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    const ovShapeData data = s.shapeData();
    ovGuideLine v = vertical(100);
    data.appendGuideline(v);
    s.appendAnchor(firstContour(s).at(1), v);
    ovPinPoint pin(QPointF(1, 2), FreePosition);
    pin.setName("p");
    data.addPinPoint(pin);
    // Taken after the guideline, anchor and pin are in place, so the later comparison covers all
    // of them.
    const QByteArray before = blockBytes(s);

    QMap<objId, ovObject> map;
    const ovShape copy = s.cloneCustom(cloneAll, map);
    const ovShapeData cd = copy.shapeData();
    ASSERT_EQ(cd.guidelines().size(), 1);
    const ovGuideLine cv = cd.guidelines().front();
    // The copy must be a different object with equal content: != tests identity, compare() tests
    // the geometry.
    EXPECT_NE(cv, v);
    EXPECT_TRUE(cv.compare(v));
    EXPECT_EQ(cv.owner().impl(), cd.impl());
    ASSERT_EQ(cd.anchors().size(), 1);
    const ovNodeToGuidelineCoordsAnchor ca(cd.anchors().front());
    // Contour, node and guideline must all be the ones of the copy. An anchor still pointing at
    // the source would let an edit of one shape move the other.
    EXPECT_EQ(ca.contour(), cd.contours()->front());
    EXPECT_EQ(ca.node(), cd.contours()->front().at(1));
    EXPECT_EQ(ca.vertGuideline(), cv);
    EXPECT_EQ(cd.pinPoints().size(), 1);
    EXPECT_NE(cd.pinPoints().front(), pin);
    EXPECT_EQ(blockBytes(s).toHex().toStdString(), before.toHex().toStdString());

    // Without contours there is no node to bind: the anchor is not copied.
    const ovShape bare = s.cloneCustom(cloneAll & ~cloneContours);
    EXPECT_FALSE(bare.hasAnchors());
}

TEST_F(ShapeAnchors, GuidelineNodesMoveOntoOtherContent)
{
    ovShape s(ts::Shape(box(0, 0, 100)));
    const ovShapeData data = s.shapeData();
    ovShape other(ts::Shape(box(0, 0, 100)));
    const ovNode onContour = firstContour(s).at(2);
    struct Case {
        const char* name;
        ovNode node;
        QPointF point;
        bool followsOther;
    };
    // The node is at (100, 100) and is matched by the given point. An offset of 0.05 finds node 2
    // of the other content, 0.2 is too far. The free node fails even with an exact point, because
    // it belongs to no contour.
    const Case cases[] = {
        {"contour node near a node of the other content", onContour, QPointF(100.05, 100), true},
        {"contour node with nothing near", onContour, QPointF(100.2, 100), false},
        {"free node", ovNode(QPointF(100, 100), ovNode::On), QPointF(100, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ovNode n = ovShapeData::update_guideline_node(c.node, other.shapeData(), c.point);
        ASSERT_TRUE(n.isLive());
        if (c.followsOther) {
            EXPECT_EQ(n, firstContour(other).at(2));
        } else {
            // With no match the result is a new node without a contour. It keeps the position of
            // the given node, not the point used for the search: (100, 100), not (100.2, 100).
            EXPECT_FALSE(n.contour().isLive());
            EXPECT_EQ(n.point(), c.node.point());
            EXPECT_NE(n, c.node);
        }
    }
    EXPECT_FALSE(ovShapeData::update_guideline_node(ovNode(), data, QPointF()).isLive());
}

} // namespace
