// Apple morph tables turned into GSUB lookups: noncontextual subtables into single substitutions,
// ligature state machines into ligature and chained-context lookups, under tags from the Apple
// feature types.
#include "morph_builder.h"

#include "tessaron/aat/Morph.h"
#include "tessaron/aat/Mort.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/opentype/Script.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace morph_test;

namespace {

// Feeds table bytes straight to ot::tMort and checks the GSUB data it leaves in a font. convert()
// sets up a package, a font and a glyph order, runs the reader and returns a Converted, whose
// methods flatten features and lookups into short strings that the tests compare. Subtables and
// features are tied by flag bits: a feature's enable mask selects the subtables whose flags it
// shares. The values of G are glyph numbers and index kNames, so both lists must change together.
enum G : uint16_t { notdef, a, b, c, f, i, l, x, y, f_i, f_l, f_f_i, b_c, x_alt, y_alt, zwj, z };
const std::vector<std::string> kNames = {".notdef", "a", "b", "c", "f", "i", "l", "x", "y", "f_i",
                                         "f_l", "f_f_i", "b_c", "x.alt", "y.alt", "uni200D", "z"};

// Holds the package together with a pointer into the data of its font, so gsub is good only while
// this object lives. The methods that take a lookup number dereference the lookup without a check;
// test lookup(id) first where it may be absent.
struct Converted {
    std::unique_ptr<ts::Package> package;
    otl::FeaturesData* gsub = nullptr;

