// Included shapes of composites: the cycle test, owner records, stacking order, ejecting,
// merging, dissolving, active parts and top-level copies.
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include <gtest/gtest.h>

namespace {

// Puts square parts into groups and checks what happens to the list of included shapes when parts
// are added, moved, replaced, ejected, merged or copied. Most checks compare identities rather
// than geometry, which proves both the order and that the very same objects are still there. An
// ovShape is a handle: a part changed after it was included is changed inside the group too, and
// several tests rely on this.
ts::Contour box(double x, double w = 10)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, w));
    c.addNode(ts::Node::On, ts::Point(x, w));
    return c;
}

// Each call makes a new shape with its own content, so two parts built at the same x still have
// different identities.
ovShape part(double x) { return ovShape(ts::Shape(box(x))); }

// A group: content with a live builder over included shapes.
ovShape group(const QList<ovShape>& parts)
{
    // createInstance supplies live content, which the builder and the included parts are then
    // stored in.
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(parts, 0);
    return g;
}

// Reduces a list to identities, so that a comparison fails on a changed order or on an equal
// looking copy in place of the original.
QList<objId> ids(const QList<ovShape>& list)
{
    QList<objId> out;
    for (const ovShape& s : list)
        out.append(s.identity());
    return out;
}

class ShapeIncludes : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

// The nesting is a over b over c. Putting a into c would lead from c to a to b and back to c, so
// the test has to look through the whole depth and not only at direct parts.
TEST_F(ShapeIncludes, CyclesAreRefusedAtAnyDepth)
{
    ovShape c = part(0);
    ovShape b = group({c});
    ovShape a = group({b});
    EXPECT_FALSE(c.shapeData().include(a, 0)) << "a includes b includes c";
    EXPECT_FALSE(b.shapeData().include(a, 0));
    EXPECT_FALSE(a.shapeData().include(a, 0)) << "itself";
    // A different shape object over the content of a. A test on shape identity would let it in, so
    // the cycle must be found by content.
    ovShape sharing(a.shapeData(), true);
    EXPECT_FALSE(a.shapeData().include(sharing, 0)) << "another shape over the same content";
    EXPECT_FALSE(a.shapeData().include(ovShape(), 0));
    // A refused include leaves the list as it was: c still has no parts and a still has only b.
    EXPECT_EQ(c.includesCount(), 0);
    EXPECT_EQ(a.includesCount(), 1);
    EXPECT_TRUE(a.shapeData().include(part(5), 0)) << "an unrelated shape";
}

// The owner recorded in a part is the group's content object, not the group shape. The recorded
// code differs from the number passed in: 1 gives 4, 2 gives 5, and 2 through includeTo gives 6.
TEST_F(ShapeIncludes, IncludingRecordsTheOwnerAndCode)
{
    ovShape g = group({});
    ovShape p = part(0);
    EXPECT_TRUE(g.shapeData().include(p, 1));
    EXPECT_TRUE(g.shapeData().include(p, 1));
    EXPECT_EQ(g.includesCount(), 2) << "the content's include does not test for duplicates";
    EXPECT_EQ(p.owner().impl(), g.shapeData().impl());
    EXPECT_EQ(p.ownerType(), 60);
    EXPECT_EQ(p.ownerCode(), 4);

    ovShape h = group({});
    ovShape q = part(0);
    h.include(q, 2);
    h.include(q, 2);
    EXPECT_EQ(h.includesCount(), 1) << "the shape's include does";
    EXPECT_EQ(q.ownerCode(), 5);
    ovShape r = part(1);
    // Position 0 is the start of the list, so r comes before q, which was included earlier.
    h.includeTo(0, r, 2);
    EXPECT_EQ(r.ownerCode(), 6);
    EXPECT_EQ(ids(h.includesList()), (QList<objId>{r.identity(), q.identity()}));
    EXPECT_TRUE(h.containsInInclude(q.identity()));
    EXPECT_TRUE(h.containsInInclude(r));
    EXPECT_FALSE(h.containsInInclude(part(2)));

    // Ejecting takes the part off the list and also wipes its record, leaving a null owner and
    // code 0.
    h.eject(q);
    EXPECT_EQ(h.includesCount(), 1);
    EXPECT_TRUE(q.owner().isNull());
    EXPECT_EQ(q.ownerCode(), 0);
}

