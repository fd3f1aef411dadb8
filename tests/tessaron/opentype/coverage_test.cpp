// Glyph arrays and coverage tables: the format choice of the writer, hostile and odd tables on
// reading, feature-file glyph lists, named classes, renaming with suffixes and the (script,
// language, feature) key.
#include "layout_test_support.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Tables are written to and read from in-memory streams, so expectations can be spelled as lists
// of 16-bit words. A table stores glyph indices while the lists in memory hold ids from the shared
// otl::_names table, and a GlyphOrder translates between the two. Id 0 stands for a glyph the
// order does not know. The later tests leave the binary form and check how glyph lists print,
// compare, rename and lose their class, then how tag keys sort and how offsets are patched.
unsigned id(const std::string& n) { return otl::_names.id(n); }

// A glyph order of g0..g(n-1) at indices 0..n-1.
otl::GlyphOrder order(unsigned n) { return numberedOrder("cov", n); }

std::string writeCoverage(const std::vector<uint16_t>& indices)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    otl::Coverage::dumpBinCoverage(&s, indices);
    return buf.str();
}

std::list<unsigned> readCoverage(const std::string& bytes, const otl::GlyphOrder& o)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    std::list<unsigned> out;
    otl::Coverage::getBinCoverage(out, &s, 0, o);
    return out;
}

// Redirects ts::eLog into a string for the lifetime of the object. The constructor takes the
// buffer of text, so text must stay declared before old: members are built in declaration order.
// The destructor body puts the old buffer back before text is destroyed.
struct CaptureLog {
    std::ostringstream text;
    std::streambuf* old;
    CaptureLog() : old(ts::eLog.rdbuf(text.rdbuf())) {}
    ~CaptureLog() { ts::eLog.rdbuf(old); }
};

} // namespace

TEST(Coverage, WriterChoosesTheFormatByRanges)
{
    // The choice is not simply the shorter table: five consecutive glyphs stay a list of seven
    // words although one range would need five, and a sixth glyph switches to a range. In the last
    // row the second range carries 6, the number of glyphs covered before it. No glyphs at all
    // gives format 2 with zero ranges.
    struct Case {
        std::vector<uint16_t> indices;
        std::vector<uint16_t> words;
    } cases[] = {
        {{}, {2, 0}},
        {{5, 6, 7, 8, 9}, {1, 5, 5, 6, 7, 8, 9}},
        {{5, 6, 7, 8, 9, 10}, {2, 1, 5, 10, 0}},
        {{1, 3, 5, 7, 9, 11}, {1, 6, 1, 3, 5, 7, 9, 11}},
        {{4}, {1, 1, 4}},
        {{1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24, 25}, {2, 2, 1, 6, 0, 20, 25, 6}},
    };
    const otl::GlyphOrder o = order(30);
    for (const Case& c : cases) {
        const std::string bytes = writeCoverage(c.indices);
        EXPECT_EQ(words(bytes), c.words);
        std::list<unsigned> expected;
        for (uint16_t i : c.indices)
            expected.push_back(o.glyphIDByIndex(i));
        EXPECT_EQ(readCoverage(bytes, o), expected);
    }
}

TEST(Coverage, ReadingKeepsFileOrderAndUnknownIndicesAsZero)
{
    // With five glyphs, indices 0 to 4 are known, so the range 3 to 6 yields two ids and two
    // zeros, and the range 9 to 8 adds nothing.
    const otl::GlyphOrder o = order(5);
    // Format 2: a range beyond the order, then one whose end is below its start.
    EXPECT_EQ(readCoverage(bytesOf({2, 2, 3, 6, 0, 9, 8, 4}), o),
              (std::list<unsigned>{o.glyphIDByIndex(3), o.glyphIDByIndex(4), 0, 0}));
    // A list that is unsorted and repeats index 4 comes back as it stands, neither sorted nor made
    // unique.
    EXPECT_EQ(readCoverage(bytesOf({1, 3, 4, 0, 4}), o),
              (std::list<unsigned>{o.glyphIDByIndex(4), o.glyphIDByIndex(0), o.glyphIDByIndex(4)}));
}

