// Zones and stems made from font-data hinting records: standard stems and numbered stems, zones
// named after the metrics and measured glyphs, unique names within a list, and the zone lists of
// several masters brought to the same names in the same order.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/glyphs/Parser.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <memory>
#include <sstream>

namespace {

// Builds small fonts and hinting records in memory, runs them through PackageImpl's stem and zone
// steps and compares whole lists with the expected ones. The helpers at the top make the input and
// flatten the results to names or positions, so one comparison checks content and order together.
// Most tests share a fixture whose font handle wraps a package it keeps alive; they fill a
// PackageMaster per hinting record, then match the zone lists of several masters with the first
// list as reference. One test takes the longer path from source text through the parser to an
// opened font, and the last checks the stem search alone.
std::unique_ptr<ts::Package> emptyPackage()
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    package->style->metrics.upm = 1000;
    return package;
}

// A glyph whose outline spans the heights given.
void addGlyph(ts::Font* f, const char* name, double bottom, double top)
{
    auto* g = new ts::Glyph(name);
    g->advanceWidth = 500;
    ts::Contour c;
    // The outline is a rectangle 100 units wide; the tests depend only on its bottom and top.
    // Callers run rebuildMaps() on the font once their glyphs are added, before any zone is named.
    c.nodes.push_back(ts::Node(ts::Node::Move, {0, bottom}));
    c.nodes.push_back(ts::Node(ts::Node::On, {0, top}));
    c.nodes.push_back(ts::Node(ts::Node::On, {100, top}));
    c.nodes.push_back(ts::Node(ts::Node::On, {100, bottom}));
    ts::Shape s;
    s.contours.push_back(c);
    g->tsDataCreate()->addShape(s);
    f->glyphs.push_back(g);
}

ts::Stem tsStem(const char* name, double width)
{
    ts::Stem s;
    s.name = name;
    s.value = width;
    return s;
}

// The top flag picks the list a zone goes to, not the sign of the width: the tests pass bottom
// zones both as (-205, 10) and as (-200, -10).
ts::Zone tsZone(double position, double width, bool top, const char* name = "")
{
    ts::Zone z;
    z.name = name;
    z.position = position;
    z.width = width;
    z.top = top;
    return z;
}

ovZone zone(const char* name, double position)
{
    ovZone z;
    z.name = QString::fromUtf8(name);
    z.position = position;
    return z;
}

QStringList names(const QList<ovZone>& zones)
{
    QStringList out;
    for (const ovZone& z : zones)
        out << z.name;
    return out;
}

QStringList names(const QList<ovStem>& stems)
{
    QStringList out;
    for (const ovStem& s : stems)
        out << s.name + QLatin1Char('=') + QString::number(s.width);
    return out;
}

// The positions are compared exactly, without tolerance, so they show which zone moved where even
// when a match has changed its name.
QList<double> positions(const QList<ovZone>& zones)
{
    QList<double> out;
    for (const ovZone& z : zones)
        out << z.position;
    return out;
}

