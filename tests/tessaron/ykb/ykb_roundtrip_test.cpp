// Fonts of Debian's packages written in the legacy binary format and read back: every glyph,
// outline, metric, code point, component, kerning pair and name equal.
#include "ykb_test_support.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ykbtest;

namespace {

double rounded(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// The outline of a layer as the format keeps it: whole units, one flat list per contour.
std::vector<std::string> outline(ts::Layer const* layer)
{
    std::vector<std::string> out;
    // A missing layer compares equal to a layer without contours.
    if (!layer) return out;
    for (ts::Shape const& s : layer->shapes)
        for (ts::Contour const& c : s.contours) {
            // Both matrices are applied before rounding, so two layers match when their final
            // positions match, however the transformation is split between shape and layer.
            ts::Contour t = c.transformed(s.matrix * layer->matrix);
            // The format closes a contour on its first point; a closing copy of it is not kept.
            t.checkClosepath(true);
            std::string text = t.open ? "open:" : "";
            bool first = true;
            for (ts::Node const& n : t.nodes) {
                // The kind of the first node is written as 0 whatever it is, so a contour's start
                // point counts by position only. Later nodes must agree in kind as well.
                text += std::to_string(first ? 0 : int(n.kind)) + "(" + std::to_string(int(rounded(n.point.x))) +
                        "," + std::to_string(int(rounded(n.point.y))) + ")";
                first = false;
            }
            out.push_back(text);
        }
    return out;
}

// Gives null for a glyph without outline data, which outline() then turns into an empty list.
ts::Layer const* active(ts::Glyph const& g)
{
    ts::TessaronData const* d = g.tsData();
    return d ? d->activeLayer() : nullptr;
}

struct FontCase {
    char const* path;
};

// Holds no state of its own; it only ties the test body to the font path passed as its parameter.
class RoundTrip : public testing::TestWithParam<FontCase> {};

// Loads a font, writes it to bytes, reads master 0 back and compares the two fonts in memory.
// Values the format keeps as whole numbers are cut to int on both sides, so a lost fraction is no
// difference.
TEST_P(RoundTrip, EveryGlyphAndFontFactComesBack)
{
    std::unique_ptr<Owned> source = loadFont(GetParam().path);
    ASSERT_TRUE(source) << GetParam().path;
    std::string const bytes = writeYkb(*source->package);
    // writeYkb reports a failed write as an empty string.
    ASSERT_FALSE(bytes.empty());
    bool ok = false;
    std::unique_ptr<Owned> back = readYkb(bytes, 0, &ok);
    ASSERT_TRUE(ok);

    ts::Font& a = *source->font;
    ts::Font& b = *back->font;
    // This has to stop the test on a mismatch: the loop below advances both iterators but checks
    // only the first against its end.
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    auto ia = a.glyphs.begin();
    auto ib = b.glyphs.begin();
    for (; ia != a.glyphs.end(); ++ia, ++ib) {
        ts::Glyph const& ga = **ia;
        ts::Glyph const& gb = **ib;
        // Glyphs are matched by position. Once the names differ, the remaining comparisons would
        // concern unrelated glyphs, so the test ends here.
        ASSERT_EQ(ga.name, gb.name);
        EXPECT_EQ(ga.unicodes, gb.unicodes) << ga.name;
        EXPECT_EQ(int(ga.layerAdvanceWidth("")), int(gb.layerAdvanceWidth(""))) << ga.name;
        EXPECT_EQ(outline(active(ga)), outline(active(gb))) << ga.name;
        // The component loop advances ca without an end check and relies on equal counts.
        ASSERT_EQ(ga.components.size(), gb.components.size()) << ga.name;
        auto ca = ga.components.begin();
        for (ts::Component const& cb : gb.components) {
            EXPECT_EQ(ca->name, cb.name) << ga.name;
            EXPECT_EQ(int(ca->matrix.xOffset), int(cb.matrix.xOffset)) << ga.name;
            EXPECT_EQ(int(ca->matrix.yOffset), int(cb.matrix.yOffset)) << ga.name;
            EXPECT_DOUBLE_EQ(ca->matrix.xScale, cb.matrix.xScale) << ga.name;
            ++ca;
        }
    }

    // Kerning comes back as the same glyph pairs with the same whole values.
    std::vector<ts::KerningIDPair> pa, pb;
    a.kerning.getGlyphPairs(pa);
    b.kerning.getGlyphPairs(pb);
    // Maps keyed by the glyph pair make the comparison independent of the order in which pairs are
    // listed. Source values that cut to zero are left out, for example 0.4, while a zero pair in
    // the font read back would still show up as a difference.
    std::map<std::pair<unsigned, unsigned>, int> ka, kb;
    for (auto const& p : pa)
        if (int(p.value) != 0) ka[{p.left, p.right}] = int(p.value);
    for (auto const& p : pb) kb[{p.left, p.right}] = int(p.value);
    EXPECT_EQ(ka, kb);

    ts::Style const& sa = *source->style;
    ts::Style const& sb = *back->style;
    EXPECT_EQ(sa.names.tfn, sb.names.tfn);
    EXPECT_EQ(sa.names.psn, sb.names.psn);
    EXPECT_EQ(sa.names.ffn, sb.names.ffn);
    EXPECT_EQ(sa.names.tsn, sb.names.tsn);
    EXPECT_EQ(sa.names.version, sb.names.version);
    EXPECT_EQ(sa.names.dict.count("copyright") ? sa.names.dict.at("copyright") : "",
              sb.names.dict.count("copyright") ? sb.names.dict.at("copyright") : "");
    EXPECT_EQ(sa.metrics.upm, sb.metrics.upm);
    EXPECT_EQ(int(sa.metrics.ascender), int(sb.metrics.ascender));
    EXPECT_EQ(int(sa.metrics.descender), int(sb.metrics.descender));
    EXPECT_EQ(int(sa.metrics.xHeight), int(sb.metrics.xHeight));
    EXPECT_EQ(int(sa.metrics.capsHeight), int(sb.metrics.capsHeight));
    EXPECT_EQ(int(sa.metrics.weight), int(sb.metrics.weight));
    EXPECT_DOUBLE_EQ(sa.metrics.italicAngle, sb.metrics.italicAngle);
    EXPECT_EQ(sa.flags.bold, sb.flags.bold);
    EXPECT_EQ(sa.flags.italic, sb.flags.italic);
    EXPECT_EQ(sa.coding.unicodeRanges, sb.coding.unicodeRanges);
}

// Each font becomes a test of its own. A font that cannot be loaded fails its test at the first
// assertion; it is not skipped.
INSTANTIATE_TEST_SUITE_P(DebianFonts, RoundTrip,
                         testing::Values(FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                                         FontCase{"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"},
                                         FontCase{"/usr/share/fonts/opentype/inter/Inter-Regular.otf"}));

} // namespace
