// The layer-wide selection and the compound commands: what counts as selected, which shapes
// selecting and clearing touch, and how merging and splitting move contours between shapes.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A square of side w whose nodes run from (x, y) along the bottom, up and back, so node 1 lies at
// (x + w, y). Tests pick corners by these indices, and the merging test expects this direction to
// give a positive area.
ts::Contour box(double x, double y, double w = 10)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + w));
    c.addNode(ts::Node::On, ts::Point(x, y + w));
    return c;
}

ovShape shapeOf(std::initializer_list<ts::Contour> contours)
{
    ts::Shape s;
    for (const ts::Contour& c : contours)
        s.contours.push_back(c);
    return ovShape(s);
}

// A new QImage has undefined pixels, hence the fill. The shape stands for the kind that merging
// passes over.
ovShape imageShape()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    return ovShape(img);
}

ovShape stickerShape()
{
    ovShapeData data{ovObject(new ShapeDataImpl)};
    data.shapeData()->shapeType = ShapeSticker;
    return ovShape(data, false);
}

// Selecting nodes through the reference changes the shape's own contour. Merging and splitting
// move contours, so call it again afterwards rather than keeping the reference.
const ovContour& contourOf(const ovShape& s, int i = 0) { return s.contours()->at(i); }

QList<QPointF> points(const ovContour& c)
{
    QList<QPointF> out;
    for (const ovNode& n : c.nodes())
        out << n.point();
    return out;
}

class LayerSelection : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
    ovLayer layer = ovLayer::createInstance();
};

// "All selected" holds where there is nothing that could be unselected, while "any" needs at least
// one selected node; the compound commands then find nothing to work on and return false.
TEST_F(LayerSelection, AnEmptyLayerIsAllSelectedButHasNothingSelected)
{
    EXPECT_TRUE(layer.haveSelected(AllContourSelected));
    EXPECT_TRUE(layer.isAllSelected());
    EXPECT_FALSE(layer.haveSelected(AnyNodeSelected));
    EXPECT_FALSE(layer.haveSelected(2)) << "no other mode";
    EXPECT_EQ(layer.countSelectedNodes(), 0);
    EXPECT_FALSE(ovLayer().haveSelected(AllContourSelected)) << "the null layer answers false";
    EXPECT_FALSE(layer.compoundMakeSelected(false, false));
    EXPECT_FALSE(layer.compoundMakeSelectedToShapes(false));
}

// Each box has four nodes, so a has 8 and locked has 4. With the lock on, selecting reaches 8 of
// the 12; with it off, all 12. Clearing under the lock then takes away a's 8 and leaves 4.
TEST_F(LayerSelection, SelectingAndClearingLeaveLockedContentAlone)
{
    ovShape a = shapeOf({box(0, 0), box(20, 0)}), locked = shapeOf({box(40, 0)});
    layer.addShapes({a, locked});
    contourOf(a).at(1).setSelected(true);
    EXPECT_TRUE(layer.haveSelected(AnyNodeSelected));
    EXPECT_FALSE(layer.haveSelected(AllContourSelected));
    QList<ovContour> got;
    // One selected node is enough for its contour to be listed; a's other box, with none selected,
    // is not among the results.
    EXPECT_TRUE(layer.getSelected(got, AnyNodeSelected));
    EXPECT_EQ(got.size(), 1);
    got.clear();
    EXPECT_FALSE(layer.getSelected(got, AllContourSelected)) << "one node is not the whole contour";

    locked.setContentLocked(true);
    layer.selectAll();
    EXPECT_EQ(layer.countSelectedNodes(), 8) << "the locked shape's nodes stay unselected";
    EXPECT_FALSE(layer.isAllSelected());

    locked.setContentLocked(false);
    layer.selectAll();
    EXPECT_TRUE(layer.isAllSelected());
    EXPECT_TRUE(layer.haveSelected(AllContourSelected));
    locked.setContentLocked(true);
    layer.setAllSelected(false);
    EXPECT_EQ(layer.countSelectedNodes(), 4) << "clearing leaves a locked shape selected";
    EXPECT_TRUE(locked.hasSelected(AllContourSelected));
}

