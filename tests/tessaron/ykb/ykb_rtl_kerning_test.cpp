// Right-to-left kerning written and read back: the reader exchanges the sides of right-to-left
// pairs and groups, so the writer stores them exchanged and the font's kerning comes back as it was.
#include "ykb_test_support.h"

#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <set>

using namespace ykbtest;

namespace {

// Turns one side of a pair into text. Glyph ids are looked up in the global name table, which must
// have been updated from the font that owns this kerning. A group id that matches no group gives
// "@?".
std::string sideName(ts::KerningObject const& o, ts::Kerning const& k)
{
    if (!o.isGroup()) return otl::_names.name(o.id);
    for (ts::KerningGlyphGroup const& g : k.groups)
        if (g.nameId == o.id) {
            std::string n = g.name();
            // rfind with position 0 only matches at the start, so "_behs" becomes "@behs" and an
            // underscore further on is kept.
            return "@" + (n.rfind('_', 0) == 0 ? n.substr(1) : n);
        }
    return "@?";
}

// Pairs as "left right value" and groups as "@name side members", names without the class prefix.
std::set<std::string> kerningFacts(ts::Kerning const& k, bool onlyUsed)
{
    std::set<std::string> out;
    // Ids of the groups that occur in some pair, needed only to filter the group facts when
    // onlyUsed is set.
    std::set<unsigned> used;
    for (auto const& p : k.pairs) {
        out.insert(sideName(p.first.left, k) + " " + sideName(p.first.right, k) + " " +
                   std::to_string(int(p.second)));
        for (ts::KerningObject const* o : {&p.first.left, &p.first.right})
            if (o->isGroup()) used.insert(o->id);
    }
    for (ts::KerningGlyphGroup const& g : k.groups) {
        if (onlyUsed && !used.count(g.nameId)) continue;
        std::string members;
        for (unsigned id : g.glyphSet) members += " " + otl::_names.name(id);
        std::string n = g.name();
        // The side is part of the text, so a group that came back with the right members on the
        // wrong side makes the sets differ.
        out.insert("@" + (n.rfind('_', 0) == 0 ? n.substr(1) : n) + " " + std::to_string(int(g.mode)) + members);
    }
    return out;
}

TEST(YkbRtlKerning, RightToLeftPairsAndGroupsComeBackAsTheyWere)
{
    auto source = loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(source);
    ts::Font& f = *source->font;
    for (char const* n : {"A", "V", "uni0627", "uni0628", "uni062A", "uni062C", "uni062D"}) ASSERT_TRUE(glyphNamed(f, n)) << n;
    // Fills the global table from this font first, because the id() calls below look names up
    // there.
    otl::_names.update(f.glyphs);
    auto id = [](char const* n) { return otl::_names.id(n); };
    auto glyph = [&](char const* n) { return ts::KerningObject(ts::glyphMode, id(n)); };
    // A left-to-right pair as a control: it must come back without its sides being exchanged.
    f.kerning.appendKerningValue(glyph("A"), glyph("V"), -80);
    f.kerning.appendKerningValue(glyph("uni062C"), glyph("uni062A"), -30);
    ts::KerningGlyphGroup* behs = f.kerning.addGroup("behs", std::list<unsigned>{id("uni0628"), id("uni062A")}, ts::KerningLeft);
    ASSERT_TRUE(behs);
    behs->setMainGlyph("uni0628");
    // A right-to-left pair with a group on its left side, so the group's side and the pair's order
    // both have to survive the exchange.
    f.kerning.appendKerningValue(ts::KerningObject(ts::groupMode, behs->nameId), glyph("uni062C"), -20);
    ts::KerningGlyphGroup* alefs = f.kerning.addGroup("alefs", std::list<unsigned>{id("uni0627")}, ts::KerningRight);
    ASSERT_TRUE(alefs);
    alefs->setMainGlyph("uni0627");
    // A mixed pair: a Latin glyph on the left and a group of Arabic glyphs on the right.
    f.kerning.appendKerningValue(glyph("V"), ts::KerningObject(ts::groupMode, alefs->nameId), 12);
    // A group that no pair uses keeps its side too.
    ts::KerningGlyphGroup* hahs = f.kerning.addGroup("hahs", std::list<unsigned>{id("uni062D")}, ts::KerningLeft);
    ASSERT_TRUE(hahs);
    hahs->setMainGlyph("uni062D");
    // Taken as text before the write. The global name table is about to be refilled for another
    // font, and names stay comparable where ids might not.
    std::set<std::string> const expected = kerningFacts(f.kerning, false);

    bool ok = false;
    auto back = readYkb(writeYkb(*source->package), 0, &ok);
    ASSERT_TRUE(ok && back);
    // The font read back has glyph objects of its own, so the table is updated again before its
    // ids are turned into names.
    otl::_names.update(back->font->glyphs);
    EXPECT_EQ(kerningFacts(back->font->kerning, false), expected);
}

} // namespace
