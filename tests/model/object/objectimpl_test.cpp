// The implementation base: the extra-data record, names and versions, named properties and
// dependency links.
#include "model/object/ovobject.h"

#include <gtest/gtest.h>

namespace {

// Makes two callbacks of the base observable: a counter for name changes and a caller's flag for
// detaching. The flag is reached through a pointer because it is read when the object may already
// be gone, so the flag must outlive the object.
class Counting : public ObjectImpl {
public:
    int renamed = 0;
    bool* destroyedFlag = nullptr;
    void nameChanged() override { ++renamed; }
    void detached() override
    {
        if (destroyedFlag)
            *destroyedFlag = true;
    }
};

TEST(ObjectImplBase, NamesAndVersionsUseTheRecordOnlyWhileNeeded)
{
    auto* c = new Counting;
    ovObject o(c);
    // An empty name and version 0 are the defaults, so setting them on a fresh object allocates no
    // record.
    o.setName(QString());
    EXPECT_EQ(c->extData(), nullptr);
    EXPECT_FALSE(o.setVersion(0));
    EXPECT_EQ(c->extData(), nullptr);
    o.setName("n");
    // Setting the same name again is not a change and triggers no second notification; setVersion
    // likewise returns true only when the number differs.
    o.setName("n");
    EXPECT_EQ(c->renamed, 1);
    EXPECT_TRUE(o.setVersion(3));
    EXPECT_FALSE(o.setVersion(3));
    // The record goes only once both values are back at their defaults.
    o.setName(QString());
    o.setVersion(0);
    EXPECT_EQ(c->extData(), nullptr);
    o.setName("kept");
    o.release();
    EXPECT_TRUE(o.name().isEmpty());
    EXPECT_FALSE(o.hasName());
    EXPECT_TRUE(ovObject().nameEmpty());
    EXPECT_TRUE(ObjectImpl().isEqual(ovObject(new ObjectImpl)));
}

TEST(ObjectImplBase, PropertyFamily)
{
    ovObject o(new ObjectImpl);
    int i = 0;
    // A missing property gives false and writes the caller's default to the output.
    EXPECT_FALSE(o.getProperty("n", i, 7));
    EXPECT_EQ(i, 7);
    o.setProperty("x", QVariant());
    EXPECT_EQ(o.impl()->extData(), nullptr);
    // A null string passed directly is stored as a present property, but the same string wrapped
    // in a QVariant removes it.
    o.setProperty("s", QString());
    EXPECT_TRUE(o.hasProperty("s"));
    o.setProperty("s", QVariant(QString()));
    EXPECT_FALSE(o.hasProperty("s"));
    o.setProperty("d", 2.75);
    // Conversion to int rounds, so 2.75 reads as 3 and not 2.
    EXPECT_TRUE(o.getProperty("d", i, 0));
    EXPECT_EQ(i, 3);
    o.setProperty("t", QString("abc"));
    // A property that exists but cannot be converted leaves 0 in the output, not the default 5.
    // This differs from a missing property.
    EXPECT_FALSE(o.getProperty("t", i, 5));
    EXPECT_EQ(i, 0);
    // False is represented by absence. Reading it back therefore returns the caller's default,
    // here true.
    o.setProperty("flag", false);
    EXPECT_FALSE(o.hasProperty("flag"));
    bool b = false;
    EXPECT_FALSE(o.getProperty("flag", b, true));
    EXPECT_TRUE(b);
    o.setProperty("flag", true);
    EXPECT_TRUE(o.getProperty("flag"));
    QTransform t;
    o.setProperty("m", QTransform::fromScale(2, 3));
    EXPECT_TRUE(o.getProperty("m", t));
    EXPECT_EQ(t, QTransform::fromScale(2, 3));
    QPointF p;
    o.setProperty("p", QPointF(1, 2));
    EXPECT_TRUE(o.getProperty("p", p));
    EXPECT_EQ(p, QPointF(1, 2));
    unsigned long long u = 0;
    // The value needs 40 bits, so it would be cut if it passed through a 32-bit integer.
    o.setProperty("u", 0xFFFFFFFFFFULL);
    EXPECT_TRUE(o.getProperty("u", u, 0ULL));
    EXPECT_EQ(u, 0xFFFFFFFFFFULL);
    o.clearProperties();
    EXPECT_FALSE(o.hasProperties());
    EXPECT_EQ(o.impl()->extData(), nullptr);
}

TEST(ObjectImplBase, ObjectPropertiesKeepTheirObjectAlive)
{
    bool destroyed = false;
    ovObject holder(new ObjectImpl);
    {
        auto* c = new Counting;
        c->destroyedFlag = &destroyed;
        ovObject held(c);
        // When this scope ends, the property holds the only remaining reference to the object.
        holder.setProperty("held", held);
    }
    EXPECT_FALSE(destroyed);
    ovObject back;
    EXPECT_TRUE(holder.getProperty("held", back));
    EXPECT_TRUE(back.isLive());
    back.release();
    EXPECT_TRUE(holder.getProperty("held", back)); // a released object still reads as present
    // This handle must let go first; otherwise it would keep the object alive and the flag would
    // stay false after the removal.
    back = ovObject();
    holder.removeProperty("held");
    EXPECT_TRUE(destroyed);
    ovObject released(new ObjectImpl);
    released.release();
    // An object already released when it is set is not stored, unlike the one above that was
    // released while stored.
    holder.setProperty("r", released);
    EXPECT_FALSE(holder.hasProperty("r"));
}

TEST(ObjectImplBase, DependencyLinks)
{
    ovObject a(new ObjectImpl), b(new ObjectImpl), c(new ObjectImpl);
    a.dependent(b);
    // The repeated link is ignored on both sides: a lists b once, and b lists a once among its
    // dependents.
    a.dependent(b);
    a.dependent(c);
    ASSERT_TRUE(a.impl()->extData());
    EXPECT_EQ(a.impl()->extData()->dependencies.size(), 2);
    EXPECT_EQ(b.impl()->extData()->dependents.size(), 1);
    EXPECT_TRUE(std::is_sorted(a.impl()->extData()->dependencies.begin(), a.impl()->extData()->dependencies.end()));
    // an identity A does not depend on changes nothing
    ovObject stranger(new ObjectImpl);
    a.impl()->independent(stranger.identity());
    EXPECT_EQ(a.impl()->extData()->dependencies.size(), 2);
    a.impl()->independent(c.identity());
    EXPECT_EQ(a.impl()->extData()->dependencies.size(), 1);
    // Cutting the link from a also clears the reverse entry in c, whose record then has nothing
    // left to hold.
    EXPECT_EQ(c.impl()->extData(), nullptr);
    // the last handle of b goes: a keeps no pointer to it and no record
    b = ovObject();
    EXPECT_EQ(a.impl()->extData(), nullptr);
    // releasing a dependent removes it from what it depended on
    ovObject d(new ObjectImpl);
    a.dependent(d);
    a.release();
    EXPECT_EQ(d.impl()->extData(), nullptr);
    ovObject empty;
    d.dependent(empty);
    EXPECT_EQ(d.impl()->extData(), nullptr);
}

} // namespace