TEST(Coverage, UnknownFormatIsLoggedAndTruncationFails)
{
    const otl::GlyphOrder o = order(5);
    {
        // The inner scope restores the log before the later checks, which install a capture of
        // their own.
        CaptureLog log;
        EXPECT_TRUE(readCoverage(bytesOf({3, 1, 1}), o).empty());
        EXPECT_EQ(log.text.str(), "Layout parsing warning 0007: coverage format = 3\n");
    }
    // A count larger than the bytes: the read fails instead of padding with glyph 0.
    EXPECT_THROW(readCoverage(bytesOf({1, 9, 1, 2}), o), ot::Exception);
    // Declares 400 ranges but carries one, so the read runs out of bytes at the second.
    EXPECT_THROW(readCoverage(bytesOf({2, 400, 0, 1, 0}), o), ot::Exception);
    // Overlapping ranges that would expand a few bytes into millions of entries stop at 65536.
    std::vector<uint16_t> w{2, 100};
    // Each range spans 65536 indices, so 604 bytes would unfold to 6553600 entries. The first
    // range alone reaches the limit; the result is kept and a warning logged, rather than an
    // exception thrown.
    for (int i = 0; i < 100; ++i) {
        w.push_back(0);
        w.push_back(65535);
        w.push_back(0);
    }
    CaptureLog log;
    EXPECT_EQ(readCoverage(bytesOf(w), o).size(), 65536u);
    EXPECT_NE(log.text.str().find("warning 0007"), std::string::npos);
}

TEST(Coverage, FeatureGlyphLists)
{
    const unsigned a = id("cova"), b = id("covb"), c = id("covc"), lookup = id("lookup");
    // Auto leaves a single glyph bare but writes brackets for an empty list, where bare output
    // would be nothing. A glyph named like a feature-file keyword gets a backslash, and id 0 is
    // left out of the text.
    struct Case {
        std::list<unsigned> glyphs;
        otl::BracketsSettings brackets;
        const char* text;
    } cases[] = {
        {{}, otl::Auto, "[]"},
        {{a}, otl::Auto, "cova"},
        {{a}, otl::Always, "[cova]"},
        {{a, b}, otl::Never, "cova covb"},
        {{a, b, c}, otl::Auto, "[cova covb covc]"},
        {{a, lookup}, otl::Auto, "[cova \\lookup]"},
        {{a, 0, b}, otl::Auto, "[cova covb]"},
    };
    for (const Case& k : cases) {
        std::ostringstream out;
        otl::Coverage::dumpFeaCoverageGlyphs(k.glyphs, out, k.brackets, 0, 65535);
        EXPECT_EQ(out.str(), k.text);
    }
    std::ostringstream slice;
    // The bounds are a start and an exclusive end, and the end may pass the list. One glyph is
    // printed here, yet it keeps its brackets because the slice spans two positions; the slice 0
    // to 1 below spans one and prints bare.
    otl::Coverage::dumpFeaCoverageGlyphs({a, b, c}, slice, otl::Auto, 2, 4);
    EXPECT_EQ(slice.str(), "[covc]");
    std::ostringstream first;
    otl::Coverage::dumpFeaCoverageGlyphs({a, b, c}, first, otl::Auto, 0, 1);
    EXPECT_EQ(first.str(), "cova");
    std::ostringstream perLine, zero;
    // This overload takes the number of glyphs before a line break. Two breaks ahead of the third
    // glyph; zero breaks once, before the first.
    otl::Coverage::dumpFeaCoverageGlyphs({a, b, c}, perLine, 2);
    EXPECT_EQ(perLine.str(), "[cova covb \n    covc]");
    otl::Coverage::dumpFeaCoverageGlyphs({a, b}, zero, 0);
    EXPECT_EQ(zero.str(), "[\n    cova covb]");
}

TEST(Coverage, NamedClassesPrintByNameAndLoseTheirGroupOnSet)
{
    otl::NamedCoverages store;
    // The array holds the address of this pointer, not of the store itself, so storePtr has to
    // outlive arr.
    otl::NamedCoverages* storePtr = &store;
    otl::NamedCoverage& plus = store.add("up+per", {id("cova"), id("covb")});
    store.settings.value2 = 1; // small classes used often print by name
    plus.usage = 5;
    otl::NamedCoverage& at = store.add("@Low", {id("covc")});
    at.gdefGroup = true;

    otl::GlyphIDsArr arr(&storePtr);
    arr.set({id("cova"), id("covb")});
    arr.groupId = plus.id;
    EXPECT_TRUE(arr.isGroup());
    EXPECT_EQ(arr.getGroupName(), "up+per");
    std::ostringstream out;
    arr.dumpFeaCoverage(out, otl::Auto);
    // The plus sign is printed as a dot and an @ is put in front, while getGroupName returns the
    // stored name untouched. A name that already starts with @, as below, does not get a second
    // one.
    EXPECT_EQ(out.str(), "@up.per");
    // The glyphs of arr are still cova and covb, though this class holds covc: the printed name
    // follows groupId and the members are not compared.
    arr.groupId = at.id;
    std::ostringstream out2;
    arr.dumpFeaCoverage(out2, otl::Auto);
    EXPECT_EQ(out2.str(), "@Low");
    EXPECT_TRUE(arr.isGDefGroup());

    // Assignment between stores keeps each target's link; set drops the class.
    otl::GlyphIDsArr other(nullptr);
    // The id is copied but the null link stays, so other has a class number with no store to look
    // it up in and does not count as a group.
    other = arr;
    EXPECT_EQ(other.namedCoverages, nullptr);
    EXPECT_EQ(other.groupId, at.id);
    EXPECT_FALSE(other.isGroup());
    // Setting the very same glyphs is enough to drop the class.
    arr.set(arr.glyphs());
    EXPECT_FALSE(arr.isGroup());
    EXPECT_EQ(arr.getGroupName(), "");

    otl::GlyphIDsArr ab, ba;
    ab.set({id("cova"), id("covb")});
    ba.set({id("covb"), id("cova")});
    // Equality depends on order, not just on membership.
    EXPECT_FALSE(ab == ba);
}

