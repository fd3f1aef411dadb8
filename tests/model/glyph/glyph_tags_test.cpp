// Stored tags written to and read from the font-data glyph, and the virtual tags derived from a
// glyph's name, values, components and layers.
#include "glyph_fixture.h"
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One closed contour of four on-line corners, from the origin to (100, 100). It is the outline of
// each layer built without a component, so the tag sets expected below hold for this shape and no
// other.
ts::Shape square()
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(0, 100));
    c.addNode(ts::Node::On, ts::Point(100, 100));
    c.addNode(ts::Node::On, ts::Point(100, 0));
    return ts::Shape(c);
}

// Filled by position from brace lists, so the field order matters: the row for "acutecomb" spells
// out five fields just to reach otClass. Fields left off the end keep their defaults, which give
// one layer holding a square.
struct GlyphDesc {
    const char* name;
    std::vector<unsigned> unicodes;
    int layers = 1;          // each with a square unless components are given
    // Base glyph name placed in each layer instead of the square; null keeps the square.
    const char* component = nullptr;
    // Read only when a component is given.
    bool scaledComponent = false;
    std::set<QString> stored;
    // In the table 1, 2 and 3 lead to otsimp, otliga and otmark, while 0 and 9 both lead to
    // otnone.
    int otClass = 0;
    bool variations = false;
};

class GlyphTags : public GlyphFixture {
protected:
    // Builds the font-data side only. With zero layers no outline record is created at all,
    // instead of an empty one; the "p" and "space" rows use this to reach the blank tag.
    ts::Glyph* makeTs(const GlyphDesc& s)
    {
        ts::Glyph* g = keep(new ts::Glyph(s.name));
        g->unicodes = s.unicodes;
        g->otGlyphClass = s.otClass;
        for (const QString& t : s.stored)
            g->tags[t.toStdString()] = "";
        // A glyph without code points still needs a base value for its variation entry, so 0x61
        // stands in.
        if (s.variations)
            g->variations.push_back({s.unicodes.empty() ? 0x61u : s.unicodes[0], 0xFE00, false});
        if (s.layers > 0) {
            ts::TessaronData* record = g->tsDataCreate();
            for (int i = 0; i < s.layers; ++i) {
                record->layers.emplace_back(i == 0 ? "Regular" : "Bold");
                ts::Layer& l = record->layers.back();
                // The half-size matrix changes the scale and must yield "transformed"; the other
                // one is a pure shift by 20 units and must not, as the "A.sc" and "Aacute" rows
                // show.
                if (s.component)
                    l.components.emplace_back(s.component, s.scaledComponent ? ts::Matrix(0.5, 0, 0, 0.5, 0, 0)
                                                                             : ts::Matrix(1, 0, 0, 1, 20, 0));
                else
                    l.shapes.push_back(square());
            }
        }
        return g;
    }
    // The import has to run before the tags are read, because opening a glyph leaves its layers
    // unconverted. The hash set is copied into an ordered one so that results compare and print
    // the same way on each run.
    std::set<QString> virtualTagsOf(const GlyphDesc& s)
    {
        ovGlyph g(makeTs(s), nullptr);
        g.completeImport();
        QSet<QString> out;
        g.virtualTags(out);
        return std::set<QString>(out.begin(), out.end());
    }
};

TEST_F(GlyphTags, VirtualTagsOfATableOfGlyphs)
{
    using S = std::set<QString>;
    struct Case {
        GlyphDesc glyph;
        S expected;
    } cases[] = {
        {{"a", {0x61}}, {"lc", "tos", "bos", "latn", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"b", {0x62}, 1, nullptr, false, {"desc"}}, {"lc", "latn", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"A", {0x41}, 1, nullptr, false, {"uc"}}, {"latn", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"eacute", {0xE9}}, {"lc", "tos", "bos", "latn", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"acutecomb", {0x301}, 1, nullptr, false, {}, 3}, {"otmark", "noblank", "noncomposite", "ALL"}},
        {{"p", {0x70}, 0}, {"lc", "desc", "tos", "bos", "latn", "otnone", "blank", "ALL"}},
        {{"space", {0x20}, 0, nullptr, false, {}, 1}, {"otsimp", "blank", "ALL"}},
        {{"Aacute", {0xC1}, 1, "A"}, {"uc", "latn", "otnone", "noblank", "composite", "manualcomposite", "ALL"}},
        {{"A.sc", {}, 1, "A", true}, {"sc", "uc", "latn", "otnone", "noblank", "composite", "manualcomposite",
                                      "transformed", "ALL"}},
        // The ligature name gives no single value, so no script.
        {{"f_i", {}, 1, nullptr, false, {}, 2}, {"asc", "otliga", "noblank", "noncomposite", "ALL"}},
        {{"uni0434", {}}, {"lc", "cyrl", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"alpha", {0x3B1}, 2}, {"lc", "tos", "bos", "grek", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"beh", {0x628}, 1, nullptr, false, {}, 0, true}, {"arab", "varsel", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"one", {0x31}}, {"fig", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"uni0663", {}}, {"fig", "arab", "otnone", "noblank", "noncomposite", "ALL"}},
        {{"unassigned", {0x378}}, {"zzzz", "otnone", "noblank", "noncomposite", "ALL"}},
        // A private-use value has the unknown script; the name adds its own value's script.
        {{"x", {0xE000}, 1, nullptr, false, {}, 9}, {"zzzz", "latn", "otnone", "noblank", "noncomposite", "ALL"}},
    };
    // Equal ordered sets join to equal strings, so comparing the text is exact and a failure
    // prints the two tag lists side by side.
    auto text = [](const S& set) {
        QStringList l(set.begin(), set.end());
        return l.join(' ').toStdString();
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(virtualTagsOf(c.glyph)), text(c.expected)) << c.glyph.name;
}

