// Single substitution and pair positioning against fontTools, OTS and HarfBuzz: fixture fonts
// compiled by feaLib read field by field, our subtables written back into fonts, kerning from the
// GPOS of Debian fonts, and the division of pair subtables that overflow 16-bit offsets.
#include "layout_test_support.h"

#include "tessaron/opentype/Lookup.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace layouttest;

namespace {

// Each name is the stem of a set of fixture files, to which the code adds endings such as
// ".subtables", ".glyphs", ".GPOS.bin" and ".expected". The write test puts the subtables of a
// case into one lookup typed by the first of them, so a case here must hold at least one subtable
// and keep to one table and one lookup type.
const char* const kCases[] = {"single_f2_cov1", "single_f1_cov2", "single_f1_negative", "pair_f1_simple",
                              "pair_f1_all_fields", "pair_f1_devices", "pair_f2_cdf2", "pair_f2_cdf1",
                              "pair_f2_all_fields", "kern_mixed", "singlepos_f1_f2", "multiple_f1", "alternate_f1", "ligature_f1", "cursive_f1", "markbase_f1", "markmark_f1", "markliga_f1",
                              "reverse_f1", "big_base"};

// Kept apart from kCases because these subtables are written back one rule each, so their dumps
// are compared through rulesOnly and not as whole text. A case here may span several lookups.
const char* const kContextCases[] = {"context_f1", "context_f2", "context_f3", "chain_f1",  "chain_f2",
                                     "chain_f3",   "chainpos_f1", "chainpos_f2", "chainpos_f3"};

// Here refs[i] describes subtables[i], and its offset counts from the start of bytes, which holds
// the whole table. The unique_ptr members make the struct move-only.
struct ReadTable {
    std::string tag;
    std::string bytes;
    otl::GlyphOrder order;
    std::vector<SubtableRef> refs;
    std::vector<std::unique_ptr<otl::LookupSubtable>> subtables;