// Gives each test a fresh package without glyphs, with 1000 units per em, and access to the
// implementation object behind its handle.
class ZoneNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage and the static glyph data are set up before the handle is made, and TearDown
        // goes the other way round.
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = emptyPackage();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
    }
    void TearDown() override
    {
        // Assigning an empty handle lets go of the font while the static glyph data still exists.
        // The package itself lives on until the fixture is destroyed.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Declared before the handle, so it is destroyed after it; the handle is built on this
    // object's raw pointer.
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

TEST_F(ZoneNames, StandardStemsAreNamedAndTheRestNumbered)
{
    // A stem of the standard width takes the standard name even over its own, so "thin" at 80
    // becomes Hstem. A name that reads as a number counts as none: "100" becomes H2 and "-1.5e2"
    // becomes H1. If no width equals the standard one (80.5 is not 80), a "std." stem is appended,
    // and a standard of 0 adds nothing. Stems that keep their names use up no number.
    const struct {
        double standard;
        std::vector<ts::Stem> stems;
        QStringList expected;
    } cases[] = {
        {80, {tsStem("thin", 80), tsStem("", 90), tsStem("100", 100)}, {"Hstem=80", "H1=90", "H2=100"}},
        {85, {tsStem("", 80), tsStem("", 90)}, {"H1=80", "H2=90", "std.Hstem=85"}},
        {0, {tsStem("", 80), tsStem("bar", 90)}, {"H1=80", "bar=90"}},
        // Only the first stem of the standard width becomes the standard stem.
        {80, {tsStem("a", 80), tsStem("", 80)}, {"Hstem=80", "H1=80"}},
        {70, {}, {"std.Hstem=70"}},
        {80, {tsStem("-1.5e2", 60), tsStem("x", 80.5)}, {"H1=60", "x=80.5", "std.Hstem=80"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.join(QLatin1Char(' ')).toStdString());
        ts::FontHinting r;
        r.t1stemsH = c.stems;
        r.stemH = c.standard;
        r.t1stemsV = c.stems;
        r.stemV = c.standard;
        PackageMaster m;
        // A stem already in the list shows that the update replaces the content instead of adding
        // to it.
        m.fontStemsH << ovStem();
        impl->_update_stems(r, m, false);
        EXPECT_EQ(names(m.fontStemsH), c.expected);
        QStringList vertical = c.expected;
        // The vertical expectation is derived from the horizontal one: "std.Hstem=85" becomes
        // "std.Vstem=85" and "H1=80" becomes "V1=80". The second pattern needs a digit after a
        // leading H, so names such as "bar" stay.
        vertical.replaceInStrings(QStringLiteral("Hstem"), QStringLiteral("Vstem"));
        vertical.replaceInStrings(QRegularExpression(QStringLiteral("^H(\\d)")), QStringLiteral("V\\1"));
        EXPECT_EQ(names(m.fontStemsV), vertical);
        EXPECT_TRUE(m.ttStemsH.isEmpty());
    }
}

TEST_F(ZoneNames, TrueTypeStemsAreTakenAsTheyAre)
{
    ts::FontHinting r;
    r.t1stemsH = {tsStem("", 90), tsStem("ps", 70)};
    r.t1stemsV = {tsStem("", 95)};
    // Only the vertical direction has TrueType stems of its own. The choice is made per direction:
    // vertical takes "tt" and ignores the PostScript 95, while horizontal borrows.
    r.stemsV = {tsStem("tt", 60)};
    PackageMaster m;
    impl->_update_stems(r, m, true);
    // The PostScript stems stand in, with the names the font data gave them (90 named after its
    // width), not the numbered ones.
    EXPECT_EQ(names(m.ttStemsH), (QStringList{"90=90", "ps=70"}));
    EXPECT_EQ(names(m.ttStemsV), (QStringList{"tt=60"}));
    EXPECT_EQ(names(m.fontStemsH), (QStringList{"H1=90", "ps=70"}));
    // The same master is used again, so an empty list proves that the borrowed stems of the first
    // call were cleared.
    impl->_update_stems(r, m, false);
    EXPECT_TRUE(m.ttStemsH.isEmpty());

    // Without font data nothing is made.
    ovPackage bare = ovPackage::createInstance();
    // The master still holds PostScript stems from the call before, so this also checks that they
    // are emptied and not left standing.
    packageImplOf(bare)->_update_stems(r, m, true);
    EXPECT_TRUE(m.fontStemsH.isEmpty());
    EXPECT_TRUE(m.ttStemsV.isEmpty());
}

TEST_F(ZoneNames, ZonesAreNamedAfterMetricsAndGlyphs)
{
    ts::Font* f = package->font;
    addGlyph(f, "h", 0, 750);
    addGlyph(f, "p", -210, 500);
    addGlyph(f, "one", 0, 700);
    f->rebuildMaps();
    ts::FontHinting r;
    // Each zone is compared with a nearby height: 745 with the top of "h" at 750, -205 with the
    // bottom of "p" at -210, 495 with the x-height of 500. 700 fits both the capital height and
    // the top of "one", and the figure name wins. -15 gets a number, since "base" goes to the zone
    // at 0.
    r.t1zones = {tsZone(745, 10, true), tsZone(-205, 10, false), tsZone(700, 10, true), tsZone(-15, 10, false),
                 tsZone(495, 10, true), tsZone(0, 10, false)};
    // This zone lies 1 unit from the top of "h", yet keeps its name: a name given in the record is
    // not replaced by a measured one.
    r.familyZones = {tsZone(751, 5, true, "named")};
    PackageMaster m;
    m.xHeight = 500;
    m.capsHeight = 700;
    impl->_update_zones_from_zones(r, m, true);
    EXPECT_EQ(names(m.fontZonesT), (QStringList{"asc", "fig", "xhgt"}));
    EXPECT_EQ(names(m.fontZonesB), (QStringList{"dsc", "B1", "base"}));
    EXPECT_EQ(positions(m.fontZonesB), (QList<double>{-205, -15, 0}));
    // The TrueType lists fall back on the PostScript zones, and are named the same way.
    EXPECT_EQ(names(m.ttZonesT), (QStringList{"asc", "fig", "xhgt"}));
    EXPECT_EQ(names(m.familyZonesT), (QStringList{"named"}));
    // With false the TrueType lists no longer borrow, and this record has no zones of its own for
    // them, so the list ends up empty.
    impl->_update_zones_from_zones(r, m, false);
    EXPECT_TRUE(m.ttZonesT.isEmpty());

    // Without glyphs the metrics give the keys; 15 units away takes a name, 16 does not.
    auto plain = emptyPackage();
    ovPackage other(plain.get());
    PackageMaster n;
    n.ascender = 800;
    n.descender = -200;
    n.capsHeight = 650;
    n.xHeight = 450;
    ts::FontHinting s;
    // Distances from the metrics: 815-800=15 gives asc, 666-650=16 gives T1, 450.4 is 0.4 from the
    // x-height, -216 is 16 below the descender and -185 is 15 above it. Only zones left without a
    // name are counted, separately for top and bottom, so 20 becomes T2.
    s.zones = {tsZone(815, 5, true), tsZone(666, 5, true), tsZone(450.4, 5, true), tsZone(-216, 5, false),
               tsZone(-185, 5, false), tsZone(20, 0, true)};
    // The flag is false, yet the TrueType lists are filled, because the record has TrueType zones
    // itself. The flag governs only the borrowing of PostScript zones.
    packageImplOf(other)->_update_zones_from_zones(s, n, false);
    EXPECT_EQ(names(n.ttZonesT), (QStringList{"asc", "T1", "xhgt", "T2"}));
    EXPECT_EQ(names(n.ttZonesB), (QStringList{"B1", "dsc"}));
}

TEST_F(ZoneNames, NamesBecomeUniqueWithinTheList)
{
    // The last zone of a name keeps it and earlier ones take the lowest free suffix: with "x.1" in
    // use, the first "x" becomes "x.2". A numeric suffix is replaced, not extended ("v.2" to
    // "v.1"), while "a.b" gains one. Nameless zones are numbered first and then made unique, so
    // the first one gets T1, meets the existing T1 and ends as T1.1.
    const struct {
        QStringList in, out;
    } cases[] = {
        {{"a", "a", "a"}, {"a.1", "a.2", "a"}},
        {{"x", "x.1", "x"}, {"x.2", "x.1", "x"}},
        {{"", "", "T1"}, {"T1.1", "T2", "T1"}},
        {{"asc", "asc"}, {"asc.1", "asc"}},
        {{"v.2", "v.2"}, {"v.1", "v.2"}},
        {{"v.", "v."}, {"v.1", "v."}},
        {{"a.b", "a.b"}, {"a.b.1", "a.b"}},
        {{"", "only"}, {"T1", "only"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.join(QLatin1Char(',')).toStdString());
        QList<ovZone> list;
        for (const QString& n : c.in)
            list << zone(n.toUtf8().constData(), 0);
        impl->_assign_zone_names(list, QStringLiteral("T"));
        EXPECT_EQ(names(list), c.out);
    }
}

TEST_F(ZoneNames, MastersShareNamesAndOrder)
{
    // Zones are paired with the first list by name, then by nearness, then by order. The pairs
    // lead each list in the same sequence, which can reorder the reference too: "base", paired by
    // name, moves ahead of "asc". In the three-list case the second "a" at 9 finds its name taken
    // and becomes "m". The pass by order goes by position, not by place in the list: 15 becomes
    // "m" and 50 becomes "n", though 50 is listed first.
    const struct {
        const char* what;
        QList<QList<ovZone>> in;
        QList<QStringList> names;
        QList<QList<double>> positions;
    } cases[] = {
        {"by name",
         {{zone("asc", 750), zone("caps", 700)}, {zone("caps", 690), zone("asc", 760), zone("x", 500)}},
         {{"asc", "caps"}, {"asc", "caps", "x"}},
         {{750, 700}, {760, 690, 500}}},
        {"by order",
         {{zone("T1", 10)}, {zone("Q", 40)}},
         {{"T1"}, {"T1"}},
         {{10}, {40}}},
        {"nearest unnamed",
         {{zone("asc", 750), zone("base", 0)}, {zone("", 180), zone("", 745), zone("base", 3)}},
         {{"base", "asc"}, {"base", "", ""}},
         {{0, 750}, {3, 745, 180}}},
        {"too far for the nearest",
         {{zone("asc", 750)}, {zone("", 640)}},
         {{"asc"}, {"asc"}},
         {{750}, {640}}},
        // A reference zone without a name is left for the pass by order.
        {"unnamed reference",
         {{zone("", 300), zone("a", 100)}, {zone("a", 110), zone("b", 290)}},
         {{"a", "b"}, {"a", "b"}},
         {{100, 300}, {110, 290}}},
        {"three lists, names taken once",
         {{zone("a", 0), zone("m", 10), zone("n", 20)},
          {zone("a", 1), zone("a", 9), zone("q", 30)},
          {zone("a", 2), zone("r", 50), zone("s", 15)}},
         {{"a", "m", "n"}, {"a", "m", "n"}, {"a", "m", "n"}},
         {{0, 10, 20}, {1, 9, 30}, {2, 15, 50}}},
        {"leftovers sorted after the groups",
         {{zone("a", 0)}, {zone("z", 90), zone("y", 40), zone("a", 5)}},
         {{"a"}, {"a", "y", "z"}},
         {{0}, {5, 40, 90}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QList<ovZone>> lists = c.in;
        // The matching rewrites the lists in place through these pointers, so the outer list must
        // not grow or shrink while they are in use. Working on a copy keeps the table of cases
        // unchanged.
        QList<QList<ovZone>*> pointers;
        for (QList<ovZone>& l : lists)
            pointers << &l;
        impl->_match_zone_names(pointers);
        for (int i = 0; i < lists.size(); ++i) {
            EXPECT_EQ(names(lists[i]), c.names[i]) << i;
            EXPECT_EQ(positions(lists[i]), c.positions[i]) << i;
        }
    }
    // One list is left alone.
    QList<ovZone> single = {zone("b", 5), zone("a", 1)};
    // Neither sorted by position nor renamed: with no second list there is nothing to agree on.
    impl->_match_zone_names({&single});
    EXPECT_EQ(names(single), (QStringList{"b", "a"}));
}

TEST_F(ZoneNames, TwoMastersWithShiftedZonesGetTheSameNames)
{
    // Two masters' hinting records with the same zones at different heights, in different orders,
    // through the rebuild's steps: per master, then matched with the first master as reference.
    ts::Font* f = package->font;
    addGlyph(f, "h", 0, 720);
    addGlyph(f, "p", -200, 480);
    f->rebuildMaps();
    ts::FontHinting light, bold;
    light.t1zones = {tsZone(720, 12, true), tsZone(480, 10, true), tsZone(0, -12, false), tsZone(-200, -10, false)};
    light.t1stemsH = {tsStem("", 60), tsStem("", 70)};
    light.stemH = 60;
    // Before matching, the bold top zones are xhgt, asc, T1 in record order. 500 equals this
    // master's own x-height, 730 is 10 from the top of "h", and 640 is near no key height. -215 is
    // exactly 15 from the bottom of "p", so it still becomes dsc.
    bold.t1zones = {tsZone(500, 14, true), tsZone(-215, -10, false), tsZone(730, 14, true), tsZone(0, -14, false),
                    tsZone(640, 10, true)};
    bold.t1stemsH = {tsStem("", 120), tsStem("", 140)};
    bold.stemH = 120;
    PackageMaster a(QStringLiteral("Light")), b(QStringLiteral("Bold"));
    a.xHeight = 480;
    a.capsHeight = 680;
    b.xHeight = 500;
    b.capsHeight = 700;
    impl->_update_stems(light, a, true);
    impl->_update_zones_from_zones(light, a, true);
    impl->_update_stems(bold, b, true);
    impl->_update_zones_from_zones(bold, b, true);
    // Top and bottom zones are matched separately. The light list comes first and so sets the
    // order: the bold tops change from xhgt, asc to asc, xhgt.
    impl->_match_zone_names({&a.fontZonesT, &b.fontZonesT});
    impl->_match_zone_names({&a.fontZonesB, &b.fontZonesB});
    EXPECT_EQ(names(a.fontZonesT), (QStringList{"asc", "xhgt"}));
    // The bold master's extra zone, named by its own count, stays after the shared ones.
    EXPECT_EQ(names(b.fontZonesT), (QStringList{"asc", "xhgt", "T1"}));
    EXPECT_EQ(positions(b.fontZonesT), (QList<double>{730, 500, 640}));
    EXPECT_EQ(names(a.fontZonesB), names(b.fontZonesB));
    EXPECT_EQ(names(a.fontZonesB), (QStringList{"base", "dsc"}));
    // Stems need no matching step: each master's standard width takes the fixed name and the rest
    // are numbered, so both lists agree.
    EXPECT_EQ(names(a.fontStemsH), (QStringList{"Hstem=60", "H1=70"}));
    EXPECT_EQ(names(b.fontStemsH), (QStringList{"Hstem=120", "H1=140"}));
}

// A Glyphs source of two masters whose zones lie at different heights, listed in different orders,
// opened as a font object: both masters' zones carry the same names in the same order and become
// zone guidelines of those names.
TEST(ZoneNamesOpened, TwoMasterSourceSharesZoneNames)
{
    modeltest::initStorage();
    ovGlyph::initStaticData();
    // The source has no glyphs, so the names come from each master's metrics. In bold, 740, 700,
    // 500 and -215 equal its ascender, capital height, x-height and descender, while 600 is 100
    // from the nearest of them and gets a number.
    const std::string text = R"({
fontMaster = (
{id = L; name = Light; weightValue = 300; ascender = 720; capHeight = 680; xHeight = 480; descender = -200;
 alignmentZones = ("{720, 12}", "{680, 12}", "{480, 10}", "{0, -12}", "{-200, -10}");
 horizontalStems = (60, 70);},
{id = B; name = Bold; weightValue = 700; ascender = 740; capHeight = 700; xHeight = 500; descender = -215;
 alignmentZones = ("{500, 14}", "{-215, -10}", "{740, 14}", "{0, -14}", "{700, 14}", "{600, 10}");
 horizontalStems = (120, 140);}
);
unitsPerEm = 1000;
})";
    std::istringstream in(text);
    glyphs::Parser parser(&in, std::string());
    ASSERT_TRUE(parser.go(ts::Options()));
    ASSERT_FALSE(parser.packages().empty());
    // Moved out of the parser, so this test owns the package and keeps it alive beyond the handle
    // in the block below.
    std::unique_ptr<ts::Package> package = std::move(parser.packages().front());
    ASSERT_EQ(package->font->masterHintings.size(), 2u);
    {
        // The handle lives in its own block so that it is gone before the static glyph data is
        // destroyed and before the package is.
        ovPackage font(package.get());
        PackageImpl* impl = packageImplOf(font);
        ASSERT_TRUE(impl);
        PackageMaster* light = impl->findMaster(QStringLiteral("Light"));
        PackageMaster* bold = impl->findMaster(QStringLiteral("Bold"));
        ASSERT_TRUE(light && bold);
        EXPECT_EQ(names(light->fontZonesT), (QStringList{"asc", "caps", "xhgt"}));
        EXPECT_EQ(names(bold->fontZonesT), (QStringList{"asc", "caps", "xhgt", "T1"}));
        EXPECT_EQ(positions(bold->fontZonesT), (QList<double>{740, 700, 500, 600}));
        EXPECT_EQ(names(light->fontZonesB), (QStringList{"base", "dsc"}));
        EXPECT_EQ(names(bold->fontZonesB), (QStringList{"base", "dsc"}));
        EXPECT_EQ(positions(bold->fontZonesB), (QList<double>{0, -215}));
        // The TrueType lists borrow the PostScript zones and are matched the same way.
        EXPECT_EQ(names(light->ttZonesT), names(light->fontZonesT));
        EXPECT_EQ(names(bold->ttZonesB), names(bold->fontZonesB));

        for (PackageMaster* m : {light, bold}) {
            SCOPED_TRACE(m->name.toStdString());
            QStringList guides;
            for (const ovObject& o : m->guidelines) {
                // The guideline list holds general objects; those that are not guidelines, or are
                // guidelines without a zone, are passed over.
                ovGuideLine g(o);
                if (g.isValid() && g.isZone())
                    guides << g.name() + QLatin1Char('@') + QString::number(g.centerPoint().y());
            }
            QStringList expected;
            // Guidelines are expected with the top zones first, then the bottom ones, each at its
            // zone's position. For Light that is asc@720, caps@680, xhgt@480, base@0, dsc@-200.
            for (const QList<ovZone>* list : {&m->fontZonesT, &m->fontZonesB})
                for (const ovZone& z : *list)
                    expected << z.name + QLatin1Char('@') + QString::number(z.position);
            EXPECT_EQ(guides, expected);
            // Reading the guidelines back gives the same zones.
            QList<ovZone> top, bottom;
            impl->_update_zones_from_guidelines(*m, top, bottom);
            EXPECT_EQ(names(top), names(m->fontZonesT));
            EXPECT_EQ(names(bottom), names(m->fontZonesB));
        }
        // No stem becomes Hstem here, unlike in the test above where the record sets a standard
        // width; both are numbered in source order.
        EXPECT_EQ(names(light->fontStemsH), (QStringList{"H1=60", "H2=70"}));
    }
    ovGlyph::destroyStaticData();
}

TEST(FindStem, ByNameThenByWidth)
{
    QList<ovStem> stems;
    // The third stem's name equals the second one's width, and the first and last share a width,
    // so the cases can tell which rule decided.
    for (const auto& s : {std::make_pair("Hstem", 80.0), std::make_pair("H1", 90.0), std::make_pair("90", 100.0),
                          std::make_pair("stem.b", 80.0)}) {
        ovStem stem;
        stem.name = QString::fromUtf8(s.first);
        stem.width = s.second;
        stems << stem;
    }
    // An exact name wins over a width: "90" finds the stem named so, not the one 90 wide.
    // Otherwise the text is read as a number, so "1e2" finds width 100 and "80" the first of two
    // equal widths. Relaxed search also accepts part of a name: "tem" finds Hstem. Case matters,
    // and -1 means no match.
    const struct {
        const char* text;
        bool relaxed;
        int index;
    } cases[] = {{"H1", false, 1}, {"80", false, 0}, {"90", false, 2}, {"tem", true, 0}, {"tem", false, -1},
                 {"stem.b", false, 3}, {"hstem", false, -1}, {"100", true, 2}, {"1e2", false, 2}, {"", true, 0},
                 {"x", false, -1}, {"85", false, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PackageImpl::findStem(stems, QString::fromUtf8(c.text), c.relaxed), c.index) << c.text << c.relaxed;
}