TEST_F(LayerSelection, WholeShapesOfTheActiveShapesKind)
{
    ovShape c = shapeOf({box(0, 0)}), img = imageShape(), note = stickerShape();
    layer.addShapes({c, img, note});
    struct Row {
        const char* what;
        ovShape active;
        bool contour, image, sticker;
    };
    const Row rows[] = {
        {"no active shape: contours and images", ovShape(), true, true, false},
        {"an image: contours and images", img, true, true, false},
        {"a contour shape: contours and images", c, true, true, false},
        {"a sticker: stickers only", note, false, false, true},
    };
    for (const Row& r : rows) {
        // Selection and active shape are reset for each row, or a shape picked in one row would
        // still count in the next.
        layer.unselectAllShapes();
        layer.deactivateAllShapes();
        if (r.active.isValid())
            layer.setActiveShape(r.active);
        layer.setAllShapesSelected(true);
        EXPECT_EQ(c.isSelected(), r.contour) << r.what;
        EXPECT_EQ(img.isSelected(), r.image) << r.what;
        EXPECT_EQ(note.isSelected(), r.sticker) << r.what;
    }
    // The sticker is still active and selected from the last row, so the call on the automatic
    // layer has to take that selection away.
    layer.setAutoLayer(true);
    layer.setAllShapesSelected(true);
    EXPECT_FALSE(c.isSelected() || img.isSelected() || note.isSelected()) << "an automatic layer unselects";
}

// The active shape decides the scope: with p1 active the group's parts are selected, and neither
// the group itself nor the shape beside it.
TEST_F(LayerSelection, WithTheActiveShapeInAGroupOnlyItsSiblingsAreTouched)
{
    ovShape outside = shapeOf({box(0, 0)}), p1 = shapeOf({box(20, 0)}), p2 = shapeOf({box(40, 0)});
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(QList<ovShape>{p1, p2}, 0);
    layer.addShapes({outside, g});
    layer.setActiveShape(p1);
    layer.setAllShapesSelected(true);
    EXPECT_TRUE(p1.isSelected() && p2.isSelected());
    EXPECT_FALSE(outside.isSelected());
    EXPECT_FALSE(g.isSelected());
}

TEST_F(LayerSelection, MergingTakesWholeContoursIntoLayerCoordinates)
{
    ovShape a = shapeOf({box(0, 0, 20), box(100, 0)});
    // The placement below sends x to 50 - x and y to y + 5, so this box lands at 40 to 50 by 5 to
    // 15. Mirroring makes its signed area -100, against +400 for the box selected in a.
    ovShape m = shapeOf({box(0, 0)});
    // A mirrored placement: its contour runs clockwise on the layer, against the total.
    m.setTransform(QTransform(-1, 0, 0, 1, 50, 5));
    layer.addShapes({a, m});
    // Just contour 0 of a is selected; the box at x = 100 must stay behind, which keeps a on the
    // layer while m, left empty, goes.
    contourOf(a).setSelectedNodes(true);
    contourOf(m).setSelectedNodes(true);
    ASSERT_TRUE(layer.compoundMakeSelected(false, false));

    const QList<ovShape> shapes = layer.shapes();
    ASSERT_EQ(shapes.size(), 2) << "the emptied mirrored shape is gone, the new one added";
    EXPECT_EQ(shapes[0], a);
    EXPECT_EQ(a.contoursCount(), 1) << "the unselected contour stays in its shape";
    const ovShape made = shapes[1];
    ASSERT_EQ(made.contoursCount(), 2);
    // The placements are worked into the nodes, so the new shape needs no transform of its own.
    EXPECT_TRUE(made.transform().isIdentity());
    EXPECT_EQ(contourOf(made, 0).boundingBox(), QRectF(0, 0, 20, 20));
    EXPECT_EQ(contourOf(made, 1).boundingBox(), QRectF(40, 5, 10, 10)) << "placed where it was drawn";
    EXPECT_GT(contourOf(made, 0).area(), 0);
    EXPECT_GT(contourOf(made, 1).area(), 0) << "the mirrored contour is turned to the layer's direction";
}

