// Font-level glyph services: names for metric expressions, the sample text, automatic kerning
// measured on real outlines (its sign checked against the font's own kerning that fontTools
// reads) and the offset that sets a mark's latch on a base anchor.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

// Calls the font-level services of a package handle and compares their results with independent
// figures or hand-computed ones. Kerning runs on a real font parsed from disk and is skipped where
// that font is not installed; the other tests use a small package built in memory. The fixture
// owns the package and keeps a handle onto it, and tests reach glyphs, layers, anchors and
// guidelines through that handle. Either open() or empty() has to run before a test looks up a
// glyph.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The style and font are handed to the package, then remove() is called once on each. Both stay
// reachable through the package afterwards, and the tests rely on that.
std::unique_ptr<ts::Package> newPackage()
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    return package;
}

class GlyphServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration goes into process-wide objects, so the static flag lets it run once however
        // many tests there are. The glyph static data, by contrast, is set up and destroyed around
        // each test.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        // The handle is dropped first, while the package behind it and the glyph static data still
        // exist.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    bool open(const char* path)
    {
        package = newPackage();
        std::ifstream is(path, std::ios::binary);
        // The parser reads from the stream through a pointer, so the stream is declared before it
        // and outlives it. Parsing is tried only after validate() succeeds, and a failure of
        // either leaves the handle unset.
        ot::Parser parser(*package, &is, 0, 0);
        ot::Parser::Settings s;
        if (!parser.validate() || !parser.go(s))
            return false;
        font = ovPackage(package.get());
        return packageImplOf(font) != nullptr;
    }
    // Makes three glyphs without outlines. The width 500 is set on the glyph and on its one layer,
    // "Regular", and the mark test works out an offset from it.
    void empty()
    {
        package = newPackage();
        for (const char* name : {"base", "mark", "other"}) {
            auto* g = new ts::Glyph(name);
            g->advanceWidth = 500;
            ts::TessaronData* record = g->tsDataCreate();
            record->layers.emplace_back("Regular");
            record->layers.back().advanceWidth = 500;
            package->font->addGlyph(g);
        }
        font = ovPackage(package.get());
    }
    ovGlyph glyph(const char* name) const { return font.findName(QLatin1String(name), false); }
    // Adds the anchor through the list pointer, so the layer behind a const handle does change.
    // The anchors' coordinates are the inputs of the offsets expected below.
    static ovPinPoint pin(const ovLayer& layer, const char* name, double x, double y)
    {
        ovPinPoint p(QPointF(x, y), FreePosition);
        p.setName(QLatin1String(name));
        p.setCloudEnabled(true);
        layer.anchors()->append(p);
        return p;
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
};

} // namespace

