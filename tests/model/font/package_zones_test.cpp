// Zones and stems of a master: taken from the CFF Private dicts of TeX Gyre fonts (against
// fontTools' reading) and stored back into font-data lists that give the same values, and the value
// operations of zones and stems.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Stem.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Zone.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTransform>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

// Reads a font file into a fresh package, which becomes the sole owner of style and font once the
// two remove() calls have given up the creator's references. A file that cannot be parsed yields
// nullptr, so the caller asserts on the pointer first. The names are completed after the read
// because they depend on what the parser stored.
std::unique_ptr<ts::Package> openFont(const char* path)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if (!parser.go({}))
        return nullptr;
    package->style->autoCorrection();
    return package;
}

// A key missing from the JSON arrives as an undefined value, whose toArray() is empty. An absent
// Private dict array and an empty one therefore compare as the same empty list.
std::vector<double> numbers(const QJsonValue& v)
{
    std::vector<double> out;
    for (const QJsonValue& x : v.toArray())
        out.push_back(x.toDouble());
    return out;
}

using Pairs = std::vector<std::pair<double, double>>;

// The test i + 1 < size() is safe for an empty list, where size() - 1 would wrap around. An odd
// last number has no partner and is left out.
Pairs pairsOf(const std::vector<double>& flat)
{
    Pairs out;
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
        out.emplace_back(flat[i], flat[i + 1]);
    return out;
}

class PackageZonesOracle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(PackageZonesOracle, PrivateDictZonesAndStemsEqualFontToolsBothWays)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    QByteArray out;
    ASSERT_EQ(modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/cff_private.py"), QString::fromUtf8(path)},
                                   &out),
              0);
    const QJsonObject expected = QJsonDocument::fromJson(out).object();
    std::unique_ptr<ts::Package> package = openFont(path);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    // This reference points into the private object, so the font handle above must outlive every
    // use of m.
    PackageMaster& m = packageImplOf(font)->currentMaster();

    // Every alignment zone as the (lower, upper) pair the Private dict gives.
    Pairs zones;
    // A top zone's position is its lower edge and the width reaches upwards; a bottom zone's
    // position is its upper edge and the width reaches downwards. A bottom zone at 0 with width 10
    // thus becomes (-10, 0).
    for (const ovZone& z : m.fontZonesT)
        zones.emplace_back(z.position, z.position + z.width);
    for (const ovZone& z : m.fontZonesB)
        zones.emplace_back(z.position - z.width, z.position);
    // The two arrays do not split into top and bottom: the first BlueValues pair is the baseline
    // zone, which is a bottom zone, and OtherBlues holds further bottom zones. Both sides are
    // therefore merged and sorted before they are compared.
    Pairs wanted = pairsOf(numbers(expected.value(QStringLiteral("BlueValues"))));
    for (const auto& p : pairsOf(numbers(expected.value(QStringLiteral("OtherBlues")))))
        wanted.push_back(p);
    std::sort(zones.begin(), zones.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(zones, wanted);

    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "H" : "V");
        const QList<ovStem>& stems = horizontal ? m.fontStemsH : m.fontStemsV;
        const QString stdKey = horizontal ? QStringLiteral("StdHW") : QStringLiteral("StdVW");
        const QString snapKey = horizontal ? QStringLiteral("StemSnapH") : QStringLiteral("StemSnapV");
        std::vector<ts::Stem> stored;
        // One call gives both results: the return value is the standard width, with -1 when there
        // is none, and the list receives the stems that belong in the snap array.
        const double standard = _store_stems(stems, stored, true, horizontal);
        EXPECT_EQ(standard, expected.value(stdKey).isNull() ? -1 : expected.value(stdKey).toDouble());
        std::vector<double> widths;
        for (const ts::Stem& s : stored)
            widths.push_back(s.value);
        EXPECT_EQ(widths, numbers(expected.value(snapKey)));
    }

    // Stored back, the font-data lists give the same Private dict arrays.
    ts::FontHinting back = package->font->hinting;
    back.t1zones.clear();
    _store_zones(m.fontZonesT, back.t1zones, true);
    _store_zones(m.fontZonesB, back.t1zones, false);
    std::vector<double> blues, others;
    back.getBlueValues(blues);
    back.getOtherBlues(others);
    EXPECT_EQ(blues, numbers(expected.value(QStringLiteral("BlueValues"))));
    EXPECT_EQ(others, numbers(expected.value(QStringLiteral("OtherBlues"))));

    // The fallbacks 0.039625, 7 and 1 are the defaults the CFF format defines for these operators,
    // which a font may omit from its Private dict.
    EXPECT_DOUBLE_EQ(m.hintingParameters.blueScale, expected.value(QStringLiteral("BlueScale")).toDouble(0.039625));
    EXPECT_EQ(int(m.hintingParameters.blueShift), expected.value(QStringLiteral("BlueShift")).toInt(7));
    EXPECT_EQ(int(m.hintingParameters.blueFuzz), expected.value(QStringLiteral("BlueFuzz")).toInt(1));
}