TEST_F(LayerSelection, MergingCopiesFromSharedContentAndTakesPartsOfContours)
{
    ovShape shared = shapeOf({box(0, 0)});
    // Built on the same shape data, so a contour taken out of one would also vanish from the layer
    // that holds the other; merging has to copy here.
    ovShape elsewhere(shared.shapeData(), true);
    ovLayer other = ovLayer::createInstance();
    other.addShape(elsewhere);
    ovShape partial = shapeOf({box(100, 0)});
    layer.addShapes({shared, partial});
    contourOf(shared).setSelectedNodes(true);
    // Three corners: the two segments between them, an open run of three nodes.
    for (int i : {0, 1, 2})
        contourOf(partial).at(i).setSelected(true);
    ASSERT_TRUE(layer.compoundMakeSelected(false, false));

    EXPECT_EQ(shared.contoursCount(), 1) << "shared content keeps its contour";
    EXPECT_FALSE(shared.hasSelected(AnyNodeSelected)) << "and is unselected";
    // The contour was selected in part, so its nodes are copied and it stays whole.
    EXPECT_EQ(partial.contoursCount(), 1);
    EXPECT_FALSE(partial.hasSelected(AnyNodeSelected));
    const QList<ovShape> shapes = layer.shapes();
    ASSERT_EQ(shapes.size(), 3);
    const ovShape made = shapes[2];
    ASSERT_EQ(made.contoursCount(), 2);
    EXPECT_TRUE(contourOf(made, 0).isClosed());
    EXPECT_FALSE(contourOf(made, 1).isClosed());
    EXPECT_EQ(points(contourOf(made, 1)), (QList<QPointF>{{100, 0}, {110, 0}, {110, 10}}));
}

// Nodes 3, 0 and 1 are one run across the contour's start. It has to come out beginning at node 3,
// as (0, 10), (0, 0), (10, 0), not as two pieces cut between 3 and 0.
TEST_F(LayerSelection, SelectedRunsOfAClosedContourWrapAroundItsStart)
{
    ovShape s = shapeOf({box(0, 0)});
    layer.addShape(s);
    for (int i : {3, 0, 1})
        contourOf(s).at(i).setSelected(true);
    ASSERT_TRUE(layer.compoundMakeSelected(false, false));
    const ovShape made = layer.shapes().back();
    ASSERT_EQ(made.contoursCount(), 1);
    EXPECT_EQ(points(contourOf(made)), (QList<QPointF>{{0, 10}, {0, 0}, {10, 0}}));
}

TEST_F(LayerSelection, MergingEverythingAndActivating)
{
    ovShape a = shapeOf({box(0, 0)}), b = shapeOf({box(20, 0)}), img = imageShape();
    b.setTransform(QTransform::fromTranslate(0, 100));
    layer.addShapes({a, img, b});
    // No node or shape is selected here: with both flags true the contour shapes merge all the
    // same, while the next test passes false twice in a like state and merges nothing.
    ASSERT_TRUE(layer.compoundMakeSelected(true, true));
    const QList<ovShape> shapes = layer.shapes();
    ASSERT_EQ(shapes.size(), 2);
    EXPECT_EQ(shapes[0], img) << "only contour shapes merge";
    EXPECT_EQ(shapes[1].contoursCount(), 2);
    // The second contour came from b, whose offset of 100 moves its box from y = 0 to y = 100.
    EXPECT_EQ(contourOf(shapes[1], 1).boundingBox(), QRectF(20, 100, 10, 10));
    EXPECT_TRUE(shapes[1].isActive());
    EXPECT_FALSE(a.isValid() && layer.hasShape(a));
}

TEST_F(LayerSelection, NothingSelectedMergesNothing)
{
    ovShape a = shapeOf({box(0, 0)}), b = shapeOf({box(20, 0)});
    layer.addShapes({a, b});
    EXPECT_FALSE(layer.compoundMakeSelected(false, false));
    EXPECT_EQ(layer.shapes(), (QList<ovShape>{a, b}));
    EXPECT_EQ(a.contoursCount(), 1);
}