TEST_F(GlyphServices, AutomaticKerningFollowsTheFontsOwnPairsInSign)
{
    if (!QFile::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    ASSERT_TRUE(open(kDejaVu));
    // The font's own kerning of these pairs, as fontTools reads its GPOS pair adjustments.
    QProcess py;
    // The script goes through the pair lookups (type 2) and keeps the first value found for each
    // pair. Format 1 tables name the second glyph directly. Format 2 tables go by class, where a
    // glyph absent from a class definition counts as class 0. Each hit is printed as "first second
    // value".
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
want = [('A','V'), ('V','A'), ('L','T'), ('P','A')]
found = {}
for lookup in f['GPOS'].table.LookupList.Lookup:
    if lookup.LookupType != 2: continue
    for st in lookup.SubTable:
        cov = st.Coverage.glyphs
        for a, b in want:
            if a not in cov or (a, b) in found: continue
            if st.Format == 1:
                for pv in st.PairSet[cov.index(a)].PairValueRecord:
                    if pv.SecondGlyph == b and pv.Value1: found[(a, b)] = pv.Value1.XAdvance
            else:
                v = st.Class1Record[st.ClassDef1.classDefs.get(a, 0)].Class2Record[st.ClassDef2.classDefs.get(b, 0)].Value1
                if v and getattr(v, 'XAdvance', 0): found[(a, b)] = v.XAdvance
for (a, b), v in found.items(): print(a, b, v)
)"),
              QString::fromLatin1(kDejaVu)});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per wanted pair, so a pair without kerning in the font stops the test here and is
    // not silently left out.
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        SCOPED_TRACE(line.toStdString());
        // Establishes that the font tightens the pair; the sign check below means something only
        // then.
        ASSERT_LT(f[2].toInt(), 0);
        // The temporary byte arrays behind constData() live until the end of the full expression,
        // so the names are still valid inside glyph().
        const double v = font.autoKern(glyph(f[0].toLatin1().constData()), glyph(f[1].toLatin1().constData()),
                                       QString());
        EXPECT_LE(v, 0) << "never loosens a pair the font tightens";
        // The diagonals facing each other leave white the measure always finds.
        if (f[0] != QLatin1String("P"))
            EXPECT_LT(v, -5) << "a tightening pair the font kerns";
        EXPECT_EQ(v, std::round(v)) << "whole units";
    }
    // Straight stems facing each other need nothing; loosening values are cut.
    EXPECT_EQ(font.autoKern(glyph("H"), glyph("H"), QString()), 0);
    // An empty glyph handle, or an empty package below, gives 0.
    EXPECT_EQ(font.autoKern(glyph("H"), ovGlyph(), QString()), 0);
    EXPECT_EQ(ovPackage().autoKern(glyph("A"), glyph("V"), QString()), 0);
}