// The end of the list is the front of the stack. Sending to the front moves a part to the end,
// sending to the back moves it to index 0, and going up or down swaps it with its neighbour. A
// part already at the limit answers false and the order stays.
TEST_F(ShapeIncludes, StackingOrder)
{
    struct Case {
        const char* name;
        int moved;
        std::function<bool(const ovShapeData&, const ovShape&)> op;
        bool answer;
        // Holds the original indices in their expected new order: {1, 2, 0} says that the first
        // part has become the last.
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"back of the first", 0, [](const ovShapeData& d, const ovShape& s) { return d.sendToBack(s); }, false, {0, 1, 2}},
        {"front of the last", 2, [](const ovShapeData& d, const ovShape& s) { return d.sendToFront(s); }, false, {0, 1, 2}},
        {"up from the last", 2, [](const ovShapeData& d, const ovShape& s) { return d.goUp(s); }, false, {0, 1, 2}},
        {"down from the first", 0, [](const ovShapeData& d, const ovShape& s) { return d.goDown(s); }, false, {0, 1, 2}},
        {"front of the first", 0, [](const ovShapeData& d, const ovShape& s) { return d.sendToFront(s); }, true, {1, 2, 0}},
        {"back of the last", 2, [](const ovShapeData& d, const ovShape& s) { return d.sendToBack(s); }, true, {2, 0, 1}},
        {"up from the first", 0, [](const ovShapeData& d, const ovShape& s) { return d.goUp(s); }, true, {1, 0, 2}},
        {"down from the last", 2, [](const ovShapeData& d, const ovShape& s) { return d.goDown(s); }, true, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parts and group are made anew for each case, so no case starts from the order the
        // previous one left.
        const QList<ovShape> parts{part(0), part(1), part(2)};
        ovShape g = group(parts);
        EXPECT_EQ(c.op(g.shapeData(), parts[c.moved]), c.answer);
        QList<objId> expected;
        for (int i : c.order)
            expected.append(parts[i].identity());
        EXPECT_EQ(ids(g.includesList()), expected);
    }
    ovShape g = group({part(0)});
    EXPECT_FALSE(g.shapeData().sendToFront(part(9))) << "a shape not included";
}

TEST_F(ShapeIncludes, ReplacingTheListKeepsOrderAndOwners)
{
    const QList<ovShape> parts{part(0), part(1)};
    ovShape g = group(parts);
    // Clears the owner of one part by hand, so the check below shows that setIncludes writes the
    // owner again even for a part that was already in the list.
    parts[1].setShapeOwner(ovObject(), 0);
    g.setIncludes(parts, 7);
    EXPECT_EQ(ids(g.includesList()), ids(parts));
    for (const ovShape& p : parts)
        EXPECT_EQ(p.owner().impl(), g.shapeData().impl());

    // Hands the parts over in their order and leaves the group empty, which frees them for use in
    // the next group.
    const QList<ovShape> taken = g.shapeData().takeIncludesList();
    EXPECT_EQ(ids(taken), ids(parts));
    EXPECT_EQ(g.includesCount(), 0);

    ovShape h = group(parts);
    ovShape other = part(5);
    // The new part takes the index of the old one instead of going to the end, and the old part
    // loses its owner.
    h.replaceInclude(parts[0], other);
    EXPECT_EQ(ids(h.includesList()), (QList<objId>{other.identity(), parts[1].identity()}));
    EXPECT_TRUE(parts[0].owner().isNull());
}