    // Takes the format from the raw bytes and not from the parsed object: the first two bytes of a
    // subtable, high byte first, so 00 02 gives 2. The casts to uint8_t keep a byte of 0x80 or
    // more from being sign-extended where char is signed.
    uint16_t formatOf(size_t i) const
    {
        const uint32_t at = refs[i].offset;
        return uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
    }
};

// The enumeration holds the types of both tables, with those of GSUB moved up by 10: GSUB type 4
// becomes 14, while GPOS type 2 stays 2.
otl::LookupType typeCode(const std::string& tag, int raw)
{
    return otl::LookupType(tag == "GSUB" ? raw + 10 : raw);
}

// Fills a caller's table instead of returning one, because a fatal gtest assertion needs a void
// function. Such a failure leaves only this function: the caller goes on with fewer subtables than
// refs.
void readAll(ReadTable& t, const std::string& bin, const std::string& glyphs, std::vector<SubtableRef> refs)
{
    t.bytes = readFile(bin);
    t.order = orderFromFile(glyphs);
    t.refs = std::move(refs);
    std::stringstream in(t.bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    // Subtables are read by absolute offset, so they need not lie in the order of refs, but they
    // are stored in that order to keep the two vectors in step.
    for (const SubtableRef& r : t.refs) {
        t.tag = r.tag;
        std::unique_ptr<otl::LookupSubtable> st(
            otl::Lookup::createSubtable(r.tag == "GSUB" ? otl::GSUB : otl::GPOS, typeCode(r.tag, r.type), nullptr));
        ASSERT_TRUE(st) << r.tag << " type " << r.type;
        st->getBin(&s, r.offset, identityIndexMap(), t.order);
        t.subtables.push_back(std::move(st));
    }
}

ReadTable readCase(const std::string& name)
{
    const std::string base = fixtureDir() + "/" + name;
    ReadTable t;
    const std::vector<SubtableRef> refs = subtableRefs(base + ".subtables");
    // The tag is part of the file name, so it is taken from the first reference before anything is
    // read. Without references it falls back to GPOS and the result has no subtables.
    const std::string tag = refs.empty() ? "GPOS" : refs[0].tag;
    readAll(t, base + "." + tag + ".bin", base + ".glyphs", refs);
    return t;
}

// Joins the dumps in the order of refs, which is the order the expected text must have. Without
// coverage the result is meant to be compared with text passed through withoutCoverage.
std::string dumpAll(const ReadTable& t, bool withCoverage = true)
{
    std::string out;
    for (size_t i = 0; i < t.subtables.size(); ++i)
        out += dump(*t.subtables[i], t.formatOf(i), t.order, withCoverage);
    return out;
}

} // namespace

TEST(LayoutOracle, ReaderMatchesFontToolsFieldByField)
{
    for (const char* name : kCases) {
        SCOPED_TRACE(name);
        const ReadTable t = readCase(name);
        // Stops a fixture without subtables here, before its dump is compared.
        ASSERT_FALSE(t.subtables.empty());
        EXPECT_EQ(dumpAll(t), readFile(fixtureDir() + "/" + name + ".expected"));
    }
}

TEST(LayoutOracle, ContextualRulesOfEveryFormatMatchFontTools)
{
    for (const char* name : kContextCases) {
        SCOPED_TRACE(name);
        const ReadTable t = readCase(name);
        EXPECT_EQ(dumpAll(t), readFile(fixtureDir() + "/" + name + ".expected"));
    }
}

namespace {

// The rules of a dump, without subtable boundaries and formats, which writing changes.
std::string rulesOnly(const std::string& text)
{
    // "--- subtable" must be the whole line, while the other three are matched as prefixes with
    // their trailing space. The lines kept stay in order, so a change in the order of rules still
    // shows.
    std::string out;
    for (const std::string& l : lines(text))
        if (l != "--- subtable" && l.compare(0, 6, "chain ") != 0 && l.compare(0, 8, "context ") != 0 &&
            l.compare(0, 4, "=== ") != 0)
            out += l + "\n";
    return out;
}

} // namespace

TEST(LayoutOracle, ContextualSubtablesWrittenOneRuleEachReadBackByFontToolsAndPassOts)
{
    // The jobs and the expected text of all cases are gathered first, so that one Python run
    // handles every font. Both grow in the same loop and so keep the same order.
    std::string jobs, expected;
    for (const char* name : kContextCases) {
        const ReadTable t = readCase(name);
        // Through a lookup, as the binary reader adds them: one subtable per rule.
        std::vector<std::pair<uint16_t, std::vector<std::string>>> lookups;
        for (size_t i = 0; i < t.subtables.size(); ++i) {
            // Opens a new entry when the lookup number reaches the count so far: numbers 0, 0, 1
            // open entries at the first and third subtable. This needs refs sorted by lookup, with
            // numbers from 0 and no gaps, since the pieces below go to the last entry.
            if (lookups.size() <= size_t(t.refs[i].lookup))
                lookups.emplace_back(uint16_t(t.refs[i].type), std::vector<std::string>());
            otl::Lookup lookup(0, nullptr);
            lookup.tableType = t.tag == "GSUB" ? otl::GSUB : otl::GPOS;
            lookup.lookupType = typeCode(t.tag, t.refs[i].type);
            // The lookup gets a copy because the original stays owned by the unique_ptr in t.
            lookup.addSubtable(lookup.createCopySubtable(*t.subtables[i]));
            for (const otl::LookupSubtable* piece : lookup.subtables)
                lookups.back().second.push_back(write(*piece, t.order));
        }
        const std::string base = fixtureDir() + "/" + name;
        const std::string bin = base + ".ours.bin", font = base + ".ours.ttf";
        writeFile(bin, wrapLookups(t.tag == "GSUB" ? "test" : "kern", lookups));
        // A job line names the source font, the table tag, the file with the new table and the
        // font to write, in that order.
        jobs += base + ".ttf " + t.tag + " " + bin + " " + font + "\n";
        // No "=== " heading is added here, since rulesOnly drops those lines from both sides.
        expected += readFile(base + ".expected");
    }
    const std::string list = fixtureDir() + "/ours_context.jobs";
    writeFile(list, jobs);
    int status = -1;
    const std::string back = python("replace-batch " + list, &status);
    ASSERT_EQ(status, 0) << back;
    EXPECT_EQ(rulesOnly(back), rulesOnly(expected));
    for (const char* name : kContextCases) {
        const std::string ots = run("ots-sanitize " + fixtureDir() + "/" + name + ".ours.ttf", &status);
        EXPECT_EQ(status, 0) << name << ": " << ots;
    }
}

TEST(LayoutOracle, WrittenSubtablesReadBackByFontToolsAndPassOts)
{
    std::string jobs, expected, fonts;
    for (const char* name : kCases) {
        const ReadTable t = readCase(name);
        std::vector<std::string> written;
        for (const auto& st : t.subtables)
            written.push_back(write(*st, t.order));
        const bool gpos = t.tag == "GPOS";
        const std::string base = fixtureDir() + "/" + name;
        const std::string bin = base + ".ours.bin", font = base + ".ours.ttf";
        // All subtables of the case go into a single lookup, typed by the first reference.
        writeFile(bin, wrapTable(gpos, gpos ? "kern" : "test", uint16_t(t.refs[0].type), written));
        jobs += base + ".ttf " + t.tag + " " + bin + " " + font + "\n";
        // The heading names the output font as the job line does. This comparison is exact, so
        // headings, formats and subtable boundaries must all agree.
        expected += "=== " + font + "\n" + readFile(base + ".expected");
        fonts += " " + font;
    }
    const std::string list = fixtureDir() + "/ours.jobs";
    writeFile(list, jobs);
    int status = -1;
    const std::string back = python("replace-batch " + list, &status);
    ASSERT_EQ(status, 0) << back;
    EXPECT_EQ(back, expected);
    for (const char* name : kCases) {
        const std::string ots = run("ots-sanitize " + fixtureDir() + "/" + name + ".ours.ttf", &status);
        EXPECT_EQ(status, 0) << name << ": " << ots;
    }
}

TEST(LayoutOracle, KerningModelMatchesHbShapeAdvances)
{
    const ReadTable t = readCase("kern_mixed");
    ts::Kerning kerning;
    std::vector<ts::Kerning*> masters{&kerning};
    // Runs parallel to masters: one entry for each master, null here because the only master has
    // no variation deltas.
    std::vector<const otl::VarDeltaInfo*> deltas{nullptr};
    // The subtables are applied in table order to the same kerning, so later ones meet the pairs
    // already set by earlier ones. The cast to LpPair relies on this fixture holding only pair
    // positioning.
    for (const auto& st : t.subtables)
        ASSERT_TRUE(static_cast<const otl::LpPair&>(*st).fillFontKerning(masters, otl::KernConvFlat, deltas, false));
    std::vector<ts::KerningIDPair> pairs;
    kerning.getGlyphPairs(pairs);
    // Both sides become sets of "left right value" lines, so the order in which pairs are listed
    // does not matter.
    std::set<std::string> ours;
    for (const ts::KerningIDPair& p : pairs)
        ours.insert(nm(p.left) + " " + nm(p.right) + " " + std::to_string(int(p.value)));

    const std::string out = fixtureDir() + "/kern_mixed.hb";
    int status = -1;
    const std::string msg = python("kern " + fixtureDir() + "/kern_mixed.ttf " + out, &status);
    ASSERT_EQ(status, 0) << msg;
    std::set<std::string> hb;
    for (const std::string& l : lines(readFile(out)))
        hb.insert(l);
    // A fixed count keeps two empty or shortened sets from passing as equal.
    EXPECT_EQ(hb.size(), 20u);
    EXPECT_EQ(ours, hb);

    // The class form gives the same glyph pairs through groups.
    ts::Kerning grouped;
    std::vector<ts::Kerning*> groupedMasters{&grouped};
    for (const auto& st : t.subtables)
        static_cast<const otl::LpPair&>(*st).fillFontKerning(groupedMasters, otl::KernConvClasses, deltas, false);
    std::vector<ts::KerningIDPair> groupedPairs;
    grouped.getGlyphPairs(groupedPairs);
    std::set<std::string> viaGroups;
    for (const ts::KerningIDPair& p : groupedPairs)
        viaGroups.insert(nm(p.left) + " " + nm(p.right) + " " + std::to_string(int(p.value)));
    EXPECT_EQ(viaGroups, hb);
    // Equal pairs alone could also come from flat kerning; the groups show that the class form was
    // really used.
    EXPECT_FALSE(grouped.groups.empty());
}

TEST(LayoutOracle, PairsOfDebianFontsEqualFontToolsReading)
{
    const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                           "/usr/share/fonts/opentype/inter/Inter-Regular.otf"};
    int index = 0;
    for (const char* font : fonts) {
        SCOPED_TRACE(font);
        if (!exists(font)) {
            ADD_FAILURE() << "font package missing";
            continue;
        }
        const std::string base = fixtureDir() + "/debian" + std::to_string(index++);
        // The dump is made once and reused while the file exists. Its number follows the position
        // in the font list, so a change to the list or to a font needs the old dumps removed.
        if (!exists(base + ".dump"))
            writeFile(base + ".dump", python(std::string("dump ") + font + " GPOS 2 " + base + ".bin"));
        std::vector<SubtableRef> refs;
        std::string expected;
        for (const std::string& l : lines(readFile(base + ".dump"))) {
            // A line such as "@ 120 2" gives a subtable at offset 120 of type 2; all other lines
            // are the expected dump.
            if (l.compare(0, 2, "@ ") == 0) {
                std::istringstream in(l.substr(2));
                SubtableRef r;
                r.tag = "GPOS";
                in >> r.offset >> r.type;
                refs.push_back(r);
            } else {
                expected += l + "\n";
            }
        }
        ASSERT_FALSE(refs.empty());
        ReadTable t;
        readAll(t, base + ".bin", base + ".bin.glyphs", refs);
        size_t count = 0;
        for (const auto& st : t.subtables)
            count += static_cast<const otl::LpPair&>(*st).pairsCount();
        // Guards against a font whose subtables were read but gave hardly any pairs.
        EXPECT_GT(count, 100u);
        EXPECT_EQ(dumpAll(t, false), withoutCoverage(expected));
    }
}