TEST_F(GlyphServices, KerningOnAnotherMastersLayerLeavesTheActiveLayersAlone)
{
    if (!QFile::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    ASSERT_TRUE(open(kDejaVu));
    const ovGlyph a = glyph("A"), v = glyph("V");
    // Kept for comparison after the call that names another layer.
    const ovLayer activeA = a.activeLayer(), activeV = v.activeLayer();
    ASSERT_TRUE(activeA.isValid());
    const double measured = font.autoKern(a, v, QString());
    ovLayer blank = ovLayer::createInstance();
    blank.setName(QStringLiteral("Blank"));
    // Only A gets the blank layer; V has none of that name. The next call is made for its effect
    // on the active layers, so its result is ignored.
    a.addLayer(blank, true, false, false);
    font.autoKern(a, v, QStringLiteral("Blank"));
    EXPECT_EQ(a.activeLayer(false), activeA);
    EXPECT_EQ(v.activeLayer(false), activeV);
    // A master neither glyph has measures the active layers.
    EXPECT_EQ(font.autoKern(a, v, QStringLiteral("Nowhere")), measured);
    // Naming the active layer gives the same value as the empty name.
    EXPECT_EQ(font.autoKern(a, v, activeA.name()), measured);
}

TEST_F(GlyphServices, AMarksFirstLatchGoesOnTheBaseAnchorOfItsClass)
{
    empty();
    const ovGlyph base = glyph("base"), mark = glyph("mark"), other = glyph("other");
    const ovLayer b = base.activeLayer(), m = mark.activeLayer();
    ASSERT_TRUE(b.isValid());
    ASSERT_TRUE(m.isValid());
    // The case that does not count from the origin subtracts this width, so it is checked before
    // the offsets are.
    ASSERT_EQ(b.advanceWidth(), 500);
    pin(b, "top", 250, 700);
    pin(b, "bottom", 250, -10);
    // An underscore in front of the name marks the latch that meets the base anchor of the same
    // name, "_top" with "top".
    pin(m, "_top", 100, 650);
    pin(m, "_bottom", 90, 0);
    // A plain "bottom" on the mark must not serve as a latch. If it did, the offset would be (250,
    // -10).
    pin(m, "bottom", 0, 0);

    // Base "bottom" minus mark "_bottom" is (250 - 90, -10 - 0) = (160, -10). Without the origin
    // flag the base width comes off too: 160 - 500 = -340. The offset passed in is added, so (5,
    // 5) gives (165, -5). Matching "top" first would have given (150, 50).
    const struct {
        bool fromOrigin;
        QPointF start, expected;
    } cases[] = {
        // "bottom" comes before "top" among the base anchors.
        {true, QPointF(), QPointF(160, -10)},
        {false, QPointF(), QPointF(-340, -10)},
        {true, QPointF(5, 5), QPointF(165, -5)},
    };
    for (const auto& c : cases) {
        QPointF offset = c.start;
        EXPECT_TRUE(font.getMarkOffset(offset, base, mark, c.fromOrigin, QString()));
        EXPECT_EQ(offset, c.expected);
    }
    // Without a latch of a class the base offers nothing matches.
    QPointF offset(3, 3);
    // The glyph "other" has no anchors. A failed call resets the offset to zero, so the (3, 3)
    // passed in does not survive; the same holds for an unknown layer name and an empty base.
    EXPECT_FALSE(font.getMarkOffset(offset, base, other, true, QString()));
    EXPECT_EQ(offset, QPointF());
    offset = QPointF(3, 3);
    EXPECT_FALSE(font.getMarkOffset(offset, base, mark, true, QStringLiteral("Missing")));
    EXPECT_EQ(offset, QPointF());
    offset = QPointF(3, 3);
    EXPECT_FALSE(font.getMarkOffset(offset, ovGlyph(), mark, true, QString()));
    EXPECT_EQ(offset, QPointF());
    // By layer name.
    offset = QPointF();
    EXPECT_TRUE(font.getMarkOffset(offset, base, mark, true, b.name()));
    EXPECT_EQ(offset, QPointF(160, -10));
}

TEST_F(GlyphServices, ExpressionNamesAndTheSampleText)
{
    empty();
    // The list is taken by reference, so appending to it below puts the guidelines into the font.
    QList<ovObject>& lines = font.guidelines(true);
    ovGuideLine h(QPointF(0, 420), QPointF(1, 420), slHorizontal, gsGlyphGuideline);
    h.setName(QStringLiteral("bar"));
    ovGuideLine v(QPointF(80, 0), QPointF(80, 1), slVertical, gsGlyphGuideline);
    v.setName(QStringLiteral("stem"));
    // A guideline without a name has nothing to offer an expression and must not appear in any
    // list.
    ovGuideLine unnamed(QPointF(0, 100), QPointF(1, 100), slHorizontal, gsGlyphGuideline);
    lines << h << v << unnamed;
    ovObject variable(new ObjectImpl);
    variable.setName(QStringLiteral("serif"));
    packageImplOf(font)->currentMaster().variables << variable;

    // Takes its list by value and sorts the copy, so the order in which names are returned does
    // not matter.
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    const QStringList metric{"ascender", "baseline", "caps_height", "descender", "m", "x_height"};
    // The second flag brings the metric names and the horizontal guideline "bar"; the first brings
    // the vertical one, "stem". The variable "serif" comes with any combination, even with both
    // flags off.
    EXPECT_EQ(sorted(font.getCompleterStrings(false, true)), sorted(metric + QStringList{"bar", "serif"}));
    EXPECT_EQ(sorted(font.getCompleterStrings(true, false)), sorted(QStringList{"serif", "stem"}));
    EXPECT_EQ(sorted(font.getCompleterStrings(false, false)), QStringList{"serif"});
    EXPECT_EQ(sorted(font.getCompleterStrings(true, true)),
              sorted(metric + QStringList{"bar", "serif", "stem"}));
    EXPECT_TRUE(ovPackage().getCompleterStrings(true, true).isEmpty());

    // With no sample text among the font's names the preference is used. Once the name is set it
    // takes precedence, and an empty package gives an empty string, not the preference.
    EXPECT_EQ(font.sampleString(), ovPreferences::stringPreview());
    package->style->names.dict[ts::Font::nameKey(19)] = "Hamburgefonstiv";
    EXPECT_EQ(font.sampleString(), "Hamburgefonstiv");
    EXPECT_EQ(ovPackage().sampleString(), QString());
}
