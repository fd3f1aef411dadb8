// The XML form of points, coordinate attributes, object lists and state objects.
#include "model/object/objectlistimpl.h"
#include "model/object/ovpoint.h"
#include "model/object/ovstate.h"
#include "model/storage/ovdomxml.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace modeltest;

namespace {

// The attributes of an element, as written.
QString attributes(const ovDomElement& e)
{
    // Works for an element without children: it takes what lies between the first space and the
    // closing "/>". The empty indentation makes the first space the one after the name, and a bare
    // element has none and gives an empty string.
    const QString text = e.toString(QString());
    const int open = text.indexOf(' ');
    return open < 0 ? QString() : text.mid(open + 1, text.lastIndexOf("/>") - open - 1);
}

TEST(ObjectXml, CoordinateAttributeTexts)
{
    struct Case {
        double value;
        double def;
        // Steps per unit, used to decide whether the value counts as whole: 2.04 is less than a
        // tenth past 2 and gives 2 at 10, but stays 2.04 at 1000. Decimals are written in pairs
        // either way.
        double precision;
        const char* text; // null: no attribute
    };
    // 12.004 loses its decimals, while -3.999 falls short of -4 and is written as -4.00. The
    // default is compared before rounding, so -0.004 still writes 0 although 0 itself writes
    // nothing. 5e9 goes past the 32-bit range.
    const Case cases[] = {
        {12.004, 0, 100, "12"},      {12.5, 0, 100, "12.50"},   {-3.999, 0, 100, "-4.00"},
        {-0.004, 0, 100, "0"},       {0, 0, 100, nullptr},      {7, 7, 100, nullptr},
        {0, 1, 100, "0"},            {2.04, 0, 10, "2"},        {2.04, 0, 1000, "2.04"},
        {-250, 0, 100, "-250"},      {1.0 / 3, 0, 100, "0.33"}, {5e9, 0, 100, "5000000000"},
        {-3e12 - 0.001, 0, 100, "-3000000000000"},
    };
    for (const Case& c : cases) {
        ovDomElement e("p");
        setAttr("v", c.value, e, c.def, c.precision);
        EXPECT_EQ(attributes(e), c.text ? QString("v=\"%1\"").arg(c.text) : QString()) << c.value;
        e.release();
    }
}

TEST(ObjectXml, PointsWriteAndReadTheirCoordinates)
{
    ovDomDocument doc("points");
    ovDomElement e = doc.createElement("item");
    doc.appendChild(e);
    // A zero coordinate is left out, and reading takes a missing one as 0, so the point still
    // comes back whole.
    ovPoint::writePoint("p", QPointF(0, 250), e);
    EXPECT_EQ(attributes(e), "p_y=\"250\"");
    ovPoint::writePoint("q", QPointF(-1.256, 3.5), e);

    QDomDocument parsed;
    ASSERT_TRUE(parsed.setContent(doc.toString(0)));
    QDomElement read = parsed.documentElement();
    EXPECT_EQ(ovPoint::readPoint("p", read), QPointF(0, 250));
    // Two decimals are kept, so -1.256 comes back as -1.26.
    EXPECT_EQ(ovPoint::readPoint("q", read), QPointF(-1.26, 3.5));
    EXPECT_EQ(ovPoint::readPoint("missing", read), QPointF(0, 0));
    // Text that is not a number reads as 0 and leaves the other coordinate unaffected.
    read.setAttribute("bad_x", "twelve");
    read.setAttribute("bad_y", "4");
    EXPECT_EQ(ovPoint::readPoint("bad", read), QPointF(0, 4));

    ovDomElement origin = doc.createElement("origin");
    ovPoint zero(0, 0);
    // Unlike writePoint, this writes both coordinates even when they are zero.
    static_cast<PointImpl*>(zero.impl())->writeDataXML(origin, doc, nullptr);
    EXPECT_EQ(attributes(origin), "x=\"0\" y=\"0\"");
    ovDomElement at = doc.createElement("at");
    ovPoint p(10.001, -0.5);
    static_cast<PointImpl*>(p.impl())->writeDataXML(at, doc, nullptr);
    EXPECT_EQ(attributes(at), "x=\"10\" y=\"-0.50\"");
}

class ObjectListXml : public ::testing::Test {
protected:
    void SetUp() override { initStorage(); }
};

TEST_F(ObjectListXml, MembersAreWrittenByTagAndTypeAndReadBackAsPlaces)
{
    // The list holds an empty member and the same toy twice. Each place gets its own element, with
    // type -1 for the empty one, so the count survives.
    ovObjects list;
    ovObject a = makeToy("a");
    ovPoint point(1, 2);
    list.append(a);
    list.append(ovObject());
    list.append(point);
    list.append(a);
    auto* impl = dynamic_cast<ObjectListImpl<ovObject>*>(list.impl());
    ASSERT_NE(impl, nullptr);

    ovDomDocument doc("list");
    ovDomElement root = doc.createElement("objects");
    doc.appendChild(root);
    impl->writeDataXML(root, doc, nullptr);
    const QString text = doc.toString(1);
    EXPECT_EQ(text, QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objects>\n"
                            " <object type=\"%1\"/>\n <object type=\"-1\"/>\n <object type=\"17\"/>\n"
                            " <object type=\"%1\"/>\n</objects>\n")
                        .arg(a.type()));

    // Reading drops the members and their links: one empty place per element.
    impl->dependent(a);
    impl->dependent(point);
    QDomDocument parsed;
    ASSERT_TRUE(parsed.setContent(text));
    EXPECT_TRUE(impl->readDataXML(parsed.documentElement(), nullptr));
    // The types in the text are not used to make objects; only the number of places is restored.
    EXPECT_EQ(list.members(), (QList<ovObject>{ovObject(), ovObject(), ovObject(), ovObject()}));
    EXPECT_EQ(list.impl()->extData(), nullptr) << "no dependency link is left on dropped members";
    // The link must be gone at both ends: the list keeps no extData, and the toy, if it still has
    // any, no longer names the list as a dependent.
    EXPECT_TRUE(!a.impl()->extData() || !a.impl()->extData()->dependents.contains(list.impl()));

    ovState state(5);
    ovDomElement s = doc.createElement("state");
    static_cast<StateImpl*>(state.impl())->writeDataXML(s, doc, nullptr);
    EXPECT_EQ(s.toString(QString()), "<state/>\n");
    // A state has no XML content: it writes a bare element, and reading reports false and leaves
    // the value at 5.
    EXPECT_FALSE(static_cast<StateImpl*>(state.impl())->readDataXML(parsed.documentElement(), nullptr));
    EXPECT_EQ(state.value(), 5u);
}

} // namespace