// The ejected shapes are new objects in both runs. Without copy they share the content of the
// original parts and the group is emptied; with copy they get content of their own and the group
// keeps its two parts.
TEST_F(ShapeIncludes, EjectingIntoAList)
{
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        const QList<ovShape> parts{part(0), part(20)};
        parts[0].setTransform(QTransform::fromScale(2, 2));
        ovShape g = group(parts);
        g.setTransform(QTransform::fromTranslate(5, 0));
        QList<ovShape> out;
        g.ejectTo(out, copy, true);
        ASSERT_EQ(out.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(out[i].impl(), parts[i].impl());
            EXPECT_EQ(out[i].shapeData().impl() == parts[i].shapeData().impl(), !copy);
            // The part's own transformation applies first and the group's second. For the first
            // part the point (10, 0) is scaled to (20, 0) and then moved to (25, 0).
            EXPECT_EQ(out[i].transform(), parts[i].transform() * QTransform::fromTranslate(5, 0));
        }
        EXPECT_EQ(g.includesCount(), copy ? 2 : 0);
    }
}

TEST_F(ShapeIncludes, MergingAOneShapeComposite)
{
    ovShape two = group({part(0), part(20)});
    const QTransform given = QTransform::fromTranslate(1, 1);
    // With two parts there is no single one to merge, so the transformation passed in comes back
    // unchanged and the list stays.
    EXPECT_EQ(two.shapeData().mergeTopComposite(given), given);
    EXPECT_EQ(two.includesCount(), 2);

    ovShape inner = part(0);
    ovShape deepest = part(50);
    // The inner shape has contours, a builder and an included part at once, so the merge has to
    // carry all three up to the outer shape.
    inner.setShapeBuilder(ovGroupShapesBuilder());
    inner.include(deepest, 0);
    inner.setTransform(QTransform::fromScale(3, 3));
    ovShape outer = group({inner});
    outer.setTransform(QTransform::fromTranslate(7, 0));
    outer.mergeTopComposite();
    // The inner scale applies before the outer shift: x = 1 goes to 3 and then to 10. The reverse
    // order would give 24.
    EXPECT_EQ(outer.transform(), QTransform::fromScale(3, 3) * QTransform::fromTranslate(7, 0));
    EXPECT_EQ(outer.contoursCount(), 1) << "the inner contours are copied up";
    EXPECT_EQ(inner.contoursCount(), 0);
    EXPECT_EQ(ids(outer.includesList()), (QList<objId>{deepest.identity()}));
    // The part moved up must name the outer content as its owner, since the inner content no
    // longer lists it.
    EXPECT_EQ(deepest.owner().impl(), outer.shapeData().impl());
    EXPECT_EQ(outer.shapeBuilder().type(), 80) << "the inner builder moves up";
    EXPECT_FALSE(inner.shapeBuilder().isLive());
}

TEST_F(ShapeIncludes, DissolvingFiltersAndComposites)
{
    ovShape three = ovShape::createInstance();
    three.setShapeBuilder(ovCompositeShapesBuilder());
    three.include(QList<ovShape>{part(0), part(1), part(2)}, 0);
    // Three parts cannot become one plain shape, so the filter is replaced by a group builder and
    // the parts stay included.
    three.removeFilter();
    EXPECT_EQ(three.shapeBuilder().type(), 80) << "a group of the three";
    EXPECT_EQ(three.includesCount(), 3);

    ovShape p = part(0);
    p.setTransform(QTransform::fromScale(2, 2));
    ovShape one = group({p});
    one.setTransform(QTransform::fromTranslate(0, 9));
    one.removeFilter();
    // A single part is dissolved completely: the shape takes over the part's content object
    // itself, not a copy, and joins the two transformations. The point (0, 1) goes to (0, 2) and
    // then to (0, 11).
    EXPECT_EQ(one.shapeData().impl(), p.shapeData().impl());
    EXPECT_EQ(one.transform(), QTransform::fromScale(2, 2) * QTransform::fromTranslate(0, 9));

    ovShape g = group({part(0)});
    // The contour added by hand plays the role of builder output. decomposite drops the builder
    // and the parts but keeps such contours.
    g.shapeData().addContour(ovContour(box(40)));
    g.decomposite();
    EXPECT_FALSE(g.shapeBuilder().isLive());
    EXPECT_EQ(g.includesCount(), 0);
    EXPECT_EQ(g.contoursCount(), 1) << "generated contours stay";
}