INSTANTIATE_TEST_SUITE_P(TexGyre, PackageZonesOracle,
                         ::testing::Values("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-bolditalic.otf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-regular.otf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-italic.otf"));

ovZone zone(const char* name, double position, double width)
{
    ovZone z;
    z.name = QString::fromUtf8(name);
    z.position = position;
    z.width = width;
    return z;
}

// Width is looked at first: 20 makes a zone top even when it is called "Base" and lies at -5. At
// zero width a known name decides, whatever the position: "XHGT" and "tall" are top at -5, "Base"
// and "bottom" are bottom at 500. With other names or none, a position above zero means top, so 3
// is top while 0 and -3 are bottom.
TEST(ZoneValues, TopOrBottomByWidthNameAndPosition)
{
    const struct {
        const char* name;
        double position, width;
        bool top;
    } cases[] = {{"", 10, 0, true},    {"", 0, 0, false},     {"", -5, 0, false},   {"Base", 500, 0, false},
                 {"XHGT", -5, 0, true}, {"comma", 10, 0, false}, {"tall", -5, 0, true}, {"bottom", 500, 0, false},
                 {"Base", -5, 20, true}, {"other", 3, 0, true},  {"other", -3, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.position));
        EXPECT_EQ(zone(c.name, c.position, c.width).isTop(), c.top);
    }
}

TEST(ZoneValues, NamesTransformsAndTransfer)
{
    // The argument picks the prefix, T or B, and the position follows with at most one decimal, so
    // 12.34 gives "T: 12.3". A zone that already has a name keeps it.
    ovZone top = zone("", 700, 0);
    top.guaranteeName(true);
    EXPECT_EQ(top.name, QStringLiteral("T: 700"));
    ovZone bottom = zone("", -10, 0);
    bottom.guaranteeName(false);
    EXPECT_EQ(bottom.name, QStringLiteral("B: -10"));
    ovZone half = zone("", 12.34, 0);
    half.guaranteeName(true);
    EXPECT_EQ(half.name, QStringLiteral("T: 12.3"));
    ovZone named = zone("x", 5, 0);
    named.guaranteeName(true);
    EXPECT_EQ(named.name, QStringLiteral("x"));

    // Both edges are mapped and the width is taken from the results: 500 and 510 become -500 and
    // -510, so the width turns to -10. For the bottom zone below, the far edge is position minus
    // width.
    ovZone flipped = zone("t", 500, 10);
    flipped.applyTransform(QTransform::fromScale(1, -1), true, true);
    EXPECT_EQ(flipped.position, -500);
    EXPECT_EQ(flipped.width, -10);
    ovZone scaled = zone("b", -10, 11);
    scaled.applyTransform(QTransform::fromScale(1, 0.5), false, true);
    EXPECT_EQ(scaled.position, -5);
    EXPECT_EQ(scaled.width, 6) << "far edge -21 maps to -10.5, rounded away from zero";

    // Reading a font-data zone rounds halves away from zero, 499.5 to 500 and -2.5 to -3, and
    // joins the tags in sorted order. Writing back takes the top flag from the argument.
    ts::Zone source;
    source.name = "xhgt";
    source.position = 499.5;
    source.width = -2.5;
    source.extra[0] = 3;
    source.program[12] = -2;
    source.tags = {"b", "a"};
    ovZone z(&source);
    EXPECT_EQ(z.position, 500);
    EXPECT_EQ(z.width, -3);
    EXPECT_EQ(z.zoneRC, 3);
    EXPECT_EQ(z.program.value(12), -2);
    EXPECT_EQ(z.tags, QStringLiteral("a,b"));
    ts::Zone target;
    z.toZone(&target, false);
    EXPECT_EQ(target.position, 500);
    EXPECT_EQ(target.width, -3);
    EXPECT_FALSE(target.top);
    EXPECT_EQ(target.extra[0], 3);
    EXPECT_EQ(target.program, source.program);
    EXPECT_TRUE(target.tags.empty()) << "tags stay with the application";
    // A null target must be tolerated; reaching the end of the test is the check.
    z.toZone(nullptr, true);
}