// Whole shapes are selected here, not nodes. The merged shape replaces p1 and p3 inside the group,
// after p2, instead of landing on the layer.
TEST_F(LayerSelection, MergingSelectedShapesOfAGroup)
{
    ovShape p1 = shapeOf({box(0, 0)}), p2 = shapeOf({box(20, 0)}), p3 = shapeOf({box(40, 0)});
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(QList<ovShape>{p1, p2, p3}, 0);
    layer.addShape(g);
    p1.setSelected(true);
    p3.setSelected(true);
    ASSERT_TRUE(layer.compoundMakeSelected(false, false));
    const QList<ovShape> parts = g.includesList();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], p2);
    EXPECT_EQ(parts[1].contoursCount(), 2);
}

// One selected node sends its whole contour out, unlike merging, which takes just the selected
// run. Contours 1 and 2 leave s, which keeps 0 and 3; the two new shapes follow the existing ones
// on the layer.
TEST_F(LayerSelection, SplittingPutsSelectedContoursIntoShapesOfTheirOwn)
{
    ovShape s = shapeOf({box(0, 0), box(20, 0), box(40, 0), box(60, 0)});
    s.setTransform(QTransform::fromTranslate(5, 0));
    s.setBrush(QBrush(Qt::red));
    ovShape untouched = shapeOf({box(0, 50), box(20, 50)});
    layer.addShapes({s, untouched});
    contourOf(s, 1).at(0).setSelected(true);
    contourOf(s, 2).setSelectedNodes(true);
    ASSERT_TRUE(layer.compoundMakeSelectedToShapes(true));
    const QList<ovShape> shapes = layer.shapes();
    ASSERT_EQ(shapes.size(), 4);
    EXPECT_EQ(shapes[0], s);
    EXPECT_EQ(s.contoursCount(), 2);
    EXPECT_EQ(shapes[1], untouched);
    EXPECT_EQ(untouched.contoursCount(), 2) << "nothing of it was selected";
    for (int i : {2, 3}) {
        EXPECT_EQ(shapes[i].contoursCount(), 1);
        EXPECT_EQ(shapes[i].transform(), QTransform()) << "placed in its contour";
        EXPECT_EQ(shapes[i].brush().color(), QColor(Qt::red)) << "the style of the first shape split";
    }
    // The old offset of 5 is now in the nodes: the box at 20 is found at 25, and the one at 40 at
    // 45.
    EXPECT_EQ(shapes[2].inkBox(QTransform(), false), QRectF(25, 0, 10, 10));
    EXPECT_EQ(shapes[3].inkBox(QTransform(), false), QRectF(45, 0, 10, 10));
    EXPECT_TRUE(shapes[2].isActive()) << "the first new shape is activated";
}

TEST_F(LayerSelection, WithNothingSelectedEveryContourShapeSplitsKeepingItsLastContour)
{
    ovShape three = shapeOf({box(0, 0), box(20, 0), box(40, 0)});
    three.shapeData().setName(QStringLiteral("bars"));
    ovShape one = shapeOf({box(0, 50)});
    one.shapeData().setName(QStringLiteral("dot"));
    layer.addShapes({three, one});
    QList<ovShape> result;
    ovShape first;
    // With no selection, three gives up its first two contours and one keeps its single contour,
    // so two new shapes join the two sources: 4 on the layer.
    ASSERT_TRUE(layer.d()->compoundMakeSelectedToShapes(false, layer.shapes(), result, first));
    EXPECT_FALSE(first.isValid()) << "not asked for";
    // The result lists the sources, which stay; the new shapes are found on the layer.
    EXPECT_EQ(result, (QList<ovShape>{three, one}));
    ASSERT_EQ(layer.shapes().size(), 4);
    EXPECT_EQ(three.contoursCount(), 1);
    EXPECT_EQ(three.inkBox(QTransform(), false), QRectF(40, 0, 10, 10)) << "the last contour stays";
    EXPECT_EQ(one.contoursCount(), 1) << "a single contour is never taken out";
    // Both names are cleared, even that of one, which gave nothing away.
    EXPECT_TRUE(three.shapeData().name().isEmpty());
    EXPECT_TRUE(one.shapeData().name().isEmpty());

    // A part of a composite splits into the composite's own content.
    ovShape group{ovGroupShapesBuilder()};
    ovShape part = shapeOf({box(0, 0), box(20, 0)});
    group.include(part, 1800);
    layer.addShape(group);
    contourOf(part, 0).setSelectedNodes(true);
    result.clear();
    ASSERT_TRUE(layer.d()->compoundMakeSelectedToShapes(true, {part}, result, first));
    EXPECT_EQ(group.includesList().size(), 2);
    EXPECT_EQ(first.owner(), group.shapeData());
}