TEST_F(ShapeIncludes, QueriesOfActivePartsAndComponents)
{
    ovShape plain = part(0);
    ovShape inner = group({part(1)});
    ovShape g = group({plain, inner});
    ovShape out;
    EXPECT_FALSE(g.haveActiveShape());
    // Activates the part after it was included; the group sees it because both handles refer to
    // the same object.
    inner.setActive(true);
    EXPECT_TRUE(g.getActiveComposite(out));
    EXPECT_EQ(out.impl(), inner.impl());
    plain.setActive(true);
    // The search settles on the first active part in list order. Here that is plain, so no
    // composite is reported although inner is still active.
    EXPECT_FALSE(g.getActiveComposite(out)) << "the first active part is plain";
    EXPECT_TRUE(g.getActiveIncludeShape(out));
    EXPECT_EQ(out.impl(), plain.impl());

    EXPECT_FALSE(g.hasComponents());
    ovShape component = ovShape::createInstance();
    component.setShapeBuilder(ovCompositeShapesBuilder());
    component.shapeData().setComponentGlyph("A");
    EXPECT_EQ(component.shapeData().componentGlyph(), QStringLiteral("A"));
    // Puts the component inside inner, which g already holds, so finding it takes a walk through
    // nested groups.
    inner.include(component, 0);
    EXPECT_TRUE(g.hasComponents()) << "found two levels down";
    EXPECT_TRUE(part(0).isUngroupDisabled()) << "not a composite";
    EXPECT_FALSE(g.isUngroupDisabled());
    EXPECT_TRUE(g.canUngroup());
}

// The copy gets new part shapes over new content and a new builder of the same type, while
// transformations, opacity and name carry over. Changing the copy's parts therefore leaves the
// source alone.
TEST_F(ShapeIncludes, TopLevelCopies)
{
    ovShape p = part(0);
    p.setTransform(QTransform::fromTranslate(3, 0));
    ovShape g = group({p});
    g.setName("g");
    g.setOpacity(0.5);
    const ovShape copy = g.cloneTopLevel();
    ASSERT_EQ(copy.includesCount(), 1);
    const ovShape copied = copy.includesList().front();
    EXPECT_NE(copied.impl(), p.impl());
    EXPECT_NE(copied.shapeData().impl(), p.shapeData().impl());
    EXPECT_EQ(copied.transform(), p.transform());
    EXPECT_EQ(copy.shapeBuilder().type(), 80);
    EXPECT_NE(copy.shapeBuilder().impl(), g.shapeBuilder().impl());
    EXPECT_DOUBLE_EQ(copy.opacity(), 0.5);
    EXPECT_EQ(copy.name(), QStringLiteral("g"));

    ovShape svg = ovShape(ovShapeData(ovObject(new ShapeDataImpl(QByteArray("<svg/>")))), false);
    // The view box starts at (0, 12), and the copy carries that corner as a translation although
    // the source shape has no transformation of its own.
    svg.shapeData().shapeData()->svgViewBox = QRectF(0, 12, 100, 100);
    const ovShape svgCopy = svg.cloneTopLevel();
    EXPECT_EQ(svgCopy.transform(), QTransform::fromTranslate(0, 12));
    EXPECT_EQ(svgCopy.shapeData().svgCode(), QByteArray("<svg/>"));

    const ovShape contours = part(0).cloneTopLevel();
    EXPECT_EQ(contours.contoursCount(), 1);
    EXPECT_TRUE(ovShape().cloneTopLevel().isNull());
}

} // namespace
