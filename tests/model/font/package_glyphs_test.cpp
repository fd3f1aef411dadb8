// Glyph management of the font object: lookups against fontTools' glyph order and cmap, and
// renaming with clashes and component references.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Gives an empty package that owns its style and font, ready to be filled by hand or by the
// parser.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

class PackageGlyphs : public ::testing::Test {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }

    // A font of glyphs "name:unicode:component,component".
    std::unique_ptr<ts::Package> fontOf(const std::vector<std::string>& specs)
    {
        std::unique_ptr<ts::Package> package = newPackage();
        for (const std::string& spec : specs) {
            // "Aacute:C1:A,acutecomb" splits into the name, the code C1 and two components. For
            // "A:41:" the third read finds nothing and leaves the component text empty, so the
            // loop below adds none.
            std::istringstream in(spec);
            std::string name, code, comps;
            std::getline(in, name, ':');
            std::getline(in, code, ':');
            std::getline(in, comps, ':');
            auto* g = new ts::Glyph(name);
            // The code is read as hexadecimal, so "41" becomes 0x41. An empty code leaves the
            // glyph without a code point.
            if (!code.empty())
                g->unicodes.push_back(unsigned(std::stoul(code, nullptr, 16)));
            std::istringstream cs(comps);
            for (std::string c; std::getline(cs, c, ',');) {
                g->components.emplace_back();
                g->components.back().name = c;
            }
            package->font->addGlyph(g);
        }
        package->font->rebuildMaps();
        return package;
    }
    // Joins the component names with commas in their stored order, so a changed order fails a
    // comparison just as a changed name does.
    static std::string components(ts::Glyph* g)
    {
        std::string out;
        for (const ts::Component& c : g->components)
            out += (out.empty() ? "" : ",") + c.name;
        return out;
    }
};

