// The current master's hinting data into font data: gasp ranges from the smoothing sizes, standard
// stems, zones from the lists or the zone guidelines, programs of a copy, and exported fonts read by
// fontTools; the harmonisation of stem sizes per pixel count.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// Checks how the current master's hinting data gets into a target package and from there into
// exported fonts. The tests fill a PackageMaster reached through packageImplOf, call
// store_hinting_data and read the target's FontHinting back; the export test then writes that
// package and lets outside tools read the result. Values must be stored before the writer runs,
// since the writer takes the package and not the master. The later tests work on plain stem lists,
// which optimizeStemData changes in place.
std::unique_ptr<ts::Package> emptyPackage(double upm)
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    package->style->metrics.upm = upm;
    return package;
}

// Returns null when the parser rejects the file, so a caller has to check the result before
// wrapping it. The 1000 units given here are only a starting value for the package that the parser
// fills.
std::unique_ptr<ts::Package> openFont(const char* path)
{
    auto package = emptyPackage(1000);
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if (!parser.go({}))
        return nullptr;
    package->style->autoCorrection();
    return package;
}

// Leaves the program empty, so a test that needs an entry in it adds one itself.
ovStem stem(const char* name, double width)
{
    ovStem s;
    s.name = QString::fromUtf8(name);
    s.width = width;
    return s;
}

ovZone zone(const char* name, double position, double width)
{
    ovZone z;
    z.name = QString::fromUtf8(name);
    z.position = position;
    z.width = width;
    return z;
}

using Ranges = std::vector<std::pair<int, int>>;

// Flattens the records to pairs, so that one comparison covers the number of ranges, their order
// and both values of each.
Ranges rangesOf(const ts::FontHinting& h)
{
    Ranges out;
    for (const ts::GaspRecord& g : h.gasp)
        out.emplace_back(g.rangeMaxPPEM, g.rangeGaspBehavior());
    return out;
}

// Storage and the static glyph data are set up afresh for each test, before a test body makes its
// first ovPackage.
class HintingData : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_F(HintingData, GaspRangesFollowTheSmoothingSizesAndTheStandardStem)
{
    // An invalid QVariant leaves the key out of the master, which differs from a stored 0, and a
    // null stemName means no stems. In the flags 0x5 is grid fitting without grey, 0x7 adds grey
    // and 0xF adds symmetric smoothing. For a stem of 31 in 1000 units, 1330 / 31 is 42.9, rounded
    // up to 43, less one gives 42; for 80 in 2048 units, 34.05 goes up to 35 and gives 34.
    const struct {
        QVariant noSmoothing, horizontal;
        const char* stemName;
        double stemWidth, upm;
        Ranges ranges;
    } cases[] = {
        {QVariant(), QVariant(), nullptr, 0, 1000, {{65535, 0xF}}},
        {8, 20, nullptr, 0, 1000, {{8, 0x5}, {20, 0x7}, {65535, 0xF}}},
        {20, 12, nullptr, 0, 1000, {{20, 0x5}, {65535, 0xF}}},
        // Computed from the standard stem: ceil(1000 * 1.33 / 80) - 1.
        {0, 0, "hstem", 80, 1000, {{16, 0x7}, {65535, 0xF}}},
        {0, 0, "Hstem", 80, 1000, {{16, 0x7}, {65535, 0xF}}},
        {0, 0, "ps.hstem", 80, 1000, {{16, 0x7}, {65535, 0xF}}},
        // Not above 3% of the em.
        {0, 0, "hstem", 30, 1000, {{65535, 0xF}}},
        {0, 0, "hstem", 31, 1000, {{42, 0x7}, {65535, 0xF}}},
        {0, 0, "thin", 80, 1000, {{65535, 0xF}}},
        {0, 0, "hstem", 80, 2048, {{34, 0x7}, {65535, 0xF}}},
        // A computed size not above the monochrome one makes no range.
        {40, 0, "hstem", 80, 1000, {{40, 0x5}, {65535, 0xF}}},
        {QStringLiteral("9"), QStringLiteral("x"), nullptr, 0, 1000, {{9, 0x5}, {65535, 0xF}}},
        {-3, 0, nullptr, 0, 1000, {{65535, 0xF}}},
        // Both at the top size: the last one set wins.
        {65535, 0, nullptr, 0, 1000, {{65535, 0x5}}},
        {70000, 0, nullptr, 0, 1000, {{65535, 0x5}}},
    };
    for (const auto& c : cases) {
        // The "-" is needed because a null stemName can't be appended to a string.
        SCOPED_TRACE(c.noSmoothing.toString().toStdString() + "/" + c.horizontal.toString().toStdString() + " " +
                     (c.stemName ? c.stemName : "-") + " " + std::to_string(c.stemWidth));
        auto package = emptyPackage(c.upm);
        ovPackage font(package.get());
        PackageMaster& m = packageImplOf(font)->currentMaster();
        if (c.noSmoothing.isValid())
            m.otherData.insert(QStringLiteral("TtNoSmoothing"), c.noSmoothing);
        if (c.horizontal.isValid())
            m.otherData.insert(QStringLiteral("TtHorizSmoothing"), c.horizontal);
        // The wide stem comes first on purpose: the standard stem has to be found by its name, not
        // by its place. Taking the 200 instead of the 80 would give a limit of 6 where the table
        // expects 16.
        if (c.stemName)
            m.fontStemsH << stem("wide", 200) << stem(c.stemName, c.stemWidth);
        package->font->hinting.gasp.resize(3);
        // The package is its own target here. The three records put there just before have to be
        // replaced, or the comparison of the whole list fails.
        font.store_hinting_data(package.get(), false);
        EXPECT_EQ(rangesOf(package->font->hinting), c.ranges);
    }
}

