// Layer anchors: the list with unique names, lookups, the creation rules (ink-box spots, the next
// standard anchor of bases and marks, element glyphs' end anchors), default expressions, and the
// way into font data and the layer block.
#include "model/block_roundtrip.h"
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>

#include <cmath>

namespace {

// Used by the real-font test alone, which skips itself where this file is not installed.
constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The corners run counter-clockwise from the lower left with y growing upwards, and the start is
// not repeated as a fifth node. Width and height are expected to be positive; negative ones would
// reverse which corner comes first.
ts::Contour box(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    return c;
}

// Takes the bytes by value, so the reader's pointer refers to a copy that lives as long as the
// call. One tag is consumed before the object, and its value is not compared with anything. If no
// tag can be read, the result is a default-constructed object, so callers have to check what they
// get.
ovObject readBinary(QByteArray bytes, int type)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ovObject o;
    if (r.readTag(tag))
        o = r.readObject(type);
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return o;
}

// The text has to be a JSON array, of which the first element is returned.
ovObject readJson(QByteArray text, int type)
{
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    return modeltest::readJsonArray(r, type).value(0);
}

// Storage and the static glyph data have to be set up before a test creates a glyph or layer. The
// fixture keeps a handle to the glyph made last, and each call of layerOf replaces it, so a test
// that calls it twice holds its earlier layer through its own variable.
class LayerAnchors : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        // The handle is dropped first so that the glyph is not still held here when the static
        // data goes away.
        glyph = ovGlyph();
        ovGlyph::destroyStaticData();
    }
    // A layer of a glyph of that name, holding one box.
    ovLayer layerOf(const char* name, const QRectF& r)
    {
        glyph = ovGlyph::createInstance();
        glyph.setName(QString::fromUtf8(name));
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        glyph.addLayer(l, false, false, false);
        // A default QRectF is null (width and height both zero) and gives a layer without any
        // outline, which the tests use for glyphs with no ink box.
        if (!r.isNull())
            l.addShape(ovShape(ts::Shape(box(r.x(), r.y(), r.width(), r.height()))));
        return l;
    }
    ovGlyph glyph;
};

TEST_F(LayerAnchors, TheListKeepsNamesUniqueAndLooksUpExactly)
{
    ovLayer l = layerOf("a", QRectF());
    ovPinPoint a(QPointF(1, 2), FreePosition), b(QPointF(3, 4), FreePosition), c(QPointF(5, 6), FreePosition);
    a.setName(QStringLiteral("top"));
    b.setName(QStringLiteral(" top "));
    c.setName(QStringLiteral("Top"));
    // The pins are handles that share their data with the layer, so the renaming done here shows
    // in the local variables. The name " top " is trimmed to "top", collides with the first pin
    // and becomes "top.1", while "Top" differs by case and stays as it is.
    l.setAnchors({a, b, c});
    EXPECT_EQ(l.countAnchors(), 3);
    EXPECT_EQ(b.name(), QStringLiteral("top.1")) << "a taken name is numbered";
    EXPECT_TRUE(a.isAnchor() && b.isAnchor());
    EXPECT_EQ(a.owner(), l);
    EXPECT_EQ(l.findAnchor(QStringLiteral("Top")), c) << "letter case counts";
    unsigned long long id = 7;
    EXPECT_EQ(l.findAnchorPosition(QStringLiteral("top.1"), QPointF(), id), QPointF(3, 4));
    EXPECT_EQ(id, b.identity());
    EXPECT_TRUE(l.hasAnchorId(id));
    // A missing name hands back the fallback point and resets the id to 0, overwriting the
    // identity left from the lookup before.
    EXPECT_EQ(l.findAnchorPosition(QStringLiteral("none"), QPointF(9, 9), id), QPointF(9, 9));
    EXPECT_EQ(id, 0u);
    l.removeAnchor(b);
    EXPECT_FALSE(l.hasAnchorId(b.identity()));
    l.clearAnchors();
    EXPECT_FALSE(l.hasAnchors());
}

