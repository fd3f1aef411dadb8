// The object factory and the object framing that uses it.
#include "model/object/ovmodel.h"
#include "model/object/ovstate.h"
#include "model/storage/objectfactory.h"

#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Checks which type numbers the factory turns into objects, then how handles share the object
// behind them. A number without a creator yields a null handle and false, a registered one yields
// a new object on each call, and two handles to one object see the same properties and the same
// release.
TEST(ObjectFactory, UnknownNumbersGiveTheNullHandleAndFalse)
{
    initStorage();
    ovObjectFactory f;
    for (int type : {0, -1, 212, 1000, 10, 74, 77, 17, 54, 186, 410}) {
        bool ok = true;
        ovObject o = f.createObject(type, &ok);
        EXPECT_FALSE(ok) << type;
        EXPECT_TRUE(o.isNull()) << type;
    }
    EXPECT_FALSE(ovObjectFactory::registerCreator(10, []() -> ovObject { return ovState(1); }));
}

TEST(ObjectFactory, CreatesFreshObjectsOfTheRegisteredTypes)
{
    initStorage();
    ovObject a, b;
    ASSERT_TRUE(ovObject::createObject(6, a));
    ASSERT_TRUE(ovObject::createObject(6, b));
    EXPECT_EQ(a.type(), 6);
    EXPECT_NE(a, b);
    EXPECT_EQ(ovState(a).value(), 0u);
    ovObject c;
    EXPECT_FALSE(ovObject::createObject(212, c));
    EXPECT_TRUE(c.isNull());
    // Creation has begun: the table is read-only now.
    EXPECT_FALSE(ovObjectFactory::registerCreator(1, []() -> ovObject { return ovState(1); }));
    // The refused registration left nothing behind: number 1 still has no creator.
    EXPECT_FALSE(ovObject::createObject(1, c));
}

TEST(ObjectBase, HandlesShareOneImplementationAndReleasedOnesAreSkipped)
{
    ovState s(5);
    ovObject copy = s;
    EXPECT_EQ(copy, s);
    EXPECT_TRUE(copy.isLive());
    copy.setProperty("id", "x");
    QString id;
    EXPECT_TRUE(s.getProperty("id", id));
    EXPECT_EQ(id, QString("x"));
    int missing = 0;
    // The third argument is the fallback: a missing key returns false but still writes 3 over the
    // 0.
    EXPECT_FALSE(s.getProperty("nope", missing, 3));
    EXPECT_EQ(missing, 3);
    // Releasing through one handle acts on the shared object, so the other handle stops being live
    // too.
    s.release();
    EXPECT_FALSE(copy.isLive());
    EXPECT_FALSE(ovNull().isLive());
    EXPECT_EQ(ovModel::typeToStr(47), QString("Contour"));
}

} // namespace
