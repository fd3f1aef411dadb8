// Glyph identity, Unicode values, variation selectors, the record dictionary and the glyph's stream.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Matrix.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ts;

namespace {

// Stands in for the scripting layer's bitmaps record: survives edits of other records, cannot be copied.
struct BitmapsData : GlyphData {
    // Counts the live objects. The tests expect absolute values such as 1 and 0, so each test has
    // to release all its bitmaps records.
    static int alive;
    BitmapsData() { ++alive; }
    ~BitmapsData() override { --alive; }
    GlyphDataType getType() const override { return dtBitmaps; }
    bool modified() override { return false; }
};
int BitmapsData::alive = 0;

// A real TrueType record with a count of live objects, which makes a missing or repeated release
// visible as a wrong number.
struct CountedTT : TrueTypeData {
    static int alive;
    CountedTT() { ++alive; }
    // Copies have to be counted as well, or their destructors would take the count below the real
    // number.
    CountedTT(const CountedTT& o) : TrueTypeData(o) { ++alive; }
    ~CountedTT() override { --alive; }
    // Copying through a base pointer must still give a CountedTT, otherwise the copy would escape
    // the count.
    CountedTT* copy() const override { return new CountedTT(*this); }
};
int CountedTT::alive = 0;

} // namespace

TEST(Glyph, IdentifiersAndReset)
{
    Glyph a;
    Glyph b("A");
    EXPECT_EQ(b.id, a.id + 1);
    // STATIC_UID holds the identifier the next glyph will get, so no other glyph may be created
    // between these lines. The temporary glyph further down uses one up, which is why the later
    // check only asks for a larger identifier.
    EXPECT_EQ(STATIC_UID, b.id + 1);
    EXPECT_EQ(a.index, -1);
    EXPECT_EQ(a.nameID, 0u);
    EXPECT_NE(b.nameID, 0u);
    EXPECT_EQ(Glyph("A").nameID, b.nameID);
    b.index = 4;
    b.kerningLeft = 7;
    b.numbers[3] = 9;
    b.unicodes = {0x41};
    const unsigned oldId = b.id;
    // The name survives while nameID goes back to 0, so the two no longer agree after init().
    b.init();
    EXPECT_EQ(b.index, -1);
    EXPECT_EQ(b.kerningLeft, 0u);
    EXPECT_EQ(b.numbers[3], 0);
    EXPECT_EQ(b.nameID, 0u);
    EXPECT_EQ(b.name, "A");                    // the name stays
    EXPECT_EQ(b.unicodes.size(), 1u);           // lists stay
    EXPECT_GT(b.id, oldId);
}

TEST(Glyph, UnicodeValues)
{
    Glyph g;
    g.addUnicode(0x41);
    g.addUnicode(0x41);
    // addUnicode drops duplicates and the no-value marker 0xFFFFFFFF, whereas setUnicode below
    // stores that marker unfiltered.
    g.addUnicode(0xFFFFFFFFu);
    EXPECT_EQ(g.unicodes, std::vector<unsigned>{0x41});
    g.unicodes = {1, 2, 1, 3};
    // Only the first match goes: {1, 2, 1, 3} becomes {2, 1, 3}.
    g.killUnicode(1);
    EXPECT_EQ(g.unicodes, (std::vector<unsigned>{2, 1, 3}));
    g.killUnicode(9);
    EXPECT_EQ(g.unicodes.size(), 3u);
    g.setUnicode(0xFFFFFFFFu);
    EXPECT_EQ(g.unicodes, std::vector<unsigned>{0xFFFFFFFFu});
    EXPECT_TRUE(g.hasUnicode(0xFFFFFFFFu));

    Glyph alef("x");
    // 0x5D0 is a Hebrew letter. One right-to-left value is enough, even behind a Latin one.
    alef.unicodes = {0x41, 0x5D0};
    EXPECT_TRUE(alef.isRTL());
    alef.unicodes = {0x41};
    EXPECT_FALSE(alef.isRTL());

    // A name is unusable when it is empty or is an underscore followed by nothing but digits. A
    // single letter after the underscore, as in _1a, makes it good.
    for (const char* bad : {"", "_", "_12"})
        EXPECT_TRUE(Glyph(bad).noGoodName()) << bad;
    for (const char* good : {"_a", "_1a", "a_1", "A"})
        EXPECT_FALSE(Glyph(good).noGoodName()) << good;
}