    // The numbers in coverages are resolved through the shared name table, not as positions in
    // kNames.
    std::string name(unsigned id) const { return otl::_names.name(id); }
    std::string names(const otl::GlyphIDsArr& a) const
    {
        std::string s;
        for (unsigned id : a.glyphs()) s += (s.empty() ? "" : " ") + name(id);
        return s;
    }
    const otl::Lookup* lookup(int id) const { return gsub->lookupsTable.get(id); }
    // "script/language/feature: lookup numbers" for every feature.
    std::vector<std::string> features() const
    {
        // Lines come in the order of the containers, not of the lookups: "LA04: 4" is expected
        // before "ss01: 1".
        std::vector<std::string> out;
        for (auto const& s : gsub->scripts)
            for (auto const& lang : s.second.languages)
                for (auto const& ft : lang.second.features) {
                    std::string line = s.first.text() + "/" + lang.first.text() + "/" + ft.first.text() + ":";
                    for (int32_t n : ft.second.lookups) line += " " + std::to_string(n);
                    out.push_back(line);
                }
        return out;
    }
    // Returns the first match over the scripts and languages, or null.
    const otl::FeatureTable* feature(const char* tag) const
    {
        for (auto const& s : gsub->scripts)
            for (auto const& lang : s.second.languages) {
                auto it = lang.second.features.find(ot::Tag(tag));
                if (it != lang.second.features.end()) return &it->second;
            }
        return nullptr;
    }
    // "x>x.alt" per pair.
    std::vector<std::string> singles(int id) const
    {
        std::vector<std::string> out;
        // Looks at the first subtable only. Another kind of subtable gives an empty list, so a
        // wrong type shows as a mismatch instead of a crash.
        auto* st = dynamic_cast<const otl::LsSingle*>(lookup(id)->subtables.front());
        if (!st) return out;
        // Coverage and substitutes are parallel lists; the iterator walks one in step with the
        // loop over the other.
        auto s = st->coverage.glyphs().begin();
        for (unsigned t : st->substitutes.glyphs()) out.push_back(name(*s++) + ">" + name(t));
        return out;
    }
    // "f i>f_i" per ligature.
    std::vector<std::string> ligatures(int id) const
    {
        std::vector<std::string> out;
        auto* st = dynamic_cast<const otl::LsLigature*>(lookup(id)->subtables.front());
        if (!st) return out;
        // Ligature n belongs to sequence n, so both are advanced together.
        auto lig = st->ligatureGlyphs.glyphs().begin();
        for (const otl::Coverage* seq : st->ligatureSequences.elements) out.push_back(names(*seq) + ">" + name(*lig++));
        return out;
    }
    // "a | b c | (0,4)" per rule: backtrack nearest first, input, lookahead, records.
    std::vector<std::string> rules(int id) const
    {
        std::vector<std::string> out;
        // Unlike the two methods above, this one gathers from all subtables, since the rules of
        // one lookup are spread over several.
        for (const otl::LookupSubtable* sub : lookup(id)->subtables) {
            auto* st = dynamic_cast<const otl::LsChainedContext*>(sub);
            if (!st) continue;
            for (const otl::Context* r : st->rules.elements) {
                std::string s;
                for (const otl::Coverage* cv : r->backtrack.elements) s += names(*cv) + " ";
                s += "|";
                for (const otl::Coverage* cv : r->input.elements) s += " " + names(*cv);
                s += " |";
                for (const otl::Coverage* cv : r->lookahead.elements) s += " " + names(*cv);
                for (auto const& rec : r->records)
                    s += " (" + std::to_string(rec.sequenceIndex) + "," + std::to_string(rec.lookupIndex) + ")";
                out.push_back(s);
            }
        }
        return out;
    }
};

// The morx argument must match the format the bytes were built in. With the default flags of 16,
// unknown feature types get made-up tags; with 0 they are dropped, as the feature tag test shows.
Converted convert(const std::string& bytes, bool morx, uint32_t flags = 16)
{
    Converted r;
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    r.package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::vector<ts::Glyph*> glyphs;
    for (auto const& n : kNames) {
        auto* g = new ts::Glyph(n);
        // Only the joiner gets a Unicode value; the other glyphs are known by name alone.
        if (n == "uni200D") g->unicodes.push_back(0x200D);
        font->addGlyph(g);
        glyphs.push_back(g);
    }
    // The glyphs are passed in the order of kNames, so glyph number 7 in a table means "x".
    otl::GlyphOrder order(glyphs, font);
    ot::tMort table(morx);
    // The reader's inputs are set by hand, as no font parser runs here, and must be in place
    // before get().
    table.font = font;
    table.glyphOrder = &order;
    table.conversionFlags = flags;
    table.length = uint32_t(bytes.size());
    std::istringstream in(bytes);
    ot::Stream s(&in);
    table.get(&s);
    // This holds for damaged bytes too: they do not change the state, and the failure shows as
    // empty GSUB data.
    EXPECT_EQ(table.state, ot::Table::StateLoaded);
    r.gsub = &font->getLayoutFea()->binData.gsub;
    return r;
}

// The default pair serves tests that look at tags or flags and not at the substitution.
Subtable noncontextual(uint32_t flag, std::vector<std::pair<uint16_t, uint16_t>> pairs = {{x, x_alt}})
{
    Subtable s;
    s.type = 4;
    s.flags = flag;
    s.pairs = std::move(pairs);
    return s;
}

Subtable ligature(uint32_t flag, std::vector<LigRule> rules)
{
    Subtable s;
    s.type = 2;
    s.flags = flag;
    s.rules = std::move(rules);
    return s;
}

// Plain ligatures in one subtable, and one that only the last two of three glyphs form in another;
// both enabled by the ligature feature of the common-ligatures setting.
Chain ligatureChain()
{
    Chain ch;
    // 0x3 covers the flags 0x1 and 0x2 of both subtables, so they end up under one feature.
    ch.features = {{1, 2, 0x3, 0}};
    ch.subtables = {ligature(0x1, {{{f, i}, f_i}, {{f, l}, f_l}, {{f, f, i}, f_f_i}}),
                   ligature(0x2, {LigRule{{a, b, c}, b_c, 2}})};
    return ch;
}

TEST(Morph, NoncontextualSubtableBecomesSingleSubstitution)
{
    Chain ch;
    ch.features = {{1, 0, 0x1, 0}};
    // Mapping a glyph to itself and mappings to or from ".notdef" give nothing.
    ch.subtables = {noncontextual(0x1, {{notdef, a}, {f, notdef}, {x, x_alt}, {y, y_alt}, {z, z}})};
    for (bool morx : {true, false}) {
        SCOPED_TRACE(morx ? "morx" : "mort");
        // The format chosen for the bytes is also passed to the reader, which does not detect it
        // here.
        Converted r = convert(table({ch}, morx), morx);
        EXPECT_EQ(r.features(), std::vector<std::string>{"latn/DFLT/rlig: 1"});
        ASSERT_TRUE(r.lookup(1));
        EXPECT_EQ(r.lookup(1)->lookupType, otl::GSubSingle);
        EXPECT_EQ(r.lookup(1)->flag.flags, 0);
        EXPECT_EQ(r.singles(1), (std::vector<std::string>{"x>x.alt", "y>y.alt"}));
        // The feature name records where it came from: the table, the Apple type and selector, and
        // the subtable's coverage. That is 00000004 here, the noncontextual type with no direction
        // bit.
        EXPECT_EQ(r.feature("rlig")->name,
                  std::string("from AAT '") + (morx ? "morx" : "mort") + "'; type 1, sel: 0, cvrg: 00000004");
    }
}

TEST(Morph, LigatureStateMachinesBecomeLigatureAndContextLookups)
{
    for (bool morx : {true, false}) {
        SCOPED_TRACE(morx ? "morx" : "mort");
        Converted r = convert(table({ligatureChain()}, morx), morx);
        // Two subtables under one feature; the contextual one adds a chained lookup to it and a
        // ligature lookup that only the chained one calls.
        EXPECT_EQ(r.features(), std::vector<std::string>{"latn/DFLT/liga: 1 2 3"});
        // The sequences follow ascending glyph classes: after "f" the next glyphs are f, i and l
        // in that order, so "f f i" precedes "f i".
        EXPECT_EQ(r.ligatures(1), (std::vector<std::string>{"f f i>f_f_i", "f i>f_i", "f l>f_l"}));
        // Lookup 2 belongs to the second subtable. Its one ligature needs the "a" before it, so it
        // cannot be a plain ligature and the lookup stays empty.
        EXPECT_TRUE(r.ligatures(2).empty());
        ASSERT_TRUE(r.lookup(3) && r.lookup(4));
        EXPECT_EQ(r.lookup(3)->lookupType, otl::GSubChainedContext);
        // Every path to the action reports it again: "a b c", "a a b c".
        const std::vector<std::string> nested = r.ligatures(4);
        // Both paths end in the same action on "b c", so the ligature is stored twice.
        EXPECT_EQ(nested.size(), 2u);
        for (auto const& n : nested) EXPECT_EQ(n, "b c>b_c");
        const std::vector<std::string> rules = r.rules(3);
        // The record (0,4) applies lookup 4 at the first input glyph, "b". The path through the
        // repeated "a" comes first and has two glyphs of backtrack.
        EXPECT_EQ(rules, (std::vector<std::string>{"a a | b c | (0,4)", "a | b c | (0,4)"}));
        // One rule per subtable, as the layout model keeps them.
        EXPECT_EQ(r.lookup(3)->subtables.size(), 2u);
    }
}

TEST(Morph, ContextLigaturesCanBeDropped)
{
    // The flag is combined with 16 to keep the default handling of tags. The chained lookup and
    // its nested one disappear, but the empty lookup 2 keeps its number in the feature.
    Converted r = convert(table({ligatureChain()}, true), true, 16 | ot::tMort::NoContextLigatures);
    EXPECT_EQ(r.features(), std::vector<std::string>{"latn/DFLT/liga: 1 2"});
    EXPECT_TRUE(r.ligatures(2).empty());
    EXPECT_FALSE(r.lookup(3));
}

TEST(Morph, JoinerGlyphsAreLeftOutOnRequest)
{
    Chain ch;
    ch.features = {{1, 2, 0x1, 0}};
    // The joiner stands inside the sequence, so it would have to be present in the text for the
    // ligature to form.
    ch.subtables = {ligature(0x1, {{{f, zwj, i}, f_i}, {{f, l}, f_l}})};
    EXPECT_EQ(convert(table({ch}, true), true).ligatures(1),
              (std::vector<std::string>{"f l>f_l", "f uni200D i>f_i"}));
    // The ligature with the joiner is dropped as a whole; it is not shortened to "f i".
    EXPECT_EQ(convert(table({ch}, true), true, 16 | ot::tMort::NoJoinerGlyphs).ligatures(1),
              std::vector<std::string>{"f l>f_l"});
}

TEST(Morph, LigatureLengthIsBounded)
{
    // The walk follows at most 15 glyphs (morx) or 4 (mort), and a morx path that comes back to the
    // start state from its seventh state on ends there.
    struct Case {
        bool morx;
        size_t glyphs;
        uint16_t endState;
        bool found;
    };
    // States 0 and 1 have the same row in the built machine, so an end state of 1 restarts it
    // without returning to state 0. With 7 glyphs the last edge leaves state 7, with 6 it leaves
    // state 6, which is where the cut for paths ending in state 0 falls.
    const Case cases[] = {{true, 15, 1, true}, {true, 16, 1, false}, {true, 6, 0, true}, {true, 7, 0, false},
                          {false, 4, 0, true}, {false, 5, 0, false}};
    for (Case const& k : cases) {
        SCOPED_TRACE(std::to_string(k.glyphs) + (k.morx ? " morx" : " mort") + " end " + std::to_string(k.endState));
        // A single repeated glyph makes the prefix tree one line, so there is just one path and at
        // most one ligature to find.
        LigRule rule{std::vector<uint16_t>(k.glyphs, a), f_i, 0, k.endState};
        Chain ch;
        ch.features = {{1, 2, 0x1, 0}};
        ch.subtables = {ligature(0x1, {rule})};
        EXPECT_EQ(convert(table({ch}, k.morx), k.morx).ligatures(1).size(), k.found ? 1u : 0u);
    }
}

TEST(Morph, FeatureTagsFollowTheAppleFeatureTypes)
{
    // The expected lines are in tag order, while the lookup numbers in them follow the subtables.
    struct Case {
        std::vector<Feature> features;
        uint32_t flags;
        std::vector<std::string> expected;
        size_t subtables; // one per feature entry when 0
    };
    // The number in "X300" is a counter and not the type: the second entry of type 300 becomes
    // X301, and the last case, which falls back to type 0, becomes X300.
    const Case cases[] = {
        // Unknown type and setting: made-up tags, or nothing without the flag bits.
        {{{300, 1, 0x1, 0}, {300, 2, 0x2, 0}}, 16, {"latn/DFLT/X300: 1", "latn/DFLT/X301: 2"}, 0},
        {{{300, 1, 0x1, 0}, {300, 2, 0x2, 0}}, 0, {}, 0},
        // Numbered rows count across the table, whatever their stem.
        {{{17, 0, 0x1, 0}, {17, 5, 0x2, 0}, {17, 20, 0x4, 0}, {39, 0, 0x8, 0}},
         16,
         {"latn/DFLT/LA04: 4", "latn/DFLT/ss01: 1", "latn/DFLT/ss02: 2", "latn/DFLT/ss03: 3"},
         0},
        // The first feature entry that enables the subtable wins; none gives type 0, setting 0.
        {{{1, 2, 0x1, 0}, {1, 0, 0x1, 0}}, 0, {"latn/DFLT/liga: 1"}, 1},
        {{{1, 2, 0x2, 0}}, 16, {"latn/DFLT/X300: 1"}, 1},
    };
    for (Case const& k : cases) {
        Chain ch;
        ch.features = k.features;
        // Subtable n gets bit n, so the feature entry with enable mask 1 << n selects exactly that
        // one. The last two cases ask for a single subtable to test two entries competing for it,
        // and none enabling it.
        for (size_t n = 0; n < (k.subtables ? k.subtables : k.features.size()); ++n)
            ch.subtables.push_back(noncontextual(1u << n));
        EXPECT_EQ(convert(table({ch}, true), true, k.flags).features(), k.expected);
    }
}

TEST(Morph, DescendingSubtablesGetTheRightToLeftFlag)
{
    Chain ch;
    ch.features = {{1, 2, 0x3, 0}};
    ch.subtables = {noncontextual(0x1), ligature(0x2, {LigRule{{a, b, c}, b_c, 2}})};
    // Set on the second subtable only, so lookup 1 proves that the flag does not spread backwards.
    ch.subtables[1].descending = true;
    Converted r = convert(table({ch}, true), true);
    EXPECT_EQ(r.lookup(1)->flag.flags, 0);
    // The chained lookup and the one it calls take the flag of the lookup made before them.
    for (int id : {2, 3, 4}) EXPECT_EQ(r.lookup(id)->flag.flags, 1) << id;
}

// Damage anywhere must leave nothing behind: in the first two cases an intact chain comes first,
// and its lookups must not survive either.
TEST(Morph, DamagedTablesConvertNothing)
{
    Chain good;
    good.features = {{1, 2, 0x1, 0}};
    good.subtables = {ligature(0x1, {{{f, i}, f_i}})};
    Chain longer = good;
    longer.lengthDelta = 4;
    Chain shorter = good;
    // The size of the table less 8 bytes of table header and 16 of chain header. Added to the real
    // length it leaves 16, so the chain claims to be a bare header without its feature and
    // subtable.
    shorter.lengthDelta = -int64_t(table({good}, true).size() - 8 - 16);
    const std::string ok = table({good, good}, true);
    std::string subtableTooLong = ok;
    // 8 bytes of table header, 16 of chain header and 12 for one feature lead to the length; + 2
    // is its third byte. The length of 138 becomes 0x7F00 + 138 = 32650, in a table of 340 bytes.
    subtableTooLong[8 + 16 + 12 + 2] = char(0x7F); // the first subtable's length
    // The last two cases cut off the final byte and leave 7 bytes, one less than the table header.
    const std::string cases[] = {table({good, longer}, true), table({good, shorter}, true), subtableTooLong,
                                 ok.substr(0, ok.size() - 1), ok.substr(0, 7)};
    // The undamaged bytes must convert, or the empty results below would prove nothing.
    EXPECT_FALSE(convert(ok, true).features().empty());
    for (auto const& bytes : cases) {
        SCOPED_TRACE(&bytes - cases);
        Converted r = convert(bytes, true);
        EXPECT_TRUE(r.features().empty());
        EXPECT_TRUE(r.gsub->lookupsTable.empty());
    }
}

TEST(Morph, OnlyNoncontextualAndLigatureSubtablesAreConverted)
{
    Chain ch;
    ch.features = {{1, 2, 0x1, 0}};
    // These subtables carry the default flag 0x1 and so are enabled by the feature; it is their
    // type alone that leaves them out.
    for (int type : {0, 1, 5}) {
        Subtable s;
        s.type = type;
        ch.subtables.push_back(s);
    }
    // Without rules the class table holds just its closing segment. The result is lookup 1, so the
    // three skipped subtables used up no numbers.
    ch.subtables.push_back(ligature(0x1, {}));
    Converted r = convert(table({ch}, true), true);
    // A ligature subtable that yields nothing still leaves its lookup and feature.
    EXPECT_EQ(r.features(), std::vector<std::string>{"latn/DFLT/liga: 1"});
    EXPECT_TRUE(r.ligatures(1).empty());
}

TEST(Morph, TableWritesNothing)
{
    ot::tMort t(true);
    EXPECT_EQ(t.tag.text(), "morx");
    EXPECT_EQ(t.state, ot::Table::StateInitialised);
    std::ostringstream out;
    ot::Stream s(&out);
    // With no font set, writing throws; once there is one, put() succeeds but adds no bytes and
    // still moves the state to written.
    EXPECT_THROW(t.put(&s), ot::Exception);
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    t.font = font;
    t.put(&s);
    EXPECT_TRUE(out.str().empty());
    EXPECT_EQ(t.state, ot::Table::StateWritten);
    // Recalculating is accepted after writing and changes the state again.
    t.recalc();
    EXPECT_EQ(t.state, ot::Table::StateRecalculated);
}

} // namespace
