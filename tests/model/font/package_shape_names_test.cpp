// Shape content as a font-wide pool: which named contents a filter lists, the unique names new
// content gets, the glyph that is a shared content's root, replacing a shape by a reference to
// equal content elsewhere, owner sets, and the names of the font's new layers and of the font.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// Builds a closed square from four nodes, starting at (x, y) and going up, right and down. The
// position sits in the node coordinates and no transform is set: square(100, 0, 40) has nodes at x
// 100 and 140. Two squares of one size at different places are therefore equal content only up to
// a shift.
ovShape square(double x, double y, double size = 10)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x, y + size));
    c.addNode(ts::Node::On, ts::Point(x + size, y + size));
    c.addNode(ts::Node::On, ts::Point(x + size, y));
    return ovShape(ts::Shape(c));
}

// Maps each node through the shape's transform, so two shapes with different coordinates and
// placements can be compared by where they end up.
QList<QPointF> drawn(const ovShape& s)
{
    QList<QPointF> out;
    for (const ovContour& c : *s.contours())
        for (const ovNode& n : c.nodes())
            out << s.transform().map(n.point());
    return out;
}

// Turns identities back into objects to read their names. Being a set, the result shows equal
// names once, so counts have to be checked separately.
QSet<QString> namesOf(const QSet<unsigned long long>& ids)
{
    QSet<QString> out;
    for (unsigned long long id : ids)
        out << ovObject(id).name();
    return out;
}

class PackageShapeNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type and factory registrations serve the whole process and are made once, while the
        // glyph's static data is set up and destroyed around each test.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        // This is the name glyph() gives its layers, so the current master and the glyphs' layers
        // match by default.
        packageImplOf(font)->currentMasterName = QStringLiteral("Regular");
    }
    // The handles are dropped while the static data still exists. The package itself is freed
    // later, with the fixture, so it outlives the font handle that points to it.
    void TearDown() override
    {
        glyphs.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }

    // A glyph of the font whose layer "Regular" holds the shapes.
    ovGlyph glyph(const std::string& name, const QList<ovShape>& shapes, unsigned unicode = 0)
    {
        auto* tsg = new ts::Glyph(name);
        if (unicode)
            tsg->addUnicode(unicode);
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        for (const ovShape& s : shapes)
            l.addShape(s);
        g.addLayer(l, true, false, true);
        // The layer has been built by hand, so the flag that asks for an import is cleared.
        g.d()->needImport = false;
        glyphs << g;
        return g;
    }

    // The name belongs to the shape data and not to the shape. That is why a const shape can be
    // renamed here, and why shapes sharing the data share the name.
    static ovShape named(const ovShape& s, const char* name)
    {
        s.shapeData().setName(QString::fromUtf8(name));
        return s;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    // Handles of the glyphs made by glyph(), the newest at the back, held until TearDown().
    QList<ovGlyph> glyphs;
};

// A free name comes back unchanged. For a taken one, a dot with the digits after it is cut off and
// the lowest free number from 1 is put on the base.
TEST(ShapeDataName, FirstFreeNumberAfterTheBase)
{
    struct Case {
        QStringList taken;
        const char* name;
        const char* want;
    };
    // With a, a.1 and a.3 taken, "a.3" has the base "a" and 2 is the first gap, so it becomes a.2.
    // "arrow.2" becomes arrow.1 even though plain "arrow" is free. A suffix that is not purely
    // digits, as in "w1.5b", stays part of the base, while a bare final dot is dropped.
    const Case cases[] = {
        {{"a", "a.1", "a.3"}, "a", "a.2"},
        {{"a", "a.1", "a.3"}, "a.3", "a.2"},
        {{"a."}, "a.", "a.1"},
        {{"w1.5b"}, "w1.5b", "w1.5b.1"},
        {{"arrow"}, "arrow", "arrow.1"},
        {{"arrow.2"}, "arrow.2", "arrow.1"},
        {{"arrow.x"}, "arrow.x", "arrow.x.1"},
        {{"b.7", "b.1"}, "b.7", "b.2"},
        {{"a"}, "b", "b"},
        {{"a"}, "", ""},
    };
    for (const Case& c : cases) {
        const QSet<QString> taken(c.taken.cbegin(), c.taken.cend());
        EXPECT_EQ(_check_shape_data_name(taken, QString::fromUtf8(c.name)).toStdString(), c.want) << c.name;
    }
}