TEST_F(HintingData, StemsZonesParametersAndProgramsReachTheTarget)
{
    auto package = emptyPackage(1000);
    package->font->hinting.cvt = {1, 2};
    package->font->hinting.fpgm = {3};
    package->font->hinting.prep = {4, 5, 6};
    ovPackage font(package.get());
    PackageImpl* impl = packageImplOf(font);
    PackageMaster& m = impl->currentMaster();
    // The "std." stem ends up as the single value stemH and is not repeated among the PostScript
    // stems, so only H1 is left in t1stemsH.
    m.fontStemsH << stem("std.Hstem", 85) << stem("H1", 80);
    // Unlike "std.Hstem", "bold.Vstem" sets the standard value 95 and also stays in the list. The
    // stem of width 0 stays too, which makes the three entries expected in t1stemsV.
    m.fontStemsV << stem("V1", 90) << stem("bold.Vstem", 95) << stem("V2", 0);
    m.ttStemsH << stem("std.Hstem", 70);
    m.ttStemsV << stem("x", 60);
    // A program maps a pixel count to the size where it begins, so this entry reads as 2 pixels
    // from size 17.
    m.ttStemsV.back().program.insert(2, 17);
    m.ttZonesT << zone("asc", 750, 12);
    m.ttZonesB << zone("base", 0, 10);
    m.fontZonesT << zone("xhgt", 500, 10);
    m.fontZonesB << zone("dsc", -250, 12);
    m.familyZonesT << zone("fam", 700, 8);
    m.hintingParameters.maxStorage = 70000;
    m.hintingParameters.maxStackElements = 300;
    m.hintingParameters.blueShift = 5;
    m.hintingParameters.lowestRecPPEM = 11;

    // A reference into the target, so the checks after the call see what was stored. The sizes and
    // the stemV of 33 set through it are stale values that the call has to replace.
    ts::FontHinting& own = package->font->hinting;
    own.stemsH.resize(4);
    own.t1zones.resize(7);
    own.stemV = 33;
    font.store_hinting_data(package.get(), false);
    EXPECT_EQ(own.stemH, 85);
    EXPECT_EQ(own.stemV, 95);
    ASSERT_EQ(own.t1stemsH.size(), 1u);
    EXPECT_EQ(own.t1stemsH[0].value, 80);
    ASSERT_EQ(own.t1stemsV.size(), 3u);
    // TrueType stems are plain lists: a "std." name is kept as a stem.
    ASSERT_EQ(own.stemsH.size(), 1u);
    EXPECT_EQ(own.stemsH[0].name, "std.Hstem");
    ASSERT_EQ(own.stemsV.size(), 1u);
    EXPECT_EQ(own.stemsV[0].program.at(2), 17);
    // The TrueType zones arrive as one list, top zones before bottom ones, and the top flag tells
    // them apart. The PostScript zones go to t1zones in the same order.
    ASSERT_EQ(own.zones.size(), 2u);
    EXPECT_TRUE(own.zones[0].top);
    EXPECT_FALSE(own.zones[1].top);
    ASSERT_EQ(own.t1zones.size(), 2u);
    EXPECT_EQ(own.t1zones[0].name, "xhgt");
    EXPECT_EQ(own.t1zones[1].position, -250);
    ASSERT_EQ(own.familyZones.size(), 1u);
    // The target field holds 16 bits, so 70000 - 65536 = 4464 is left.
    EXPECT_EQ(own.maxp.maxStorage, 4464) << "low 16 bits of 70000";
    EXPECT_EQ(own.maxp.maxStackElements, 300);
    EXPECT_EQ(own.blueShift, 5u);
    // The lowest recommended size is carried in extra1.
    EXPECT_EQ(own.extra1, 11);
    EXPECT_EQ(own.cvt, (std::vector<char>{1, 2})) << "the font's own programs stay";

    // A copy prepared for export gets the font's programs in place of its own.
    auto copy = emptyPackage(1000);
    // The copy starts with other programs and an empty fpgm, so the checks can tell replaced
    // contents from contents that were there before.
    copy->font->hinting.cvt = {9, 9, 9};
    copy->font->hinting.prep = {8};
    font.store_hinting_data(copy.get(), false);
    EXPECT_EQ(copy->font->hinting.cvt, (std::vector<char>{1, 2}));
    EXPECT_EQ(copy->font->hinting.fpgm, (std::vector<char>{3}));
    EXPECT_EQ(copy->font->hinting.prep, (std::vector<char>{4, 5, 6}));
    EXPECT_EQ(copy->font->hinting.stemH, 85);

    // From the zone guidelines the PostScript zones are those the guidelines show, and the
    // master's own lists stay as they were.
    impl->_convert_zones_to_guidelines(m, {zone("cap", 700, 15)}, {zone("base", 0, 20), zone("low", -120, 5)});
    // With true as the second argument the PostScript zones come from the guidelines made just
    // above: one top zone and two bottom zones.
    font.store_hinting_data(copy.get(), true);
    // Refers to the copy's live list, so it has to be read before the next store_hinting_data call
    // changes that list.
    const std::vector<ts::Zone>& fromGuides = copy->font->hinting.t1zones;
    ASSERT_EQ(fromGuides.size(), 3u);
    EXPECT_EQ(fromGuides[0].name, "cap");
    EXPECT_TRUE(fromGuides[0].top);
    EXPECT_EQ(fromGuides[0].position, 700);
    EXPECT_EQ(fromGuides[0].width, 15);
    EXPECT_FALSE(fromGuides[2].top);
    EXPECT_EQ(fromGuides[2].position, -120);
    EXPECT_EQ(m.fontZonesT.size(), 1);
    EXPECT_EQ(m.fontZonesT[0].name, QStringLiteral("xhgt"));
    // Going back to the lists must also drop the three guideline zones: two are expected, not
    // five.
    font.store_hinting_data(copy.get(), false);
    ASSERT_EQ(copy->font->hinting.t1zones.size(), 2u);
    EXPECT_EQ(copy->font->hinting.t1zones[0].name, "xhgt");

    // Nothing happens without a target or a font behind the handle.
    ovPackage().store_hinting_data(copy.get(), false);
    font.store_hinting_data(nullptr, false);
}

