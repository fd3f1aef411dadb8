// Zone names unique within a list, the zone lists of several masters brought to the same names in
// the same order, and stems found by name or width.
#include "model_test_helpers.h"

#include "model/ovglyph.h"
#include "model/ovhinting.h"
#include "model/ovpackage.h"
#include "model/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The style is still written to after its remove() call, so both remove() calls have to come after
// the package has taken the two objects, and the package is what keeps them usable from then on.
std::unique_ptr<ts::Package> emptyPackage()
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    package->style->metrics.upm = 1000;
    return package;
}

// Sets only the name and the position; every other field stays as ovZone's constructor leaves it.
ovZone zone(const char* name, double position)
{
    ovZone z;
    z.name = QString::fromUtf8(name);
    z.position = position;
    return z;
}

// Keeps list order, so comparing the result with an expected list checks the order of the zones as
// well as their names.
QStringList names(const QList<ovZone>& zones)
{
    QStringList out;
    for (const ovZone& z : zones)
        out << z.name;
    return out;
}

QList<double> positions(const QList<ovZone>& zones)
{
    QList<double> out;
    for (const ovZone& z : zones)
        out << z.position;
    return out;
}

// The static glyph data must exist before the package is built. The ts::Package is owned here,
// while font and impl only lead into it, so impl is valid only as long as the package stands.
class ZoneNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = emptyPackage();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
    }
    void TearDown() override
    {
        // The handle is emptied while the static data and the package still exist; the package
        // itself goes later, with the fixture's members.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

// The last zone with a name keeps it and earlier ones are renamed. A numeric suffix is replaced by
// the lowest free number, so the first of two "v.2" becomes "v.1", while "a.b" has no number to
// replace and becomes "a.b.1". In the row "x", "x.1", "x" the first gets "x.2", because "x.1" is
// taken further on. Unnamed zones are numbered from the prefix.
TEST_F(ZoneNames, NamesBecomeUniqueWithinTheList)
{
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

// Each row gives the expected names and positions per list, since matching both renames and
// reorders. In "nearest unnamed" the zone at 745 moves into the slot of "asc" at 750 but stays
// unnamed, and 180 is left for the end. In "too far for the nearest" the gap is 110, and the zone
// takes the name "asc" by order instead.
TEST_F(ZoneNames, MastersShareNamesAndOrder)
{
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
        // Matching changes the lists in place, so it works on a copy of the constant row. The
        // pointers taken below lead into this copy, which must not grow or shrink until the checks
        // are done.
        QList<QList<ovZone>> lists = c.in;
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
    // The positions 5 and 1 are out of order, so any sorting of a lone list would show.
    impl->_match_zone_names({&single});
    EXPECT_EQ(names(single), (QStringList{"b", "a"}));
}

// A name wins over a width: "90" finds the third stem by name although the second is 90 wide.
// Among equal widths the first stem wins, so "80" gives index 0 and not 3. Only the relaxed search
// accepts part of a name, and there the empty text matches the first stem. Width text is read as a
// number, so "1e2" finds 100, but 85 finds neither 80 nor 90.
TEST(FindStem, ByNameThenByWidth)
{
    QList<ovStem> stems;
    for (const auto& s : {std::make_pair("Hstem", 80.0), std::make_pair("H1", 90.0), std::make_pair("90", 100.0),
                          std::make_pair("stem.b", 80.0)}) {
        ovStem stem;
        stem.name = QString::fromUtf8(s.first);
        stem.width = s.second;
        stems << stem;
    }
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