TEST(Glyph, VariationSelectors)
{
    // The two selector ranges form one run of indices: 0xFE00 to 0xFE0F give 1 to 16, and 0xE0100
    // to 0xE01EF go on from 17 to 256.
    EXPECT_EQ(VariationPair::var2index(0xFE00), 1);
    EXPECT_EQ(VariationPair::var2index(0xFE0F), 16);
    EXPECT_EQ(VariationPair::var2index(0xE0100), 17);
    EXPECT_EQ(VariationPair::var2index(0xE01EF), 256);
    EXPECT_EQ(VariationPair::index2var(16), 0xFE0Fu);
    EXPECT_EQ(VariationPair::index2var(17), 0xE0100u);
    EXPECT_TRUE(VariationPair::is_variation(0xFE00));
    EXPECT_FALSE(VariationPair::is_variation(0xFE10));
    EXPECT_TRUE(VariationPair::is_variation(0xE01EF));
    VariationPair p;
    p.setIndex(20);
    // Index 20 lies 3 past 17, the first index of the second range, so the selector is 0xE0100 +
    // 3.
    EXPECT_EQ(p.selector, 0xE0103u);
    EXPECT_EQ(p.getIndex(), 20);
}

TEST(Glyph, RecordDictionary)
{
    // Counts are compared with this starting value, so records alive elsewhere don't disturb the
    // test. The inner block ends the glyph's life before the final checks.
    const int before = CountedTT::alive;
    {
        Glyph g;
        EXPECT_FALSE(g.killData(dtNone));
        // No record of this kind can be created here, and the failed attempt must not leave an
        // empty entry behind.
        EXPECT_EQ(g.createData(dtType1), nullptr);
        EXPECT_FALSE(g.hasData(dtType1));

        auto* tt = new CountedTT;
        g.setData(tt);
        EXPECT_EQ(g.ttData(), tt);
        // Releasing the old record before storing the new one would destroy it here, since both
        // are the same object with a single reference.
        g.setData(tt); // same record: nothing happens
        EXPECT_EQ(CountedTT::alive, before + 1);
        EXPECT_EQ(tt->refCount(), 1);
        g.setData(new CountedTT); // the old one is released once
        EXPECT_EQ(CountedTT::alive, before + 1);
        // The replacement was allocated while the old record still existed, so the addresses must
        // differ. From here on tt may only be compared, not dereferenced.
        EXPECT_NE(g.ttData(), tt);

        // Asking to keep a kind that is absent returns false and removes nothing. For a kind that
        // is present, all other records go.
        EXPECT_FALSE(g.keepData(dtTessaron));
        EXPECT_TRUE(g.hasData(dtTrueType));
        g.setData(new BitmapsData);
        EXPECT_TRUE(g.keepData(dtBitmaps));
        EXPECT_EQ(CountedTT::alive, before);
        EXPECT_EQ(BitmapsData::alive, 1);

        GlyphData* created = g.createData(dtTrueType);
        EXPECT_EQ(created, g.ttData());
        EXPECT_EQ(g.ttDataCreate(), g.ttData());
        EXPECT_EQ(g.ttData()->yPels, 1);
        EXPECT_TRUE(g.killData(dtTrueType));
        EXPECT_FALSE(g.killData(dtTrueType));
        g.setData(new CountedTT);
        // dtNone stands for every kind here: both remaining records are released, and the result
        // is true because there was something to remove.
        EXPECT_TRUE(g.killData(dtNone));
        EXPECT_TRUE(g.records.empty());
        EXPECT_EQ(BitmapsData::alive, 0);
        EXPECT_EQ(CountedTT::alive, before);

        g.setData(new CountedTT);
        g.setData(new BitmapsData);
    }
    EXPECT_EQ(CountedTT::alive, before); // the dictionary releases its records
    EXPECT_EQ(BitmapsData::alive, 0);
}