TEST_F(PackageShapeNames, FiltersListNamedContentThroughGroups)
{
    // The group has no name of its own and is not listed, but the named content inside it must be
    // found.
    ovShape group = ovShape::createInstance();
    group.setShapeBuilder(ovGroupShapesBuilder());
    group.include(named(square(0, 0), "inner.alt"), 0);
    ovShape skipped = named(square(0, 0), "skipped.alt");
    // The name would match ".alt", so it is this property alone that keeps the shape out of the
    // expected lists.
    skipped.setProperty("interpolated", true);
    glyph("one", {named(square(0, 0), "a.alt"), named(square(0, 0), "b.alt.sc"), group});
    glyph("two", {named(square(0, 0), "alt"), named(square(0, 0), "arrow.up"), named(square(0, 0), "bigarrow"),
                  skipped, square(0, 0)});
    struct Case {
        const char* filter;
        QStringList want;
    };
    // A filter with a leading dot finds that part after the start of a name: ".alt" takes a.alt
    // and b.alt.sc but not plain alt. Without the dot it is matched from the start: "arrow" takes
    // arrow.up but not bigarrow, and "alt" does not take a.alt.
    const Case cases[] = {
        {".alt", {"a.alt", "b.alt.sc", "inner.alt"}},
        {"arrow", {"arrow.up"}},
        {"alt", {"alt"}},
        {"", {"a.alt", "b.alt.sc", "inner.alt", "alt", "arrow.up", "bigarrow"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        QSet<unsigned long long> ids;
        const int n = font.getShapes(ids, QString::fromUtf8(c.filter), QStringLiteral("Regular"));
        const QSet<QString> want(c.want.cbegin(), c.want.cend());
        EXPECT_EQ(namesOf(ids), want) << c.filter;
        // Count and set size agree here because each content is used by one shape. The next test
        // covers shared content, where they differ.
        EXPECT_EQ(n, c.want.size()) << c.filter;
    }
    // A layer name the glyphs do not have lists nothing.
    QSet<unsigned long long> ids;
    EXPECT_EQ(font.getShapes(ids, QString(), QStringLiteral("Bold")), 0);
}

TEST_F(PackageShapeNames, DataMetTwiceCountsTwice)
{
    const ovShape s = named(square(0, 0), "dot");
    glyph("one", {s});
    // The second shape is built on the first one's data, so the walk meets one identity in two
    // glyphs: the count is 2 and the set holds 1.
    glyph("two", {ovShape(s.shapeData(), true)});
    QSet<unsigned long long> ids;
    EXPECT_EQ(font.getShapes(ids, QString(), QString()), 2);
    EXPECT_EQ(ids.size(), 1);
}

TEST_F(PackageShapeNames, UniqueNamesLeaveOutTheDataItself)
{
    const ovShape a = named(square(0, 0), "stem");
    const ovShape b = named(square(0, 0), "stem.1");
    const ovGlyph g = glyph("one", {a, b});
    glyph("two", {named(square(0, 0), "bowl")});
    const QString layer = QStringLiteral("Regular");
    // Renaming a content to its own name keeps the name.
    EXPECT_EQ(font.makeShapeDataName("stem", a.shapeData().identity(), layer), "stem");
    // Identity 0 leaves nothing out, so stem and stem.1 are both taken and the next number is 2.
    // The following line gets the same answer because "stem.1" is first cut back to "stem".
    EXPECT_EQ(font.makeShapeDataName("stem", 0, layer), "stem.2");
    EXPECT_EQ(font.makeShapeDataName("stem.1", 0, layer), "stem.2");
    EXPECT_EQ(font.makeShapeDataName("bowl", 0, layer), "bowl.1");
    // Restricted to one glyph, the other glyph's names are free.
    EXPECT_EQ(font.makeShapeDataName("bowl", 0, layer, g), "bowl");
    EXPECT_EQ(font.makeShapeDataName("", 0, layer), "");
    // The set is filled in advance to show that it is cleared first. "stem.1" is missing because
    // its data is the one left out, and "bowl" comes from the other glyph.
    QSet<QString> names{"stale"};
    font.buildShapeDataNames(names, b.shapeData().identity(), layer);
    EXPECT_EQ(names, (QSet<QString>{"stem", "bowl"}));
}

// compareRootGlyphs() answers whether the first glyph goes before the second. The pairs are tried
// both ways round because a sort needs exactly one of the two answers to be true for different
// glyphs.
TEST_F(PackageShapeNames, RootGlyphOrder)
{
    const ovGlyph lowerA = glyph("a", {}, 0x61);
    const ovGlyph upperA = glyph("A", {}, 0x41);
    const ovGlyph g10 = glyph("glyph10", {});
    const ovGlyph g1 = glyph("glyph1", {});
    const ovGlyph longName = glyph("zz", {});
    EXPECT_TRUE(ovPackage::compareRootGlyphs(upperA.identity(), lowerA.identity()));
    EXPECT_FALSE(ovPackage::compareRootGlyphs(lowerA.identity(), upperA.identity()));
    // The shorter name wins before letters are compared: glyph1 has six characters and glyph10
    // seven, and below, zz goes before glyph1 despite its later letter.
    EXPECT_TRUE(ovPackage::compareRootGlyphs(g1.identity(), g10.identity()));
    EXPECT_FALSE(ovPackage::compareRootGlyphs(g10.identity(), g1.identity()));
    EXPECT_TRUE(ovPackage::compareRootGlyphs(longName.identity(), g1.identity())); // shorter first
    // Invalid glyphs go last.
    EXPECT_FALSE(ovPackage::compareRootGlyphs(0, g1.identity()));
    EXPECT_TRUE(ovPackage::compareRootGlyphs(g1.identity(), 0));
    // Equal names: by identity.
    const ovGlyph twin = glyph("glyph1", {});
    EXPECT_EQ(ovPackage::compareRootGlyphs(g1.identity(), twin.identity()), g1.identity() < twin.identity());
    // A glyph does not go before itself, as a strict ordering requires.
    EXPECT_FALSE(ovPackage::compareRootGlyphs(g1.identity(), g1.identity()));
}

TEST_F(PackageShapeNames, RootIsTheFirstGlyphHoldingTheContentAlone)
{
    ovShape inB = square(0, 0);
    const ovShapeData data = inB.shapeData();
    // This glyph is added first and uses the data, but next to another square, so it does not
    // qualify as the root.
    glyph("user", {ovShape(data, true), square(50, 0)});
    glyph("b", {inB}, 0x62);
    ovShape inA(data, true);
    // The lock is set so that the check below can see a side effect: findShapeRoot() unlocks the
    // content in the root glyph it picks.
    inA.setContentLocked(true);
    const ovGlyph a = glyph("a", {inA}, 0x61);
    const ovGlyph root = font.findShapeRoot(data);
    // Both "b" and "a" hold the content alone. "b" was added earlier, yet "a" wins, so the glyph
    // order decides and not the order of adding.
    EXPECT_EQ(root, a);
    EXPECT_FALSE(inA.isContentLocked());

    // Content used only inside a group: the first glyph that draws it, nothing unlocked.
    ovShape part = square(0, 0);
    part.setContentLocked(true);
    ovShape group = ovShape::createInstance();
    group.setShapeBuilder(ovGroupShapesBuilder());
    group.include(part, 0);
    const ovGlyph first = glyph("grouped", {group});
    ovShape group2 = ovShape::createInstance();
    group2.setShapeBuilder(ovGroupShapesBuilder());
    group2.include(ovShape(part.shapeData(), true), 0);
    glyph("grouped2", {group2});
    EXPECT_EQ(font.findShapeRoot(part.shapeData()), first);
    EXPECT_TRUE(part.isContentLocked());

    // Content that no glyph uses has no root, and the answer is an invalid glyph.
    EXPECT_FALSE(font.findShapeRoot(square(0, 0).shapeData()).isValid());
    EXPECT_FALSE(ovPackage().findShapeRoot(data).isValid());
}

TEST_F(PackageShapeNames, ShapeBecomesAReferenceToEqualContent)
{
    const ovShape original = square(0, 0, 40);
    original.setTransform(QTransform::fromTranslate(5, 0));
    const ovGlyph holder = glyph("o", {original});
    // The same contour drawn 100 units to the right, under its own placement.
    ovShape moved = square(100, 0, 40);
    moved.setTransform(QTransform(1, 0, 0, 1, 0, 30));
    glyph("user", {moved, square(0, 0, 7)});

    ovShape result;
    // With false as the third argument the call just tells whether a replacement exists: it
    // returns true, but the result stays invalid and the found content gets no name.
    EXPECT_TRUE(font.replaceShapeWithReference(moved, result, false, QStringLiteral("Regular")));
    EXPECT_FALSE(result.isValid());
    EXPECT_TRUE(original.shapeData().name().isEmpty());

    ASSERT_TRUE(font.replaceShapeWithReference(moved, result, true, QStringLiteral("Regular")));
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(result.shapeData(), original.shapeData());
    EXPECT_EQ(original.shapeData().name(), "o"); // named after the glyph that holds it
    // The original's nodes start at x 0 and the moved ones at x 100, so the reference adds that
    // shift to the moved shape's own placement. Node (0, 0) lands on (100, 30), just as (100, 0)
    // did under the shift by 30. The original's own transform, 5 to the right, plays no part.
    const QTransform want = moved.transform() * QTransform::fromTranslate(100, 0);
    EXPECT_EQ(result.transform(), want);
    const QList<QPointF> before = drawn(moved);
    const QList<QPointF> after = drawn(result);
    ASSERT_EQ(before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    // The given shape is not changed.
    EXPECT_NE(moved.shapeData(), original.shapeData());

    // The named pool is searched first.
    const ovShape namedTwin = named(square(300, 300, 40), "box");
    glyph("pool", {namedTwin, square(0, 0, 3)});
    const ovShape third = square(7, 7, 40);
    glyph("third", {third, square(0, 0, 3)});
    ASSERT_TRUE(font.replaceShapeWithReference(third, result, true, QStringLiteral("Regular")));
    // The first replacement gave the original the name "o", so two named contents now equal this
    // square and either one is a right answer.
    EXPECT_TRUE(result.shapeData() == namedTwin.shapeData() || result.shapeData() == original.shapeData());
    EXPECT_EQ(result.shapeData().name().isEmpty(), false);
}

TEST_F(PackageShapeNames, ReplacementRefusals)
{
    const ovShape original = square(0, 0, 40);
    glyph("o", {original});
    // One result object goes through the refusals below, and the check near the end shows that
    // none of them filled it in.
    ovShape result;
    // Content with two users.
    const ovShape shared = square(100, 0, 40);
    glyph("s1", {shared, square(0, 0, 1)});
    glyph("s2", {ovShape(shared.shapeData(), true), square(0, 0, 1)});
    EXPECT_FALSE(font.replaceShapeWithReference(shared, result, true, QStringLiteral("Regular")));
    // No contours.
    const ovShape empty = ovShape::createInstance();
    EXPECT_FALSE(font.replaceShapeWithReference(empty, result, true, QStringLiteral("Regular")));
    // No equal content anywhere.
    const ovShape other = square(0, 0, 13);
    EXPECT_FALSE(font.replaceShapeWithReference(other, result, true, QStringLiteral("Regular")));
    EXPECT_FALSE(result.isValid());
    EXPECT_FALSE(ovPackage().replaceShapeWithReference(square(0, 0, 40), result, true, QString()));
}

TEST_F(PackageShapeNames, OwnerSetsHoldEveryUser)
{
    const ovShape a = square(0, 0);
    const ovShape b(a.shapeData(), true);
    glyph("one", {a});
    glyph("two", {b});
    // The set is emptied first, so whatever it holds later was put there by
    // updateShapeDataOwners(). The owners are the shapes using the data, not their glyphs.
    a.shapeData().resetOwners();
    ASSERT_TRUE(a.shapeData().owners_id_set()->empty());
    font.updateShapeDataOwners();
    const std::set<objId> want{a.identity(), b.identity()};
    EXPECT_EQ(*a.shapeData().owners_id_set(), want);
}

TEST_F(PackageShapeNames, DefaultLayerName)
{
    PackageImpl* p = packageImplOf(font);
    // The current master's name comes before anything found in glyphs. Once it is cleared, a font
    // without glyphs falls back to "Regular".
    p->currentMasterName = QStringLiteral("Bold");
    EXPECT_EQ(font.getLayerName(), "Bold");
    p->currentMasterName.clear();
    EXPECT_EQ(font.getLayerName(), "Regular");
    // Glyphs without application glyphs: the first glyph's font-data active layer wins.
    for (const char* name : {"first", "second"}) {
        auto* g = new ts::Glyph(name);
        ts::TessaronData* d = g->tsDataCreate();
        ts::Layer l;
        l.name = std::string(name) + "Layer";
        // The layer is copied into the glyph's data by push_back, so its name and active mark must
        // be set before that.
        l.active = true;
        d->layers.push_back(l);
        package->font->addGlyph(g);
    }
    EXPECT_EQ(font.getLayerName(), "firstLayer");
    // The last glyph with an application glyph and an active layer ends the walk.
    glyph("app", {square(0, 0)});
    EXPECT_EQ(font.getLayerName(), "Regular");
    // "Regular" is also the fallback name, so the line above cannot tell where it came from. After
    // the rename, "Wide" can only be the glyph's active layer.
    glyphs.back().activeLayer().setName("Wide");
    EXPECT_EQ(font.getLayerName(), "Wide");
    EXPECT_EQ(ovPackage().getLayerName(), "");
}

TEST_F(PackageShapeNames, ProjectNameAndKeepFlag)
{
    EXPECT_TRUE(font.projectPackageName().startsWith("__noname__"));
    // The prefix "__noname__" is ten characters long, so what follows from position 10 must be the
    // number.
    const QString digits = font.projectPackageName().mid(10);
    EXPECT_FALSE(digits.isEmpty());
    for (QChar c : digits)
        EXPECT_TRUE(c.isDigit()) << digits.toStdString();
    package->style->names.ffn = "Full Name";
    EXPECT_EQ(font.projectPackageName(), "Full Name");
    package->style->source.path = "/x/y/My Font.ykc";
    // The source path outranks the full name set above, and the folder and the extension are cut
    // off.
    EXPECT_EQ(font.projectPackageName(), "My Font");
    EXPECT_EQ(ovPackage().projectPackageName(), "");

    EXPECT_FALSE(font.getKeepShapeData());
    font.setKeepShapeData(true);
    EXPECT_TRUE(font.getKeepShapeData());
    EXPECT_FALSE(ovPackage().getKeepShapeData());
}

} // namespace