TEST_F(HintingData, ExportedFontsCarryTheMastersValues)
{
    const char* path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    // The test depends on an installed font and is skipped, not failed, on a machine without it.
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = openFont(path);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    PackageMaster& m = packageImplOf(font)->currentMaster();
    // Assigning replaces the zones that came with the font, so the numbers expected below depend
    // on these values alone.
    m.fontZonesT = {zone("xhgt", 480, 12), zone("caps", 690, 14)};
    m.fontZonesB = {zone("base", 0, 12), zone("dsc", -230, 10)};
    m.familyZonesT.clear();
    m.familyZonesB.clear();
    m.fontStemsH = {stem("Hstem", 78), stem("H1", 84), stem("H2", 92)};
    m.fontStemsV = {stem("Vstem", 88), stem("V1", 96)};
    m.hintingParameters.blueScale = 0.05;
    m.hintingParameters.blueShift = 6;
    m.hintingParameters.blueFuzz = 0;
    m.otherData.insert(QStringLiteral("TtNoSmoothing"), 8);
    m.otherData.insert(QStringLiteral("TtHorizSmoothing"), 20);
    // Has to come before the writers below, which read the package's FontHinting.
    font.store_hinting_data(package.get(), false);

    const QString dir = modeltest::tempDir();
    // The same stored data is written in both flavours, because each carries a different part of
    // it.
    for (const bool cff : {false, true}) {
        SCOPED_TRACE(cff ? "CFF" : "TrueType");
        std::stringstream out;
        ot::Writer w(*package, &out);
        ot::Writer::Settings s;
        s.cff = cff;
        s.glyphNames = 1;
        ASSERT_TRUE(w.go(s, false));
        // The process id keeps test runs going on at the same time from writing to each other's
        // files.
        const QString file = dir + QStringLiteral("/hinting_data_%1_%2.%3")
                                       .arg(::getpid())
                                       .arg(cff ? QStringLiteral("cff") : QStringLiteral("tt"))
                                       .arg(cff ? QStringLiteral("otf") : QStringLiteral("ttf"));
        {
            // The inner block closes the stream, so the whole font is on disk before other
            // programs open it.
            std::ofstream os(file.toStdString(), std::ios::binary);
            os << out.str();
        }
        QByteArray report;
        // A failure here is recorded without ending the test, so the fontTools values are still
        // compared.
        EXPECT_EQ(modeltest::runProgram(QStringLiteral("ots-sanitize"), {file, file + QStringLiteral(".ots")}, &report,
                                        QByteArray()),
                  0)
            << report.toStdString();
        QByteArray got;
        // Stops the test on failure, since without the JSON there is nothing to compare. The
        // script sorts the gasp ranges by size, which makes their order in the output fixed.
        ASSERT_EQ(modeltest::runPython(
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, json\n"
                                      "from fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1])\n"
                                      "r = {}\n"
                                      "if 'gasp' in f:\n"
                                      "    r['gasp'] = sorted([k, v] for k, v in f['gasp'].gaspRange.items())\n"
                                      "if 'CFF ' in f:\n"
                                      "    p = f['CFF '].cff.topDictIndex[0].Private\n"
                                      "    for k in ('BlueValues', 'OtherBlues', 'StdHW', 'StdVW', 'StemSnapH',\n"
                                      "              'StemSnapV', 'BlueScale', 'BlueShift', 'BlueFuzz'):\n"
                                      "        r[k] = getattr(p, k, None)\n"
                                      "print(json.dumps(r))\n"),
                       file},
                      &got),
                  0);
        const QJsonObject r = QJsonDocument::fromJson(got).object();
        // The gasp table is the TrueType rasteriser's; CFF fonts are written without it.
        if (!cff) {
            EXPECT_EQ(QJsonDocument(r.value(QStringLiteral("gasp")).toArray()).toJson(QJsonDocument::Compact),
                      QByteArray("[[8,5],[20,7],[65535,15]]"));
            continue;
        }
        // Gives arrays and numbers one textual form. QByteArray::number drops trailing zeros, so
        // 78.0 compares as "78" and 0.05 as "0.05".
        auto text = [&](const char* key) {
            const QJsonValue v = r.value(QLatin1String(key));
            return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                               : QByteArray::number(v.toDouble());
        };
        // Each zone becomes a pair of edges, lower one first. A top zone grows upwards from its
        // position, 480 + 12 = 492, and a bottom zone downwards, 0 - 12 = -12.
        EXPECT_EQ(text("BlueValues"), QByteArray("[-12,0,480,492,690,704]"));
        // Bottom zones other than the baseline belong in OtherBlues: -230 with width 10 gives -240
        // and -230.
        EXPECT_EQ(text("OtherBlues"), QByteArray("[-240,-230]"));
        EXPECT_EQ(text("StdHW"), QByteArray("78"));
        EXPECT_EQ(text("StdVW"), QByteArray("88"));
        // The standard width leads the snap list as well as standing alone in StdHW.
        EXPECT_EQ(text("StemSnapH"), QByteArray("[78,84,92]"));
        EXPECT_EQ(text("StemSnapV"), QByteArray("[88,96]"));
        EXPECT_EQ(text("BlueScale"), QByteArray("0.05"));
        EXPECT_EQ(text("BlueShift"), QByteArray("6"));
        EXPECT_EQ(text("BlueFuzz"), QByteArray("0"));
    }
}

