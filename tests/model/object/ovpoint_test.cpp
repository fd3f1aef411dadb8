// Point and font objects.
#include "model/object/ovfont.h"
#include "model/object/ovpoint.h"

#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

TEST(PointObject, PositionPropertiesMementosAndCopies)
{
    ovPoint p(1, 2);
    EXPECT_EQ(p.type(), 17);
    p.setProperty("x", QVariant(0.1));
    // The value passes through a float: 0.1 comes back as about 0.1000000015, so it equals the
    // widened 0.1f and not the double 0.1.
    EXPECT_EQ(p.pos().x(), static_cast<double>(0.1f));
    EXPECT_NE(p.pos().x(), 0.1);
    // "x" is taken as the coordinate and does not become a stored property, unlike "other" below.
    EXPECT_FALSE(p.hasProperty("x"));
    p.setProperty("other", QVariant(3));
    EXPECT_TRUE(p.hasProperty("other"));
    // Taken before setXY, so restoring it must bring back x as 0.1f and y as 2 in place of (5, 6).
    ovObject memento = static_cast<PointImpl*>(p.impl())->createMemento();
    EXPECT_EQ(memento.type(), -6);
    p.setXY(QPointF(5, 6));
    static_cast<PointImpl*>(p.impl())->setMemento(memento);
    EXPECT_EQ(p.pos(), QPointF(static_cast<double>(0.1f), 2));
    p.setName("named");
    // A clone is a new object that carries the position but neither the name nor the extra
    // properties.
    ovPoint copy(p.impl()->clone());
    EXPECT_NE(copy, p);
    EXPECT_EQ(copy.pos(), p.pos());
    EXPECT_TRUE(copy.name().isEmpty());
    EXPECT_FALSE(copy.hasProperty("other"));
    EXPECT_EQ(ovPoint(p.cloneMapped(QTransform::fromTranslate(10, 0))).pos(), p.pos() + QPointF(10, 0));
    EXPECT_EQ(ovPoint::createInstance().pos(), QPointF());
    EXPECT_EQ(ovPoint(QPointF(3, 4)).pos(), QPointF(3, 4));
}

TEST(FontObject, TheFactoryCreatesItForItsNumber)
{
    initStorage();
    ovObject f;
    ASSERT_TRUE(ovObject::createObject(63, f));
    EXPECT_EQ(f.type(), 63);
    EXPECT_TRUE(f.impl()->update());
    ovObject point;
    EXPECT_FALSE(ovObject::createObject(17, point)); // points are not created by number
}

} // namespace