TEST_F(LayerAnchors, SpotsOfTheInkBox)
{
    ovLayer l = layerOf("a", QRectF(100, 0, 200, 400));
    struct Row {
        int location;
        const char* name;
        QPointF at;
    };
    // The box covers x 100..300 and y 0..400, so location 2 is its upper right corner (300, 400)
    // and location 9 its middle (200, 200).
    const Row rows[] = {{1, "topLeft", {100, 400}},  {2, "topRight", {300, 400}}, {3, "bottomLeft", {100, 0}},
                        {4, "bottomRight", {300, 0}}, {5, "top", {200, 400}},      {6, "right", {300, 200}},
                        {7, "bottom", {200, 0}},      {8, "left", {100, 200}},     {9, "center", {200, 200}}};
    for (const Row& r : rows) {
        l.clearAnchors();
        // The point passed in matches none of the spots, so a correct result can come only from
        // the box and the location.
        const ovPinPoint pin = l.createAnchor(QString(), QPointF(-1, -1), r.location, QTransform());
        EXPECT_EQ(pin.name(), QString::fromUtf8(r.name)) << r.location;
        EXPECT_EQ(pin.point(), r.at) << r.location;
    }
    // Under a canvas transformation the spot is mapped back into glyph units.
    l.clearAnchors();
    const QTransform t = QTransform::fromScale(2, 2);
    // The middle (200, 200) lies at (400, 400) on the doubled canvas and comes back as (200, 200).
    // A given name wins over the spot's own name.
    EXPECT_EQ(l.createAnchor(QStringLiteral("mine"), QPointF(), 9, t).point(), QPointF(200, 200));
    // Location 12 names no spot, so the point passed in is used and mapped back: (50, 60) halves
    // to (25, 30). Location -1 in the next call takes the point as glyph units and leaves it
    // unscaled.
    EXPECT_EQ(l.createAnchor(QString(), QPointF(50, 60), 12, t).point(), QPointF(25, 30));
    EXPECT_EQ(l.createAnchor(QString(), QPointF(50, 60), -1, t).point(), QPointF(50, 60));
    EXPECT_EQ(l.findAnchor(QStringLiteral("a3")).point(), QPointF(50, 60)) << "numbered by the count";

    // Without ink there is no box to take location 5 from, so the point passed in stands, and an
    // empty name falls back to the count.
    ovLayer empty = layerOf("b", QRectF());
    ovPinPoint pin = empty.createAnchor(QString(), QPointF(7, 8), 5, QTransform());
    EXPECT_EQ(pin.name(), QStringLiteral("a1"));
    EXPECT_EQ(pin.point(), QPointF(7, 8));
    pin = empty.createAnchor(QStringLiteral("given"), QPointF(1, 2), 5, QTransform());
    EXPECT_EQ(pin.name(), QStringLiteral("given"));
    EXPECT_EQ(pin.point(), QPointF(1, 2));
}