TEST_F(PackageGlyphs, RenameWithAClash)
{
    struct Case {
        bool rename;
        const char* names;      // glyph order after the rename
        const char* acuteParts; // components of the composite that drew A
        const char* otherParts; // components of the composite that drew B
    };
    // In both cases Aacute follows its glyph from A to B. With the clash renamed, the old B lives
    // on as "B.1" and Bdot follows it there. Without that, the old B leaves the font, and Bdot's
    // reference to "B" now means the glyph that used to be A.
    const Case cases[] = {{true, "B B.1 Aacute Bdot", "B,acutecomb", "B.1"}, {false, "B Aacute Bdot", "B,acutecomb", "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rename);
        auto package = fontOf({"A:41:", "B:42:", "Aacute:C1:A,acutecomb", "Bdot:1E02:B,dotaccentcomb"});
        ovPackage font(package.get());
        // The pointer is taken before the rename, so the later checks can tell that the glyph
        // found as "B" is the same object and not a copy.
        ts::Glyph* a = package->font->findName("A");
        QList<ovObject> changed;
        ASSERT_TRUE(font.renameGlyph(a, QStringLiteral("B"), c.rename, true, &changed));
        std::string order;
        for (ts::Glyph* g : package->font->glyphs)
            order += (order.empty() ? "" : " ") + g->name;
        EXPECT_EQ(order, c.names);
        EXPECT_EQ(components(package->font->findName("Aacute")), c.acuteParts);
        EXPECT_EQ(components(package->font->findName("Bdot")), std::string(c.otherParts) + ",dotaccentcomb");
        EXPECT_EQ(font.findName(QStringLiteral("B"), false).tsGlyphPtr(), a);
        EXPECT_EQ(a->unicodes, std::vector<unsigned>{0x42}) << "the new name's code point replaces the old one";
        // The old code point is given up, so nothing in the font answers to 0x41 any more.
        EXPECT_FALSE(font.findUnicode(0x41).isValid());
        // "B.1" exists only when the clash is renamed; in the other case the lookup would have no
        // glyph to dereference.
        if (c.rename) {
            EXPECT_TRUE(package->font->findName("B.1")->unicodes.empty()) << "the renamed clash loses its values";
            EXPECT_EQ(font.findUnicode(0x42).tsGlyphPtr(), a) << "the new name brings its code point";
        }
    }
    ovPackage none;
    // The empty handle has to return false without touching the null glyph pointer or the null
    // list.
    EXPECT_FALSE(none.renameGlyph(nullptr, QStringLiteral("x"), true, true, nullptr));
}

TEST_F(PackageGlyphs, RenameComponentsAddDeleteReplace)
{
    auto package = fontOf({"A:41:", "Aacute:C1:A,acutecomb", "Agrave:C0:A,gravecomb"});
    ovPackage font(package.get());
    // Only references are changed: no glyph called "A.alt" exists, the glyph A keeps its name and
    // the count stays at 3.
    font.renameComponents(QStringLiteral("A"), QStringLiteral("A.alt"), nullptr);
    EXPECT_EQ(components(package->font->findName("Aacute")), "A.alt,acutecomb");
    EXPECT_EQ(font.glyphsCount(), 3);

    auto* extra = new ts::Glyph("Z");
    // The glyphs made by fontOf() are given no layers, so the single layer counted below comes
    // from this glyph.
    extra->tsDataCreate()->layers.emplace_back("Regular");
    font.addGlyph(extra);
    EXPECT_EQ(font.glyphsCount(), 4);
    EXPECT_EQ(font.layersCount(), 1);
    // The test uses the pointer again further down, so deleting a glyph from the font must not
    // make the object itself unusable.
    EXPECT_TRUE(font.deleteGlyph(extra));
    EXPECT_EQ(font.glyphsCount(), 3);
    EXPECT_FALSE(font.findName(QStringLiteral("Z"), false).isValid());

    ts::Glyph* a = package->font->findName("A");
    // Replacing a glyph by itself is refused, and the font is left as it was.
    EXPECT_FALSE(font.replaceGlyph(a, a, true));
    EXPECT_TRUE(font.replaceGlyph(a, extra, true)); // the font takes the reference back
    std::string order;
    for (ts::Glyph* g : package->font->glyphs)
        order += (order.empty() ? "" : " ") + g->name;
    // Z takes the first place, which A had. The replaced glyph is kept at the end under the free
    // name "A.1" and gives up its code points, so it does not compete with its replacement.
    EXPECT_EQ(order, "Z Aacute Agrave A.1");
    EXPECT_TRUE(a->unicodes.empty());
    font.setCurrentSearch("abc");
    EXPECT_EQ(font.getCurrentSearch(), QByteArray("abc"));
}

TEST_F(PackageGlyphs, ApplicationGlyphsForAllAndFontOrder)
{
    auto package = fontOf({"A:41:", "B:42:"});
    ovPackage font(package.get());
    // Application glyphs are not made together with the font handle; ensureQuenariData() creates
    // them for every glyph in the list.
    EXPECT_FALSE(ovGlyph::hasInstance(package->font->findName("A")));
    font.ensureQuenariData();
    for (ts::Glyph* g : package->font->glyphs) {
        ASSERT_TRUE(ovGlyph::hasInstance(g));
        EXPECT_EQ(ovGlyph::instance(g->id).tsPackage(), package.get());
    }

    auto style = [&](const char* family, bool italic, double width, double weight) {
        std::unique_ptr<ts::Package> p = newPackage();
        p->style->names.tfn = family;
        p->style->flags.italic = italic;
        p->style->metrics.width = width;
        p->style->metrics.weight = weight;
        return p;
    };
    // Each font differs from the first in a single respect, except the narrow one, which is also
    // bolder. It still has to sort before the first font, which shows that width is compared
    // before weight.
    auto a = style("Alpha", false, 5, 400), b = style("Beta", false, 5, 400), ai = style("Alpha", true, 5, 400),
         cond = style("Alpha", false, 3, 700), bold = style("Alpha", false, 5, 700);
    ovPackage fa(a.get()), fb(b.get()), fai(ai.get()), fcond(cond.get()), fbold(bold.get());
    EXPECT_TRUE(fa < fb);
    EXPECT_TRUE(fa < fai) << "upright first";
    EXPECT_FALSE(fai < fa);
    EXPECT_TRUE(fcond < fa) << "narrower first";
    EXPECT_TRUE(fa < fbold);
    // A font is not less than itself, as sorting algorithms require of a strict order. Empty
    // handles go after real fonts.
    EXPECT_FALSE(fa < fa);
    EXPECT_TRUE(fa < ovPackage());
    EXPECT_FALSE(ovPackage() < fa);
}

// The parameter is the path of a font file, so the test body runs once for each path listed at the
// end.
class PackageLookups : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(PackageLookups, NamesAndUnicodesAgreeWithFontTools)
{
    const char* path = GetParam();
    // A machine without this font skips the case and does not report a failure.
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    QByteArray out;
    ASSERT_EQ(modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/glyph_order_cmap.py"), QString::fromUtf8(path)},
                                   &out),
              0);
    std::unique_ptr<ts::Package> package = newPackage();
    {
        // The inner scope closes the parser and the stream before the font handle is made, so the
        // handle starts from a fully read package.
        std::ifstream is(path, std::ios::binary);
        ot::Parser parser(*package, &is, 0, 0);
        ASSERT_TRUE(parser.go({}));
    }
    ovPackage font(package.get());
    std::istringstream in(out.toStdString());
    std::string kind;
    std::vector<std::string> order;
    int codes = 0;
    // The script's output is read as words. A "G" is followed by a glyph name, in glyph order; any
    // other kind is followed by a decimal code point and the name it maps to.
    while (in >> kind) {
        if (kind == "G") {
            std::string name;
            in >> name;
            order.push_back(name);
        } else {
            unsigned int cp = 0;
            std::string name;
            in >> cp >> name;
            EXPECT_EQ(font.findUnicode(cp).glyphName().toStdString(), name) << std::hex << cp;
            ++codes;
        }
    }
    const int names = int(order.size());
    // The sizes must match before the loop below, because it walks the font's glyphs and indexes
    // the expected names with the same counter.
    ASSERT_EQ(package->font->glyphs.size(), order.size());
    size_t i = 0;
    for (ts::Glyph* tsg : package->font->glyphs) {
        const std::string expected = order[i++];
        // The reader gives the null and carriage-return glyphs names of its own.
        if (expected == ".null")
            EXPECT_NE(tsg->name, "");
        else if (expected == "nonmarkingreturn")
            EXPECT_EQ(tsg->name, "CR");
        else
            EXPECT_EQ(tsg->name, expected);
        // The lookup uses the name the reader gave, not the one from fontTools, so it also holds
        // for the glyphs that were named differently.
        ovGlyph g = font.findName(QString::fromStdString(tsg->name), false);
        ASSERT_TRUE(g.isValid()) << tsg->name;
        EXPECT_EQ(g.tsGlyphPtr(), tsg);
        // Looking a glyph up by its id must lead back to the same application glyph as looking it
        // up by name.
        EXPECT_EQ(font.findTsId(g.tsGlyphId()), g);
    }
    EXPECT_EQ(font.glyphsCount(), names);
    // Guards against an empty or cut-off character map, with which the comparisons above would
    // pass without checking much.
    EXPECT_GT(codes, 100);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PackageLookups,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

} // namespace