TEST(Glyph, EditingOneRecordDropsTheDerivedOnes)
{
    Glyph g;
    g.setData(new CountedTT);
    g.setData(new BitmapsData);
    // The record of the edited kind stays and the others are asked through their own modified().
    // The bitmaps record answers false and survives later edits too, while the TrueType record is
    // dropped.
    g.modified(dtBitmaps);
    EXPECT_FALSE(g.hasData(dtTrueType));
    EXPECT_TRUE(g.hasData(dtBitmaps));
    g.setData(new CountedTT);
    g.modified(dtTrueType);
    EXPECT_TRUE(g.hasData(dtTrueType));
    // dtNone names no edited kind, so nothing shields the TrueType record this time.
    g.modified(dtNone);
    EXPECT_FALSE(g.hasData(dtTrueType));
    EXPECT_TRUE(g.hasData(dtBitmaps));
}

TEST(Glyph, CopyFrom)
{
    Glyph a("A");
    a.unicodes = {0x41};
    a.tags["k"] = "v";
    a.kerningLeft = 3;
    a.numbers[0] = 5;
    a.advanceWidth = 600;
    a.components.emplace_back("B", Matrix(1, 0, 0, 1, 10, 0));
    CountedTT* tt = new CountedTT;
    tt->state = TrueTypeData::sValid;
    a.setData(tt);
    a.setData(new BitmapsData);

    Glyph b;
    b.index = 9;
    // Names, lists, tags, kerning, advance and components come across, but numbers do not: the 5
    // in a stays 0 in b. The index is reset from 9 to -1 and b keeps an identifier of its own.
    // Records are duplicated rather than shared, and one that can't be copied is left out.
    b.copyFrom(a, true);
    EXPECT_EQ(b.name, "A");
    EXPECT_EQ(b.nameID, a.nameID);
    EXPECT_EQ(b.unicodes, a.unicodes);
    EXPECT_EQ(b.tags.at("k"), "v");
    EXPECT_EQ(b.kerningLeft, 3u);
    EXPECT_EQ(b.numbers[0], 0);
    EXPECT_DOUBLE_EQ(b.advanceWidth, 600);
    EXPECT_EQ(b.components.size(), 1u);
    EXPECT_EQ(b.index, -1);
    EXPECT_NE(b.id, a.id);
    ASSERT_NE(b.ttData(), nullptr);
    EXPECT_NE(b.ttData(), a.ttData()); // an independent copy
    EXPECT_EQ(b.ttData()->state, TrueTypeData::sValid);
    EXPECT_FALSE(b.hasData(dtBitmaps)); // cannot copy itself

    GlyphData* own = a.ttData();
    const unsigned oldId = a.id;
    a.index = 2;
    // Copying a glyph onto itself must not clear its lists or records first, as they are also the
    // source. Index and identifier are still renewed.
    a.copyFrom(a, true);
    EXPECT_EQ(a.ttData(), own);
    EXPECT_EQ(a.index, -1);
    EXPECT_NE(a.id, oldId);
    EXPECT_EQ(a.unicodes, std::vector<unsigned>{0x41});
}