TEST(LayoutOracle, OverflowingPairSubtableIsDividedAndEveryPairReadsBack)
{
    // Only the glyph order of this case is used here; its font later carries the divided table.
    const ReadTable base = readCase("big_base");
    // 200 first glyphs times 200 second glyphs, every row different: neither format fits in 64 KB.
    otl::LpPair big(nullptr, 1);
    std::map<std::pair<unsigned, unsigned>, int> expected;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            // "g%03d" gives four characters and a terminator, which fits in 8. First glyphs run
            // from g000 to g199 and second glyphs from g300 to g499, so no glyph plays both parts.
            char a[8], b[8];
            std::snprintf(a, sizeof a, "g%03d", i);
            std::snprintf(b, sizeof b, "g%03d", 300 + j);
            // Values lie between -300 and -1 and are never zero: i = 1 and j = 2 give -1 - 33 =
            // -34. As 7 and 13 share no factor with 300, no two rows and no two columns are equal,
            // so classes cannot shrink the table. At 2 bytes a value, 40,000 cells already take
            // 80,000 bytes.
            const int v = -1 - (i * 7 + j * 13) % 300;
            otl::GPosValue left;
            left.xAdvance = int16_t(v);
            big.format1->pairs.emplace_back(otl::_names.id(a), otl::_names.id(b), left, otl::GPosValue());
            expected[{otl::_names.id(a), otl::_names.id(b)}] = v;
        }
    // Confirms the precondition: the undivided subtable must fail to write, or the division below
    // would prove nothing.
    EXPECT_FALSE(big.tryToBinary(otl::LookupNumberMap(), base.order));
    std::list<otl::LookupSubtable*> pieces;
    ASSERT_TRUE(big.rewriteWriting(pieces, otl::LookupNumberMap(), base.order));
    EXPECT_GE(pieces.size(), 2u);
    std::vector<std::string> written;
    // The pieces come as raw pointers that this test must delete, each after its bytes have been
    // taken. Every piece has to fit on its own, and the class format is expected for each.
    for (otl::LookupSubtable* p : pieces) {
        EXPECT_TRUE(p->tryToBinary(otl::LookupNumberMap(), base.order));
        EXPECT_EQ(static_cast<otl::LpPair*>(p)->format, 2);
        written.push_back(write(*p, base.order));
        delete p;
    }
    const std::string dir = fixtureDir() + "/big_base";
    writeFile(dir + ".divided.bin", wrapTable(true, "kern", 2, written));
    int status = -1;
    const std::string msg =
        python("replace " + dir + ".ttf GPOS " + dir + ".divided.bin " + dir + ".divided.ttf pairs", &status);
    ASSERT_EQ(status, 0) << msg.substr(0, 2000);
    std::map<std::pair<unsigned, unsigned>, int> back;
    for (const std::string& l : lines(msg)) {
        std::istringstream in(l);
        std::string a, b;
        int v;
        // Zero lines are pairs without kerning and are skipped. No expected value is zero, so a
        // pair lost in the division is missing from the map and the sizes differ.
        if (in >> a >> b >> v && v != 0)
            back[{otl::_names.id(a), otl::_names.id(b)}] = v;
    }
    EXPECT_EQ(back.size(), expected.size());
    EXPECT_TRUE(back == expected);
    const std::string ots = run("ots-sanitize " + dir + ".divided.ttf", &status);
    EXPECT_EQ(status, 0) << ots;
}