TEST_F(LayerAnchors, TheNextStandardAnchorOfABase)
{
    ovLayer l = layerOf("_base", QRectF(100, 0, 200, 400));
    // Widened by 5 % and 7.5 % of 1000 units: x 50..350, y -75..475.
    const QStringList names = {"top", "bottom", "left", "right", "a5"};
    // The fifth entry is the fallback: once the four standard names are taken, the call keeps its
    // own point (3, 4) and numbers the name by the count.
    const QList<QPointF> at = {{200, 475}, {200, -75}, {50, 200}, {350, 200}, {3, 4}};
    // Appearance numbers are not location numbers: 6 belongs to the bottom anchor here, while
    // location 6 means the right side.
    const QList<int> look = {5, 6, 7, 8, 0};
    // The list is deliberately not cleared between rounds, because each call picks the first
    // standard name the layer does not have yet.
    for (int i = 0; i < names.size(); ++i) {
        const ovPinPoint pin = l.createAnchor(QStringLiteral("ignored"), QPointF(3, 4), 0, QTransform());
        EXPECT_EQ(pin.name(), names[i]);
        EXPECT_EQ(pin.point(), at[i]) << names[i].toStdString();
        EXPECT_EQ(pin.appearance(), look[i]) << names[i].toStdString();
    }
    // A lowercase glyph spans the baseline to the x-height (half the em without one).
    ovLayer lower = layerOf("ampersand", QRectF(100, 0, 200, 400));
    // The height of the box plays no part and no margin is added: y is 500 and then 0, where the
    // widened box would give 475 and -75. The x of 200 is still the middle of the box.
    EXPECT_EQ(lower.createAnchor(QString(), QPointF(), 0, QTransform()).point(), QPointF(200, 500));
    EXPECT_EQ(lower.createAnchor(QString(), QPointF(), 0, QTransform()).point(), QPointF(200, 0));
}

TEST_F(LayerAnchors, ElementGlyphsGetTheirEndAnchors)
{
    ovLayer l = layerOf("_cap.round", QRectF());
    ts::Contour open;
    open.addNode(ts::Node::On, ts::Point(0, 0));
    open.addNode(ts::Node::On, ts::Point(50, 80));
    open.addNode(ts::Node::On, ts::Point(100, 0));
    open.open = true;
    ovShape s{ts::Shape(open)};
    // The shape's own transformation has to be included in the anchors: the ends at x 0 and 100
    // are expected at 10 and 110.
    s.setTransform(QTransform::fromTranslate(10, 0));
    l.addShape(s);
    // Guards the setup, since the end anchors below depend on the contour still being open inside
    // the shape.
    ASSERT_FALSE(s.contours()->front().isClosed());
    // The ends lie below the middle: node anchors on the top edge (y = 80).
    struct Row {
        const char* name;
        QPointF at;
        int look;
    };
    // The rows follow the order of creation. Both ends have y 0, below the middle at 40, so the
    // node anchors go to the opposite edge at 80, while "left" and "right" sit on the ends
    // themselves. The fifth call finds no name left and keeps its point.
    const Row rows[] = {{"node1", {10, 80}, 6}, {"node2", {110, 80}, 6}, {"left", {10, 0}, 5},
                        {"right", {110, 0}, 5}, {"a5", {1, 1}, 0}};
    for (const Row& r : rows) {
        const ovPinPoint pin = l.createAnchor(QString(), QPointF(1, 1), 0, QTransform());
        EXPECT_EQ(pin.name(), QString::fromUtf8(r.name));
        EXPECT_EQ(pin.point(), r.at) << r.name;
        EXPECT_EQ(pin.appearance(), r.look) << r.name;
    }
    ovLayer seg = layerOf("_segment", QRectF());
    seg.addShape(ovShape(ts::Shape(open)));
    EXPECT_EQ(seg.createAnchor(QString(), QPointF(), 0, QTransform()).name(), QStringLiteral("start"));
    const ovPinPoint end = seg.createAnchor(QString(), QPointF(), 0, QTransform());
    EXPECT_EQ(end.name(), QStringLiteral("end"));
    EXPECT_EQ(end.point(), QPointF(100, 0));
    // For an ordinary glyph location 3 gives "bottomLeft"; here the name comes from the count
    // instead.
    EXPECT_EQ(seg.createAnchor(QString(), QPointF(5, 5), 3, QTransform()).name(), QStringLiteral("a3"))
        << "with a location an element keeps the point";
}