TEST_F(HintingData, NearStemSizesSwitchTogether)
{
    auto package = emptyPackage(1000);
    ovPackage font(package.get());
    QList<ovStem> horizontal = {stem("a", 80), stem("b", 86)};
    QList<ovStem> vertical;
    // An old entry that must not survive: the result for 5 pixels is 55, not 3.
    horizontal[1].program.insert(5, 3);
    font.optimizeStemData(horizontal, vertical);
    // 2 pixels: sizes 19 and 18, one group at the quadratic mean 18 (685 / 2 = 342 in integers).
    EXPECT_EQ(horizontal[0].program, (QMap<int, int>{{2, 18}, {3, 31}, {4, 43}, {5, 55}, {6, 67}, {7, 79}, {8, 91}}));
    // There is no entry for 2 pixels because the group's 18 is already this stem's own size. At 8
    // pixels the expected numbers fit own sizes of 94 and 88: (8836 + 7744) / 2 = 8290, whose root
    // is 91 when rounded.
    EXPECT_EQ(horizontal[1].program, (QMap<int, int>{{3, 31}, {4, 43}, {5, 55}, {6, 67}, {7, 79}, {8, 91}}));

    // A stem alone in its group keeps no entry, and a zero-width stem has sizes 0 everywhere; the
    // second list takes part in the same groups.
    QList<ovStem> first = {stem("thin", 20), stem("none", 0)};
    QList<ovStem> second = {stem("v", 80), stem("w", 86)};
    font.optimizeStemData(first, second);
    EXPECT_TRUE(first[0].program.isEmpty());
    EXPECT_TRUE(first[1].program.isEmpty());
    EXPECT_EQ(second[0].program.value(2), 18);
    EXPECT_EQ(second[1].program.value(8), 91);

    // The em of the font counts: at 2000 units the same stems are twice as far apart in size.
    auto large = emptyPackage(2000);
    ovPackage wide(large.get());
    // In a 2000-unit em 160 is the same share as 80 in 1000, so 2 pixels again begin at 18.
    QList<ovStem> scaled = {stem("a", 160), stem("b", 172)};
    QList<ovStem> none;
    wide.optimizeStemData(scaled, none);
    EXPECT_EQ(scaled[0].program.value(2), 18);

    // Empty lists and the reset.
    QList<ovStem> e1, e2;
    font.optimizeStemData(e1, e2);
    // The programs filled in by the first call are still there, so the reset has something to
    // clear.
    font.resetStemData(horizontal, vertical);
    EXPECT_TRUE(horizontal[0].program.isEmpty());
    EXPECT_TRUE(horizontal[1].program.isEmpty());
    // Without a font behind the handle the em is 1000.
    QList<ovStem> free = {stem("a", 80), stem("b", 86)};
    ovPackage().optimizeStemData(free, none);
    EXPECT_EQ(free[0].program.value(2), 18);
}

TEST(StemSizeOrder, ComparesBySize)
{
    // Only the sign of the result counts. The first field decides: with equal sizes the other two
    // differ and the result is still 0, and negative sizes compare as signed numbers, -1 above
    // -300.
    EXPECT_LT(comparestemdata({3, 0, 1}, {5, 9, 0}), 0);
    EXPECT_EQ(comparestemdata({5, 0, 1}, {5, 9, 0}), 0);
    EXPECT_GT(comparestemdata({-1, 0, 1}, {-300, 0, 0}), 0);
}
