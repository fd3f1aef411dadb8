// Class definition tables: reading both formats with class 0, the writer's format choice and
// ranges, renumbering after deletion and the feature text.
#include "layout_test_support.h"

#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/sfnt/Exception.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

otl::GlyphOrder order(unsigned n) { return numberedOrder("cd", n); }

void read(otl::ClassDefinitionTable& t, const std::vector<uint16_t>& w, const otl::GlyphOrder& o)
{
    // The stream lives only for this call, so the table must have taken what it needs when getBin
    // returns. It is not cleared here, so a second read meets the classes of the first.
    std::stringstream in(bytesOf(w), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    t.getBin(&s, 0, o);
}

std::vector<uint16_t> write(const otl::ClassDefinitionTable& t, const otl::GlyphOrder& o)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    t.dumpBin(&s, o);
    return words(buf.str());
}

// Turns glyph indices, as the binary table stores them, into the glyph ids that the classes hold.
// The lists are compared element by element, so the order of the indices matters.
std::list<unsigned> ids(const otl::GlyphOrder& o, std::initializer_list<int> indices)
{
    std::list<unsigned> out;
    for (int i : indices)
        out.push_back(o.glyphIDByIndex(uint16_t(i)));
    return out;
}

} // namespace

TEST(ClassDefinitionTable, Format1FillsClassZeroWithTheRestOfTheOrder)
{
    const otl::GlyphOrder o = order(14);
    otl::ClassDefinitionTable t;
    // Format 1 starting at glyph 10 with three values: 10 gets class 1, 11 gets class 0 and 12
    // gets class 2. Class 0 is then glyph 11 and the eleven glyphs outside the span.
    read(t, {1, 10, 3, 1, 0, 2}, o);
    EXPECT_EQ(t.getClassGlyphs(1), ids(o, {10}));
    EXPECT_EQ(t.getClassGlyphs(2), ids(o, {12}));
    std::list<unsigned> zero;
    o.getFontGlyphIDs(&zero);
    zero.remove(o.glyphIDByIndex(10));
    zero.remove(o.glyphIDByIndex(12));
    EXPECT_EQ(t.getClassGlyphs(0), zero);
    EXPECT_EQ(t.getMaxClassValue(), 2);
    // The count includes class 0, so it is one more than the highest class value.
    EXPECT_EQ(t.classesCount(), 3u);
}

TEST(ClassDefinitionTable, Format2RangesAndBadRanges)
{
    const otl::GlyphOrder o = order(30);
    otl::ClassDefinitionTable t;
    // One range puts glyphs 4 to 6 in class 0 explicitly. Class 0 then holds just these three and
    // is not filled up with the rest of the order.
    read(t, {2, 1, 4, 6, 0}, o);
    EXPECT_EQ(t.getClassGlyphs(0), ids(o, {4, 5, 6}));
    EXPECT_EQ(t.classes.size(), 1u);

    // The second range runs from 20 down to 10. Class 0 must still be what the read before left,
    // not the rest of the order.
    read(t, {2, 2, 1, 3, 1, 20, 10, 2}, o);
    EXPECT_EQ(t.getClassGlyphs(0), ids(o, {4, 5, 6})) << "a range whose start is above its end leaves the table";

    // With an unknown format no glyph gets a class of its own, so all 30 fall into class 0.
    read(t, {3, 0, 0}, o);
    EXPECT_EQ(t.classes.size(), 1u);
    EXPECT_EQ(t.getClassGlyphs(0).size(), 30u);

    // Five ranges are stated but the data ends after one, so the read runs off the end and throws.
    EXPECT_THROW(read(t, {2, 5, 1, 3, 1}, o), ot::Exception);
}