TEST_F(LayerAnchors, UppercaseAndMarksInARealFont)
{
    if (!QFile::exists(QString::fromUtf8(kRegular)))
        GTEST_SKIP();
    std::unique_ptr<ts::Package> package = shapestest::openFont(kRegular);
    ASSERT_TRUE(package);
    package->font->rebuildMaps();
    ovPackage font(package.get());
    font.set_capsHeight_value(700);
    ovLayer h = ovGlyph(package->font->findName("H"), package.get()).activeLayer();
    const QRectF ink = h.inkBox(QTransform(), true);
    const ovPinPoint top = h.createAnchor(QString(), QPointF(), 0, QTransform());
    EXPECT_EQ(top.name(), QStringLiteral("top"));
    EXPECT_DOUBLE_EQ(top.point().x(), ink.center().x());
    EXPECT_DOUBLE_EQ(top.point().y(), 700) << "the caps height, not the glyph's height";

    ovLayer acute = ovGlyph(package->font->findName("acutecomb"), package.get()).activeLayer();
    const QRectF box = acute.inkBox(QTransform(), true);
    const ovPinPoint mark = acute.createAnchor(QString(), QPointF(), 0, QTransform());
    EXPECT_EQ(mark.name(), QStringLiteral("_top"));
    EXPECT_EQ(mark.appearance(), 6);
    // The rectangle's y is the lower edge of the ink because glyph coordinates grow upwards, so
    // "_top" lands below the mark. The margin is 7.5 % of the 2048 units per em, which is 153.6,
    // hence the rounding when the preference asks for whole coordinates.
    const double far = box.y() - 0.075 * 2048;
    EXPECT_DOUBLE_EQ(mark.point().y(), ovPreferences::editorRoundCoordinates() ? std::round(far) : far)
        << "a mark sits on the far side";
    // Three more calls bring the count to four, so the next one gets a numbered name, which keeps
    // the underscore of mark anchors.
    for (int i = 0; i < 3; ++i)
        acute.createAnchor(QString(), QPointF(), 0, QTransform());
    EXPECT_EQ(acute.createAnchor(QString(), QPointF(), 0, QTransform()).name(), QStringLiteral("_a5"));
    font = ovPackage();
}

TEST_F(LayerAnchors, TagsCharactersAndDefaults)
{
    // An empty set or "*" on either side matches everything; otherwise the sets need a tag in
    // common, as {a, b} and {b} have.
    const QSet<QString> none, star{"*"}, ab{"a", "b"}, b{"b"}, c{"c"};
    EXPECT_TRUE(ovLayer::checkTags(none, c));
    EXPECT_TRUE(ovLayer::checkTags(c, none));
    EXPECT_TRUE(ovLayer::checkTags(star, c));
    EXPECT_TRUE(ovLayer::checkTags(c, star));
    EXPECT_TRUE(ovLayer::checkTags(ab, b));
    EXPECT_FALSE(ovLayer::checkTags(ab, c));

    // Non-spacing, spacing and enclosing marks count, and so do modifier letters.
    for (unsigned int ch : {0x0301u, 0x02C6u, 0x02B0u, 0x0903u, 0x20DDu})
        EXPECT_TRUE(ovLayer::is_child(ch)) << std::hex << ch;
    for (unsigned int ch : {0u, 0xFFFFFFFFu, unsigned('a'), 0x00B4u + 0x100u})
        EXPECT_FALSE(ovLayer::is_child(ch)) << std::hex << ch;

    QVariantMap table;
    table["top"] = QVariantList{"xHeight"};
    table["left"] = QStringLiteral("0");
    table["_top"] = QVariantList{"skipped"};
    table["_bottom"] = QVariantList{"width/2", "0"};
    table["center"] = QStringLiteral("skipped");
    QMap<QString, QVariant> lib{{QStringLiteral("com.orvanta.defaultAnchors"), table}};
    // Each value is a pair of x and y expressions, with an empty string for a coordinate that was
    // not given. The list of one for "top" fills y, the plain string for "left" fills x, and the
    // list of two for "_bottom" fills both. "_top" and "center" leave no entry, so five table rows
    // give three defaults.
    QMap<QString, QPair<QString, QString>> defaults;
    ovLayer::process_default_anchor(&lib, defaults);
    EXPECT_EQ(defaults.size(), 3);
    EXPECT_EQ(defaults.value("top"), qMakePair(QString(), QStringLiteral("xHeight")));
    EXPECT_EQ(defaults.value("left"), qMakePair(QStringLiteral("0"), QString()));
    EXPECT_EQ(defaults.value("_bottom"), qMakePair(QStringLiteral("width/2"), QStringLiteral("0")));
}