TEST_F(LayerSelection, PreparedContoursTurnWhereTheSignedAreaRunsAgainstTheFactor)
{
    ovShape plain = shapeOf({box(0, 0)});
    ovShape mirrored = shapeOf({box(0, 0)});
    mirrored.setTransform(QTransform(-1, 0, 0, 1, 100, 0));
    // The area is measured on the plain box rather than assumed positive, so the rows hold for
    // either sign convention; what they vary is whether the factor's sign agrees with that of the
    // placed contour.
    const double area = plain.area();
    ASSERT_NE(area, 0);
    struct Row {
        ovShape shape;
        double factor;
        bool reversed;
    } rows[] = {{plain, area, false}, {plain, -area, true}, {mirrored, area, true}, {mirrored, -area, false}};
    for (const Row& r : rows) {
        QList<ovContour> out;
        LayerImpl::_prepare_contours(out, {r.shape}, r.factor, QTransform::fromTranslate(0, 7));
        ASSERT_EQ(out.size(), 1);
        const QList<QPointF> p = points(out[0]);
        // Qt applies the left factor first: the shape's own placement, then the shift by 7. The
        // mirrored box's node at (10, 0) goes to (90, 0) and then to (90, 7).
        const QTransform m = r.shape.transform() * QTransform::fromTranslate(0, 7);
        const QPointF second = m.map(QPointF(10, 0));
        // Reversed copies keep their first node and run the other way.
        EXPECT_EQ(p[0], m.map(QPointF(0, 0)));
        // A reversed copy of nodes 0, 1, 2, 3 reads 0, 3, 2, 1, so the old node 1 is found at
        // index 3.
        EXPECT_EQ(p[r.reversed ? 3 : 1], second) << r.factor;
    }
}

TEST_F(LayerSelection, ANestedCompositesCompoundStaysInItsOwnContent)
{
    ovShape outer{ovGroupShapesBuilder()};
    ovShape inner{ovGroupShapesBuilder()};
    inner.setTransform(QTransform::fromTranslate(100, 0));
    ovShape a = shapeOf({box(0, 0)});
    a.setTransform(QTransform::fromTranslate(5, 0));
    ovShape b = shapeOf({box(20, 0)});
    inner.include(QList<ovShape>{a, b}, 0);
    outer.include(inner, 0);
    layer.addShape(outer);
    a.setSelected(true);
    // A plain contour shape is no composite and gets false. The call after it enters outer and
    // finds the selected part one level further down, in inner.
    EXPECT_FALSE(layer.d()->_compound_in_composite(shapeOf({box(0, 0)}), QTransform()));
    ASSERT_TRUE(layer.d()->_compound_in_composite(outer, QTransform()));
    const QList<ovShape> parts = inner.includesList();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], b);
    EXPECT_EQ(parts[1].contoursCount(), 1);
    EXPECT_EQ(parts[1].transform(), QTransform());
    // The part's own offset of 5 is worked into its nodes, but inner's 100 is not, because the
    // part stays in inner and that placement still applies to it. With both, the box would start
    // at 105.
    EXPECT_EQ(parts[1].inkBox(QTransform(), false), QRectF(5, 0, 10, 10)) << "in the inner content, once placed";
}

} // namespace