TEST(TrueTypeData, BoxesAndDerivedValues)
{
    TrueTypeData t;
    t.updateBoundingBox();
    // Without points the box stays inverted, minimum above maximum, so the first real point would
    // replace both limits.
    EXPECT_EQ(t.xMin, 32767);
    EXPECT_EQ(t.yMin, 32767);
    EXPECT_EQ(t.xMax, -32767);
    EXPECT_EQ(t.yMax, -32767);
    // The second point is off the curve yet still counts for the box, which is where yMax 700
    // comes from. The endpoint 2 is the index of the contour's last point.
    t.points = {{10, -5, TrueTypePoint::onCurve}, {300, 700, 0}, {-20, 40, TrueTypePoint::onCurve}};
    t.endpoint = {2};
    t.updateBoundingBox();
    EXPECT_EQ(t.xMin, -20);
    EXPECT_EQ(t.yMax, 700);
    const GlyphsR noGlyphs;
    // The points are there, but the box counts as empty until the state is set to valid.
    EXPECT_TRUE(t.boundingBox(noGlyphs, Matrix(), false, false).isEmpty());
    t.state = TrueTypeData::sValid;
    EXPECT_TRUE(t.hasBody(false));
    // The matrix maps x to 2x + 5, so -20 becomes -35 and 300 becomes 605, while y stays as it is.
    Rect r = t.boundingBox(noGlyphs, Matrix(2, 0, 0, 1, 5, 0), false, false);
    EXPECT_FALSE(r.isEmpty());
    EXPECT_DOUBLE_EQ(r.left, -35);
    EXPECT_DOUBLE_EQ(r.right, 605);
    EXPECT_DOUBLE_EQ(r.top, 700);
    t.state = TrueTypeData::sDecomposed;
    // A decomposed record is valid but has no body, so the two queries are not interchangeable.
    EXPECT_FALSE(t.hasBody(false));
    EXPECT_TRUE(t.valid());

    t.advanceWidth = 600;
    t.leftSideBearing = 30;
    EXPECT_EQ(t.xExtent(), 350);         // xMax + lsb - xMin
    // Extent and right side bearing add up to the advance: 350 + 250 = 600.
    EXPECT_EQ(t.rightSideBearing(), 250); // advance - lsb - xMax + xMin

    t.instructions = {1, 2};
    t.yPels = 9;
    t.hdmx[12] = 7;
    // The copy starts with one reference of its own and belongs to the unique_ptr, so it must not
    // be handed to a glyph that would release it as well.
    std::unique_ptr<TrueTypeData> c(t.copy());
    EXPECT_EQ(c->points.size(), 3u);
    EXPECT_EQ(c->hdmx.at(12), 7);
    EXPECT_EQ(c->refCount(), 1);
    // init(false) empties the outline and state but keeps yPels and the box. Only init(true)
    // resets those and hdmx too.
    t.init(false);
    EXPECT_EQ(t.state, TrueTypeData::sEmpty);
    EXPECT_TRUE(t.points.empty());
    EXPECT_EQ(t.yPels, 9);
    EXPECT_EQ(t.xMin, -20);
    t.init(true);
    EXPECT_EQ(t.yPels, 1);
    EXPECT_EQ(t.xMin, 0);
    EXPECT_TRUE(t.hdmx.empty());
    // The copy was made before the resets, so it still holds the instructions and the yPels of 9
    // that are cleared here.
    c->clearImports();
    EXPECT_TRUE(c->instructions.empty());
    EXPECT_EQ(c->yPels, 1);
}

namespace {
// Logs each callback as text, so the order of a glyph's stream can be compared directly. accept
// and whole are the answers that decide how far send() goes.
struct GlyphRecorder : Transfer {
    bool accept = true;
    bool whole = false;
    std::vector<std::string> events;
    bool glyph_begin(const std::string& n, int k) override
    {
        events.push_back("begin " + n + " " + std::to_string(k));
        return accept;
    }
    bool glyph_object(const Glyph&) override
    {
        events.push_back("object");
        return whole;
    }
    void unicode(unsigned u) override { events.push_back("u " + std::to_string(u)); }
    void glyph_tag(const std::string& k, const std::string& v) override { events.push_back("tag " + k + "=" + v); }
    void component(const std::string& n, const Matrix&) override { events.push_back("component " + n); }
    void glyph_end() override { events.push_back("end"); }
};
} // namespace

TEST(Glyph, Streaming)
{
    Glyph g("A");
    g.unicodes = {65, 97};
    g.tags["b"] = "2";
    g.tags["a"] = "1";
    g.components.emplace_back("acute", Matrix());
    GlyphRecorder r;
    g.send(r);
    // Unicode values keep their list order, while tags come out sorted by key although b was set
    // first.
    EXPECT_EQ(r.events, (std::vector<std::string>{"begin A -1", "object", "u 65", "u 97", "tag a=1", "tag b=2",
                                                  "component acute", "end"}));
    GlyphRecorder whole;
    // A receiver that takes the whole object gets none of the parts, but still gets the closing
    // call.
    whole.whole = true;
    g.send(whole);
    EXPECT_EQ(whole.events, (std::vector<std::string>{"begin A -1", "object", "end"}));
    GlyphRecorder refuse;
    // A refusal at the start ends the stream at once, without a closing call, so receivers can't
    // rely on glyph_end for cleanup in that case.
    refuse.accept = false;
    g.send(refuse);
    EXPECT_EQ(refuse.events, std::vector<std::string>{"begin A -1"});
}