TEST_F(LayerAnchors, AnchorsGoIntoFontDataAndTheLayerBlock)
{
    ovLayer l = layerOf("a", QRectF(0, 0, 100, 100));
    // The returned pin shares its data with the layer's anchor, so setting the appearance on it is
    // enough to reach the export below.
    l.createAnchor(QStringLiteral("top"), QPointF(50, 120), -1, QTransform()).setAppearance(5);
    l.createAnchor(QStringLiteral("_bottom"), QPointF(50, -10), -1, QTransform());
    ovPinPoint hidden = l.createAnchor(QStringLiteral("cloudless"), QPointF(1, 1), -1, QTransform());
    hidden.setCloudEnabled(false);

    ts::Layer out;
    // The value 4 asks for the anchors; with 0, further down, none are written.
    l.fillTsData(&out, 4);
    ASSERT_EQ(out.anchors.size(), 2u) << "a base anchor without its cloud flag is not written";
    EXPECT_EQ(out.anchors[0].name, "top");
    EXPECT_EQ(out.anchors[0].x.value, 50);
    EXPECT_EQ(out.anchors[0].y.value, 120);
    EXPECT_EQ(out.anchors[0].mark, 5u);
    EXPECT_EQ(out.anchors[1].name, "_bottom");
    ts::Layer without;
    l.fillTsData(&without, 0);
    EXPECT_TRUE(without.anchors.empty());

    ovLayer back = layerOf("a", QRectF());
    back.assignTsLayer(&out, true, true, true);
    ASSERT_EQ(back.countAnchors(), 2);
    EXPECT_EQ(back.findAnchor(QStringLiteral("top")).point(), QPointF(50, 120));
    EXPECT_EQ(back.findAnchor(QStringLiteral("top")).appearance(), 5);
    EXPECT_TRUE(back.tsRest()->anchors.empty()) << "the layer holds them as pin points only";

    QByteArray bytes;
    {
        StorageInfo st(2);
        BlockWriterYKC w(&bytes, &st, nullptr);
        w.appendObject(12, l);
    }
    const QByteArray text = modeltest::writeJsonArray({l}, 2);
    // Unlike the font data, the layer block keeps all three anchors, including the one whose cloud
    // flag is off, and both formats have to restore the owner as well.
    for (const ovLayer& read : {ovLayer(readBinary(bytes, 61)), ovLayer(readJson(text, 61))}) {
        ASSERT_EQ(read.countAnchors(), 3);
        const ovPinPoint top = read.findAnchor(QStringLiteral("top"));
        EXPECT_EQ(top.point(), QPointF(50, 120));
        EXPECT_EQ(top.appearance(), 5);
        EXPECT_EQ(top.owner(), read);
        EXPECT_FALSE(read.findAnchor(QStringLiteral("cloudless")).isCloudEnabled());
    }

    // Moving the outline with anchors carries them.
    l.setAdvanceWidth(200);
    // The outline starts at x 0, so a left side bearing of 10 shifts it by 10 and takes "top" from
    // x 50 to 60. The second call moves the outline on to 20 and leaves the anchor at 60.
    ASSERT_TRUE(l.setLSB(10, true, nullptr, QTransform()));
    EXPECT_EQ(l.findAnchor(QStringLiteral("top")).point(), QPointF(60, 120));
    ASSERT_TRUE(l.setLSB(20, false, nullptr, QTransform()));
    EXPECT_EQ(l.findAnchor(QStringLiteral("top")).point(), QPointF(60, 120)) << "not asked to move";
}

} // namespace