TEST(LayoutOracle, EverySubtableOfRealFontsReadsAsFontToolsReadsIt)
{
    const char* fonts[] = {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    int index = 0;
    for (const char* font : fonts) {
        for (const char* tag : {"GSUB", "GPOS"}) {
            SCOPED_TRACE(std::string(font) + " " + tag);
            if (!exists(font)) {
                ADD_FAILURE() << "font package missing";
                continue;
            }
            // The number advances for each table of each font, so the GSUB and GPOS dumps of one
            // font get separate files.
            const std::string base = fixtureDir() + "/real" + std::to_string(index++);
            // Reverse chaining substitutions are compared where they are built.
            if (!exists(base + ".dump"))
                writeFile(base + ".dump",
                          python(std::string("dump ") + font + " " + tag + " 1,2,3,4,5,6,7,8 " + base + ".bin"));
            std::vector<SubtableRef> refs;
            std::string expected;
            for (const std::string& l : lines(readFile(base + ".dump"))) {
                if (l.compare(0, 2, "@ ") == 0) {
                    std::istringstream in(l.substr(2));
                    SubtableRef r;
                    r.tag = tag;
                    in >> r.offset >> r.type;
                    refs.push_back(r);
                } else {
                    expected += l + "\n";
                }
            }
            ASSERT_FALSE(refs.empty());
            ReadTable t;
            readAll(t, base + ".bin", base + ".bin.glyphs", refs);
            // An assertion that fails inside readAll returns only from there, so the count shows
            // here whether every subtable was read.
            EXPECT_EQ(t.subtables.size(), refs.size());
            EXPECT_EQ(dumpAll(t, false), withoutCoverage(expected));
        }
    }
}