TEST(Coverage, RenamingCarriesSuffixedGlyphs)
{
    otl::Coverage c(nullptr);
    // The name renx shares the letters but has no dot after ren, so it must survive the renaming;
    // ren.sc.alt shows that the whole suffix is carried over.
    c.set({id("ren"), id("ren.sc"), id("renx"), id("ren.sc.alt"), 0});
    c.groupId = 7;
    EXPECT_TRUE(c.replaceGlyph(id("ren"), id("new")));
    EXPECT_EQ(c.glyphs(), (std::list<unsigned>{id("new"), id("new.sc"), id("renx"), id("new.sc.alt"), 0}));
    // Unlike set, renaming keeps the class number.
    EXPECT_EQ(c.groupId, 7u);
    EXPECT_FALSE(c.replaceGlyph(id("absent"), id("new2")));
    // The map form carries suffixes too: new.sc at position 1 becomes map.sc.
    EXPECT_TRUE(c.replaceGlyph(std::map<unsigned, unsigned>{{id("new"), id("map")}}));
    EXPECT_EQ(c.getGlyph(1), id("map.sc"));
    EXPECT_EQ(c.findGlyph(id("renx")), 2);
    EXPECT_EQ(c.findGlyph(id("absent")), -1);
    EXPECT_EQ(c.getGlyph(-1), 0u);
    // Position 5 is one past the end of the five entries; out of range gives 0, the same value as
    // the real entry at position 4.
    EXPECT_EQ(c.getGlyph(5), 0u);
    c.deleteGlyphs(otl::GlyphIDsSet{id("renx"), 0});
    EXPECT_EQ(c.size(), 3u);
}

TEST(Coverage, TagKeysOrderByScriptThenLanguageThenFeature)
{
    // Language and feature are picked to sort the other way round, so the result can come from the
    // script alone.
    otl::TagsUniqueId arab{ot::Tag("arab"), ot::Tag("dflt"), ot::Tag("zzzz")};
    otl::TagsUniqueId latn{ot::Tag("latn"), ot::Tag("AAAA"), ot::Tag("aaaa")};
    EXPECT_TRUE(arab < latn);
    EXPECT_TRUE(latn > arab);
    EXPECT_FALSE(arab == latn);
    // A key without a feature counts as empty even when script and language are set.
    otl::TagsUniqueId noFeature{ot::Tag("latn"), ot::Tag("dflt"), ot::Tag()};
    EXPECT_TRUE(noFeature.empty());
    EXPECT_FALSE(arab.empty());
    arab.clear();
    EXPECT_TRUE(arab.empty());
}

TEST(Coverage, OffsetPatchingStopsBelow65535)
{
    for (uint32_t distance : {65534u, 65535u}) {
        std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&buf);
        // Two placeholder bytes come first, and the padding then brings the write position to
        // exactly distance, which is the value to be patched in.
        s.us(0);
        s.write(std::string(distance - 2, '\0').data(), distance - 2);
        if (distance == 65534u) {
            otl::dumpCurrentOffset(&s, 0, 0);
            EXPECT_EQ(words(buf.str().substr(0, 2))[0], 65534);
            // Patching must return to the end of the stream, or the next write would land on the
            // bytes after the placeholder.
            EXPECT_EQ(s.tellp(), std::streamoff(distance));
        } else {
            EXPECT_THROW(otl::dumpCurrentOffset(&s, 0, 0), otl::ot_bin_layout::SubtableOffsetException);
        }
    }
    ot::Stream none;
    EXPECT_THROW(otl::dumpCurrentOffset(&none, 0, 0), ot::Exception);
}