// The script prints one row per code point, its hex value and a script tag. The tags of a glyph
// with that value are filtered down to the ones that are not in the list of other tags, and what
// remains must be exactly the printed script.
TEST_F(GlyphTags, ScriptTagsAgreeWithIcu)
{
    const unsigned points[] = {0x41, 0x3A9, 0x416, 0x5D0, 0x628, 0x915, 0xE01, 0x10D0, 0x3042, 0x4E00,
                               0xAC00, 0x13A0, 0x1200, 0x301, 0x2C, 0x10330};
    QStringList args{QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/scripts_of.py")};
    for (unsigned p : points)
        args << QString::number(p, 16);
    QByteArray out;
    ASSERT_EQ(modeltest::runPython(args, &out), 0) << out.toStdString();
    std::istringstream in(out.toStdString());
    std::string hex, script;
    int rows = 0;
    // Any tag missing from this list is taken for a script, so a new non-script tag has to be
    // added here or the comparison fails.
    static const std::set<QString> others{"lc", "uc", "sc", "fig", "asc", "desc", "Tos", "tos", "Bos", "bos",
                                          "otnone", "noblank", "noncomposite", "ALL"};
    while (in >> hex >> script) {
        const unsigned cp = unsigned(std::stoul(hex, nullptr, 16));
        // Kept in a named string because GlyphDesc stores just the pointer. The leading letter
        // makes names such as "g41"; a name like "x" would add a script of its own, as the last
        // table row above shows.
        const std::string name = "g" + hex;
        std::set<QString> scripts;
        for (const QString& t : virtualTagsOf({name.c_str(), {cp}}))
            if (!others.count(t))
                scripts.insert(t);
        // A dash means that no script tag is expected, which is different from an unknown script.
        const std::set<QString> expected =
            script == "-" ? std::set<QString>{} : std::set<QString>{QString::fromStdString(script)};
        EXPECT_EQ(scripts, expected) << hex;
        ++rows;
    }
    // Without this count, empty output from the script would skip the loop and the test would pass
    // unchecked.
    EXPECT_EQ(rows, int(sizeof points / sizeof points[0]));
}

// Follows tags from the application glyph into the font data and back through a second instance,
// then checks how tags set by hand survive an update.
TEST_F(GlyphTags, StoredTagsTravelThroughTheFontDataGlyph)
{
    ts::Glyph* tsg = makeTs({"t", {0x74}});
    ovGlyph g(tsg, nullptr);
    g.setTags(QStringList{"alt", "noexport", "alt"});
    // Three names leave one stored tag: the repeated "alt" collapses and "noexport" becomes a
    // flag.
    EXPECT_EQ(tsg->tags.size(), 1u);
    EXPECT_EQ(tsg->tags.at("alt"), "");
    EXPECT_TRUE(tsg->flags["no_export"]);
    g.setTag(QStringLiteral("beta"), true);
    g.setTag(QStringLiteral("alt"), false);
    EXPECT_EQ(tsg->tags.size(), 1u);
    EXPECT_EQ(tsg->tags.count("beta"), 1u);
    EXPECT_TRUE(tsg->flags["no_export"]) << "storing tags only ever sets the flag";

    // Read back by a fresh instance: the flag becomes the tag again.
    g.releaseTsGlyph();
    // The first instance had to let go of the glyph before this, or the registry would hand back
    // the same instance and nothing would be read anew.
    ovGlyph again(tsg, nullptr);
    ASSERT_NE(again, g);
    EXPECT_EQ(*again.tags(), (std::set<QString>{"beta", "noexport"}));

    again.completeImport();
    QSet<QString> geometry;
    // The outline has no transformed component, so this tag can come only from the manual setting;
    // that makes it a marker for whether the set was rebuilt.
    again.setVirtualTag(QStringLiteral("transformed"), true);
    again.geometryTags(geometry);
    EXPECT_EQ(geometry, (QSet<QString>{"lc", "bos", "latn", "transformed"}));
    EXPECT_TRUE(again.hasVirtualTags());
    again.updateVirtualTags(true);
    EXPECT_TRUE(again.d()->virtualTags.count(QStringLiteral("transformed"))) << "kept: the set was not empty";
    // With false the set is computed again from the glyph, which drops the marker.
    again.updateVirtualTags(false);
    EXPECT_FALSE(again.d()->virtualTags.count(QStringLiteral("transformed")));
}

} // namespace