TEST(ClassDefinitionTable, WriterChoosesFormatFromRangesOverTheSpan)
{
    const otl::GlyphOrder o = order(30);
    // Format 1 takes three words plus one for each glyph of the span, format 2 two words plus
    // three for each range. Glyphs 5 to 8 in two classes take 7 words against 8, so format 1 is
    // used; ten glyphs of one class take 13 against 5, so format 2 is. Glyphs 5 and 9 take 8 words
    // either way and are written as format 1, with zeros for the gap.
    struct Case {
        std::vector<std::pair<uint16_t, std::vector<int>>> classes;
        std::vector<uint16_t> words;
    } cases[] = {
        {{}, {2, 0}},
        {{{1, {5, 6, 7}}, {2, {8}}}, {1, 5, 4, 1, 1, 1, 2}},
        {{{1, {5, 9}}}, {1, 5, 5, 1, 0, 0, 0, 1}},
        {{{1, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}}, {2, 1, 10, 19, 1}},
        {{{1, {3, 5}}, {2, {4}}}, {1, 3, 3, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        otl::ClassDefinitionTable t;
        for (const auto& cls : c.classes)
            for (int g : cls.second)
                t.addGlyphToClass(o.glyphIDByIndex(uint16_t(g)), cls.first);
        const std::vector<uint16_t> w = write(t, o);
        EXPECT_EQ(w, c.words);
        otl::ClassDefinitionTable back;
        read(back, w, o);
        for (const auto& cls : c.classes) {
            std::list<unsigned> expected;
            for (int g : cls.second)
                expected.push_back(o.glyphIDByIndex(uint16_t(g)));
            EXPECT_EQ(back.getClassGlyphs(cls.first), expected);
        }
    }
}

TEST(ClassDefinitionTable, EditingAndRenumbering)
{
    const unsigned a = otl::_names.id("cda"), b = otl::_names.id("cdb");
    otl::ClassDefinitionTable t;
    EXPECT_TRUE(t.contains(0));
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.addClass(new otl::GlyphIDsArr), 1);
    t.setClassGlyphs(4, {a});
    // The new class number is one above the highest in use, so after class 4 it is 5; the gap at 2
    // and 3 is not filled.
    EXPECT_EQ(t.addClass(new otl::GlyphIDsArr), 5);
    // Setting an empty list on a class that does not exist creates no entry.
    t.setClassGlyphs(7, {});
    EXPECT_EQ(t.classes.count(7), 0u);
    EXPECT_FALSE(t.contains(1)) << "present but empty";

    otl::ClassDefinitionTable r;
    r.setClassGlyphs(0, {a});
    r.setClassGlyphs(1, {});
    r.addGlyphToClass(b, 2);
    std::map<uint16_t, uint16_t> map;
    r.setClassGlyphs(1, {otl::_names.id("cdx")});
    r.deleteGlyphs(otl::GlyphIDsSet{otl::_names.id("cdx")});
    // Class 1 lost its only glyph, so class 0's glyphs move up into the free number while class 2
    // stays. The map lists only numbers that changed, here 0 to 1, so whoever refers to classes
    // can follow.
    r.deleteEmptyClasses(map);
    EXPECT_EQ(map, (std::map<uint16_t, uint16_t>{{0, 1}}));
    EXPECT_EQ(r.getClassGlyphs(1), std::list<unsigned>{a});
    EXPECT_EQ(r.getClassGlyphs(2), std::list<unsigned>{b});
    map.clear();
    // With no gap left a second call moves nothing and reports nothing.
    r.deleteEmptyClasses(map);
    EXPECT_TRUE(map.empty());

    std::list<unsigned> zero;
    // Id 0 and glyphs already in a class are left out: b is in class 2 and a in class 1, so only
    // cdz remains.
    r.makeZeroClass({0, b, a, otl::_names.id("cdz")}, zero);
    EXPECT_EQ(zero, (std::list<unsigned>{otl::_names.id("cdz")}));
    EXPECT_EQ(zero.size(), 1u);

    // Copies carry the glyphs into arrays of the target's own store.
    otl::NamedCoverages* store = nullptr;
    // The table is given the address of a store pointer, and that address must survive the
    // assignment, since r was built without one.
    otl::ClassDefinitionTable copy(&store);
    copy = r;
    EXPECT_EQ(copy.getClassGlyphs(2), std::list<unsigned>{b});
    EXPECT_EQ(copy.getClassCoverage(2)->namedCoverages, &store);
}

TEST(ClassDefinitionTable, FeatureText)
{
    otl::ClassDefinitionTable t;
    std::ostringstream none;
    t.dumpFea(none);
    EXPECT_EQ(none.str(), "GlyphClassDef ;");
    t.setClassGlyphs(1, {otl::_names.id("cda"), otl::_names.id("cdb")});
    t.setClassGlyphs(3, {otl::_names.id("cdc")});
    std::ostringstream out;
    t.dumpFea(out);
    // A missing class in the middle keeps its place as a marker, so cdc still stands in the third
    // position. A class of one glyph is written without brackets.
    EXPECT_EQ(out.str(), "GlyphClassDef [cda cdb] ,/bad-class-2/ ,cdc;");
}
