// The smart-angle radius as a parameter object: made on first need, shared between nodes,
// switched off and on with its value kept, and bound again as each node's dependency.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovpropertydouble.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

bool dependsOn(const ovNode& n, const ovObject& o)
{
    const ObjectImpl::ObjectImplExtData* ext = n.impl() ? n.impl()->extData() : nullptr;
    return ext && o.impl() && ext->dependencies.contains(o.impl());
}

bool enabledMark(const ovObject& radius)
{
    bool on = false;
    radius.getProperty("__attr_is_smart_enbl", on, false);
    return on;
}

class NodeSmartAngle : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(NodeSmartAngle, TheRadiusIsAParameterObjectTheNodeDependsOn)
{
    const ovNode n(10, 20, ovNode::On);
    EXPECT_TRUE(n.propSmartAngleR().isNull());
    n.setSmartAngleR(5);
    EXPECT_TRUE(n.isSmartAngle());
    EXPECT_EQ(n.smartAngleR(), 5);
    const ovPropertyDouble radius(n.propSmartAngleR());
    ASSERT_TRUE(radius.d());
    EXPECT_EQ(radius.type(), 210);
    EXPECT_EQ(radius.value(), 5);
    EXPECT_TRUE(dependsOn(n, radius));

    // A new radius goes into the same object.
    n.setSmartAngleR(8);
    EXPECT_EQ(ovPropertyDouble(n.propSmartAngleR()).impl(), radius.impl());
    EXPECT_EQ(radius.value(), 8);
    // The object drives the node's radius.
    radius.setValue(11);
    EXPECT_EQ(n.smartAngleR(), 11);
    radius.setValue(std::nan(""));
    EXPECT_EQ(n.smartAngleR(), 0) << "NaN reads as 0";
}

TEST_F(NodeSmartAngle, SwitchingOffKeepsTheRadiusForLater)
{
    const ovNode n(0, 0, ovNode::On);
    // Enabling without a radius makes one of 0.
    EXPECT_TRUE(n.setSmartAngleEnbl(true, false));
    const ovObject radius = n.propSmartAngleR();
    ASSERT_TRUE(ovPropertyDouble(radius).d());
    EXPECT_EQ(n.smartAngleR(), 0);
    EXPECT_TRUE(enabledMark(radius));
    EXPECT_FALSE(n.setSmartAngleEnbl(true, false)) << "already on: nothing to do";

    n.setSmartAngleR(6);
    EXPECT_TRUE(n.setSmartAngleEnbl(false, false));
    EXPECT_FALSE(n.isSmartAngle());
    EXPECT_EQ(n.smartAngleR(), 0);
    EXPECT_FALSE(enabledMark(radius));
    EXPECT_EQ(n.propSmartAngleR().impl(), radius.impl());

    EXPECT_TRUE(n.setSmartAngleEnbl(true, false));
    EXPECT_EQ(n.smartAngleR(), 6);
    EXPECT_TRUE(enabledMark(radius));
    // Forced, the same state is written again.
    radius.setProperty("__attr_is_smart_enbl", false);
    EXPECT_TRUE(n.setSmartAngleEnbl(true, true));
    EXPECT_TRUE(enabledMark(radius));

    // Only an on-curve node has a radius, whatever its bits and properties say.
    const ovNode off(0, 0, ovNode::Off);
    off.setSmartAngleEnbl(true, true);
    off.setPropSmartAngleR(ovPropertyDouble(4));
    EXPECT_EQ(off.nodeState() & ovNode::SmartAngle, unsigned(ovNode::SmartAngle));
    EXPECT_EQ(off.smartAngleR(), 0);
    EXPECT_FALSE(ovNode().setSmartAngleEnbl(true, true));
    EXPECT_EQ(ovNode().smartAngleR(), 0);
}

TEST_F(NodeSmartAngle, ASharedRadiusDrivesEveryNodeThatHoldsIt)
{
    const ovContour c = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    const ovPropertyDouble shared(3);
    c.at(1).setPropSmartAngleR(shared);
    c.at(2).setPropSmartAngleR(shared);
    EXPECT_TRUE(c.at(1).isSmartAngle());
    EXPECT_TRUE(dependsOn(c.at(2), shared));
    shared.setValue(9);
    EXPECT_EQ(c.at(1).smartAngleR(), 9);
    EXPECT_EQ(c.at(2).smartAngleR(), 9);

    // A copy gets a radius of its own with the value.
    const ovNode copy(c.at(1).impl()->clone());
    EXPECT_EQ(copy.smartAngleR(), 9);
    EXPECT_NE(copy.propSmartAngleR().impl(), shared.impl());

    // Links lost are bound again from the nodes' radius objects.
    c.at(1).impl()->independent(shared);
    c.at(2).impl()->independent(shared);
    EXPECT_FALSE(dependsOn(c.at(1), shared));
    c.bindDependencies();
    EXPECT_TRUE(dependsOn(c.at(1), shared));
    EXPECT_TRUE(dependsOn(c.at(2), shared));
    EXPECT_FALSE(dependsOn(c.at(0), shared));
    ovContour().bindDependencies();
}

} // namespace