TEST(StemValues, PixelSizesNamesAndStandardStems)
{
    ovStem s;
    s.width = 100;
    // At 15 pixels per em a stem of 100 units in 1000 measures 15 * 100 / 1000 = 1.5 pixels. ppm()
    // gives the same until the program has an entry: the 21 stored under 2 then answers for
    // argument 1. A zero width returns 0 instead of dividing by it.
    EXPECT_EQ(s.linear(1000, 1), 15);
    EXPECT_EQ(s.linear(1000, 0), 0);
    EXPECT_EQ(s.ppm(1000, 1), 15);
    s.program.insert(2, 21);
    EXPECT_EQ(s.ppm(1000, 1), 21);
    ovStem zero;
    EXPECT_EQ(zero.linear(1000, 3), 0);

    ts::Stem raw;
    raw.value = 84;
    EXPECT_EQ(ovStem(&raw).name, QStringLiteral("84"));

    ovStem turned;
    turned.width = 80;
    // A quarter turn leaves the width at 80, so it is measured as a length and not as one signed
    // coordinate. With false, the horizontal scale applies: 80 * 0.5 = 40, and the vertical factor
    // 2 has no effect.
    turned.applyTransform(true, QTransform().rotate(90));
    EXPECT_EQ(turned.width, 80);
    turned.applyTransform(false, QTransform::fromScale(0.5, 2));
    EXPECT_EQ(turned.width, 40);

    auto stem = [](const char* name, double w) {
        ovStem st;
        st.name = QString::fromUtf8(name);
        st.width = w;
        return st;
    };
    // In PostScript mode the last stem whose name ends in Hstem, or Vstem for vertical ones, gives
    // the standard width: 90 in the first row and 88 in the second, where the order is reversed.
    // Names starting with "std." are then left out of the stored list. Without PostScript mode
    // every stem is kept and the result is -1, as it is when no name matches.
    const struct {
        QList<ovStem> stems;
        bool postScript, horizontal;
        double standard;
        std::vector<std::string> stored;
    } cases[] = {
        {{stem("std.Hstem", 88), stem("Hstem", 90)}, true, true, 90, {"Hstem"}},
        {{stem("Hstem", 90), stem("std.Hstem", 88)}, true, true, 88, {"Hstem"}},
        {{stem("a.Vstem", 70), stem("Hstem", 90)}, true, false, 70, {"a.Vstem", "Hstem"}},
        {{stem("std.Hstem", 88)}, false, true, -1, {"std.Hstem"}},
        {{stem("x", 1)}, true, true, -1, {"x"}},
    };
    for (const auto& c : cases) {
        // The list starts with one leftover stem, so the comparison also shows that the function
        // replaces its contents rather than adding to them.
        std::vector<ts::Stem> out{ts::Stem()};
        EXPECT_EQ(_store_stems(c.stems, out, c.postScript, c.horizontal), c.standard);
        std::vector<std::string> names;
        for (const ts::Stem& st : out)
            names.push_back(st.name);
        EXPECT_EQ(names, c.stored);
    }
}

} // namespace
