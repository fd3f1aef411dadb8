// The builder base: binding to content, destination, features, and what replacing or unbinding
// a builder does to the included shapes.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"

#include <gtest/gtest.h>

namespace {

// Three on-curve nodes with legs of 10: for x = 20 they are (20, 0), (30, 0) and (30, 10). The
// argument sets shapes apart along x.
ts::Shape square(double x)
{
    ts::Shape s;
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    s.addContour(c);
    return s;
}

// The list of dependents is kept by the object depended on, so the lookup goes there. No extra
// data means no dependents. The const_cast only matches the list's element type; nothing is
// changed.
bool dependsOn(const ObjectImpl* dependent, const ObjectImpl* on)
{
    const ObjectImpl::ObjectImplExtData* e = on->extData();
    return e && e->dependents.contains(const_cast<ObjectImpl*>(dependent));
}

class ShapeBuilder : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(ShapeBuilder, BindingLinksContentAndBuilderOnce)
{
    struct Case {
        const char* name;
        std::function<ovShapeBuilder()> make;
    };
    const std::vector<Case> cases = {
        {"component", [] { return ovCompositeShapesBuilder(); }},
        {"group", [] { return ovGroupShapesBuilder(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ovShapeBuilder b = k.make();
        // Set to the opposite of what binding must leave, so the check below proves that
        // setShapeBuilder switched it. The Changed flag is cleared for the same reason.
        b.setIgnoreChanges(true);
        ovShape s(ovShapeData(), false);
        b.impl()->setFlag(ObjectImpl::Changed, false);
        s.setShapeBuilder(b);
        ShapeDataImpl* data = s.shapeData().shapeData();
        EXPECT_TRUE(data->builderActive);
        EXPECT_FALSE(b.ignoreChanges()) << "a bound builder watches changes";
        EXPECT_EQ(b.d()->destShapeData.impl(), data);
        EXPECT_TRUE(dependsOn(data, b.impl()));
        EXPECT_TRUE(b.isChanged()) << "taking a destination marks the builder";

        // Cleared again so that only a repeated binding could set it.
        b.impl()->setFlag(ObjectImpl::Changed, false);
        s.activateBuilder();
        EXPECT_FALSE(b.isChanged()) << "a second activation finds it bound";

        // Must undo each link made by binding: the active flag, the watching of changes, the
        // destination and the dependency.
        s.deactivateBuilder();
        EXPECT_FALSE(data->builderActive);
        EXPECT_TRUE(b.ignoreChanges());
        EXPECT_TRUE(b.d()->destShapeData.isNull());
        EXPECT_FALSE(dependsOn(data, b.impl()));
    }
}

// The handles a and b keep the parts alive after the group lets go of them, so their owner can
// still be examined.
TEST_F(ShapeBuilder, UnbindingClearsIncludesReplacingKeepsThem)
{
    ovShape group{ovGroupShapesBuilder()};
    ShapeDataImpl* data = group.shapeData().shapeData();
    ovShape a{square(0)}, b{square(20)};
    ASSERT_TRUE(data->includeRead(a, 300));
    ASSERT_TRUE(data->includeRead(b, 300));
    EXPECT_TRUE(group.shapeData().isComposite());

    group.setShapeBuilder(ovGroupShapesBuilder());
    EXPECT_EQ(data->includesList().size(), 2) << "another builder keeps the included shapes";
    EXPECT_TRUE(data->builderActive);

    group.deactivateBuilder();
    EXPECT_TRUE(data->includesList().isEmpty());
    EXPECT_TRUE(a.owner().isNull());
    EXPECT_EQ(a.ownerCode(), 0);
}

TEST_F(ShapeBuilder, FeaturesUniformityAndBaseAnswers)
{
    ovShape group{ovGroupShapesBuilder()};
    EXPECT_TRUE(group.builderFeature(bfVaricolored));
    EXPECT_TRUE(group.builderFeature(bfEditableIncludes));
    EXPECT_FALSE(group.builderFeature(bfSmartAngle));
    // The shape still has its builder here, but a released one must answer no to every feature
    // asked.
    group.shapeBuilder().release();
    EXPECT_FALSE(group.builderFeature(bfVaricolored)) << "a released builder has no features";

    ovShape component{ovCompositeShapesBuilder()};
    EXPECT_TRUE(component.builderFeature(bfVaricolored));
    EXPECT_TRUE(component.shapeBuilder().d()->alwaysLocked());
    EXPECT_TRUE(component.isUniform()) << "a component is uniform";

    ovShape plain{square(0)};
    EXPECT_FALSE(plain.isUniform());
    EXPECT_TRUE(ovShape(QImage(2, 2, QImage::Format_ARGB32)).isUniform());
    EXPECT_TRUE(ovShape().isUniform());

    // A bare base implementation, to pin the answers that a builder gets without overriding them.
    // The component above differs in being always locked.
    ovShapeBuilder base(new ShapeBuilderImpl);
    EXPECT_EQ(base.d()->title(), "Composite");
    EXPECT_TRUE(base.package().isNull());
    EXPECT_TRUE(base.d()->canUngroup());
    EXPECT_FALSE(base.d()->alwaysLocked());

    // A released destination is not kept.
    ovShapeData dead;
    // Released before it is handed over, so the builder has to notice this when it takes the
    // destination.
    dead.release();
    base.d()->setDestShapeData(dead);
    EXPECT_TRUE(base.d()->destShapeData.isNull());
}

TEST_F(ShapeBuilder, ReleasingTheBuilderLetsGoOfTheIncludes)
{
    ovShape group{ovGroupShapesBuilder()};
    ovShape part{square(0)};
    ASSERT_TRUE(group.shapeData().shapeData()->includeRead(part, 300));
    EXPECT_FALSE(part.owner().isNull());
    // Nothing is deactivated first: the release alone has to clear the owner of the included
    // shape.
    group.shapeBuilder().release();
    EXPECT_TRUE(part.owner().isNull());
}

TEST_F(ShapeBuilder, BindingDependenciesOwnsIncludesAndWatchesContours)
{
    ovShape group{ovGroupShapesBuilder()};
    ShapeDataImpl* data = group.shapeData().shapeData();
    ovShape part{square(0)};
    data->includesList().append(part); // as a builder leaves it: no owner yet
    // Has to give the appended part its owner, with type 60 and code 2, and also link the levels:
    // the group depends on its content, and the part's content on its contour.
    group.bindDependencies();
    EXPECT_FALSE(group.isUnbindedDependencies());
    EXPECT_EQ(part.owner().impl(), data);
    EXPECT_EQ(part.ownerType(), 60);
    EXPECT_EQ(part.ownerCode(), 2);
    EXPECT_TRUE(dependsOn(group.impl(), data));
    const ovContour c = part.contours()->first();
    EXPECT_TRUE(dependsOn(part.shapeData().impl(), c.impl()));
}

} // namespace
