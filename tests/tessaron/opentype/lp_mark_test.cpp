// Mark-to-base, mark-to-mark and mark-to-ligature: the binary layout byte for byte, class names from
// anchor heights, feature text, anchors put onto font glyphs, VOLT, glyph edits and hostile tables.
#include "layout_test_support.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/core/Axes.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <memory>

using namespace layouttest;

namespace {

// The order is built on the first call and then shared, so reading and writing in these tests use
// the same glyph indexes.
const otl::GlyphOrder& order()
{
    static const otl::GlyphOrder o = numberedOrder("mk", 10);
    return o;
}

unsigned id(const char* name) { return otl::_names.id(name); }

// Gives the 16-bit two's complement word of a negative coordinate, as it appears in the table: -10
// becomes 65526.
uint16_t neg(int v) { return uint16_t(int16_t(v)); }

// Two marks (mk5 class 0, mk6 class 1), two bases (mk1 without a class-1 anchor, mk3), laid out the
// way our writer lays it out.
const std::vector<uint16_t> kMarkBase = {
    1, 62, 70, 2, 12, 22,                      // header
    2, 0, 20, 1, 26,                           // MarkArray
    2, 22, 0, 28, 34,                          // BaseArray
    1, 250, 700, 1, 250, neg(-10),             // mark anchors
    1, 100, 750, 1, 200, 760, 1, 200, neg(-30), // base anchors
    1, 2, 5, 6,                                // mark coverage
    1, 2, 1, 3};                               // base coverage

// Reads a subtable from a byte string through a stream that lives only for this call. The offset
// is where the subtable starts in the bytes.
template <class T> void read(T& st, const std::string& bytes, uint32_t at = 0)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    st.getBin(&s, at, otl::LookupIndexMap(), order());
}

// Gives the glyph a rectangle from x 50 to 450 and from y 0 to the given top. That box is what
// class naming compares anchor heights with, so a top of 700 puts the limits at 525 and 175.
ts::Glyph* addGlyph(ts::Font& font, const std::string& name, double top)
{
    auto* g = new ts::Glyph(name);
    ts::Contour c;
    c.nodes.push_back(ts::Node(ts::Node::Move, ts::Point(50, 0)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(450, 0)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(450, top)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(50, top)));
    ts::Shape s;
    s.contours.push_back(c);
    g->tsDataCreate()->addShape(s);
    font.addGlyph(g);
    return g;
}

// Lists the anchors of the active layer as name@x,y with the coordinates cut to integers, in the
// order the layer holds them.
std::vector<std::string> anchorNames(ts::Glyph* g)
{
    std::vector<std::string> out;
    for (const ts::Anchor& a : g->tsData()->activeLayer()->anchors)
        out.push_back(a.name + "@" + std::to_string(int(a.x.value)) + "," + std::to_string(int(a.y.value)));
    return out;
}

// Subtables take the address of a pointer to the coverages, so both are kept together here. The
// pointer aims at the member beside it, so a copied Store would still point into the original.
// Declare it before the subtable that uses it, so that it is destroyed later.
struct Store {
    otl::NamedCoverages store;
    otl::NamedCoverages* link = &store;
};

} // namespace

TEST(LpMarkToBase, ReadsNullSlotsAndWritesTheSameBytes)
{
    otl::LpMarkToBase st(nullptr);
    // Offsets count from the table that holds them. The BaseArray is at byte 22, so its slots 22,
    // 28 and 34 lead to anchors at bytes 44, 50 and 56, while the zero in the second slot means
    // mk1 has no anchor for class 1.
    read(st, bytesOf(kMarkBase));
    ASSERT_EQ(st.classCount, 2);
    ASSERT_EQ(st.markRecords.size(), 2u);
    EXPECT_EQ(st.markRecords[1].markClass, 1);
    EXPECT_EQ(st.markRecords[1].anchor.y, -10);
    ASSERT_EQ(st.baseRecords.size(), 2u);
    ASSERT_EQ(st.baseRecords[0].size(), 2u);
    // The null keeps its place in the row, because the position in the row is the class index.
    EXPECT_EQ(st.baseRecords[0][1], nullptr);
    EXPECT_EQ(st.baseRecords[1][1]->y, -30);
    EXPECT_EQ(words(write(st, order())), kMarkBase);
}

TEST(LpMarkToBase, WritesMarksAndBasesInGlyphIndexOrder)
{
    otl::LpMarkToBase st(nullptr);
    read(st, bytesOf(kMarkBase));
    // Stored order reversed on both sides; the binary form must not change.
    std::list<unsigned> marks{id("mk6"), id("mk5")}, bases{id("mk3"), id("mk1")};
    st.markCoverage.set(marks);
    // Records are matched to coverage by position, so they must be swapped along with it.
    // Reversing the coverage alone would give mk5 the anchor 250, -10 that belongs to mk6.
    std::swap(st.markRecords[0], st.markRecords[1]);
    st.baseCoverage.set(bases);
    std::swap(st.baseRecords[0], st.baseRecords[1]);
    EXPECT_EQ(words(write(st, order())), kMarkBase);
}

TEST(LpMarkToBase, RefusesOtherFormatsAndTruncatedTables)
{
    std::vector<uint16_t> f2 = kMarkBase;
    f2[0] = 2;
    // The full table has 78 bytes. A cut at 30 falls inside the BaseArray, which takes bytes 22 to
    // 31, and loses the anchors and both coverages.
    for (const std::string& bytes : {bytesOf(f2), bytesOf(kMarkBase).substr(0, 30)}) {
        otl::LpMarkToBase st(nullptr);
        try {
            read(st, bytes);
            // Without this line a read that throws nothing would pass unnoticed, since the only
            // other check sits in the handler.
            ADD_FAILURE() << "no exception";
        } catch (const ot::Exception& e) {
            // The length tells the two inputs apart: the cut table must end with code 2, the one
            // with format 2 with code 26.
            EXPECT_EQ(e.code, bytes.size() == 30 ? 2 : 26);
        }
    }
}

TEST(LpMarkToBase, NamesClassesByAnchorHeightOnceAndUniquely)
{
    ts::Font font;
    // Only the bases are needed for naming. Class 0 has anchors at 750 and 760, above the limit of
    // 525, which gives the prefix t.; class 1 has one at -30, below 175, which gives b. The empty
    // slot of mk1 does not spoil that verdict.
    addGlyph(font, "mk1", 700);
    addGlyph(font, "mk3", 700);
    Store s;
    std::unordered_set<std::string> used;
    s.store.addMarkClass("t.mk5", used); // taken already: the new class gets a suffix
    otl::LpMarkToBase st(&s.link);
    read(st, bytesOf(kMarkBase));
    st.assignUniquieId(&font);
    ASSERT_EQ(st.markClassIds.size(), 2u);
    EXPECT_EQ(st.className(0), "t.mk5_2");
    // The base name drops the suffix that was added to keep the full name unique.
    EXPECT_EQ(st.classBaseName(0), "t.mk5");
    EXPECT_EQ(st.className(1), "b.mk6_1");
    const std::vector<unsigned> ids = st.markClassIds;
    // A second call must keep the identifiers already given instead of registering the same
    // classes again under new names.
    st.assignUniquieId(&font);
    EXPECT_EQ(st.markClassIds, ids);

    // Bases the font lacks give no verdict: "m."; conflicting verdicts too.
    otl::LpMarkToBase none(&s.link);
    read(none, bytesOf(kMarkBase));
    ts::Font empty;
    none.assignUniquieId(&empty);
    EXPECT_EQ(none.className(0), "m.mk5");
    // Above and below together contradict each other and give unclear. Once the last entry is
    // removed, above wins, because an unclear vote does not count against it.
    std::vector<otl::MarkClassPosType> codes{otl::MarkPosAbove, otl::MarkPosUnclear, otl::MarkPosBelow};
    EXPECT_EQ(none.makeResPosition(codes), otl::MarkPosUnclear);
    codes.pop_back();
    EXPECT_EQ(none.makeResPosition(codes), otl::MarkPosAbove);
}

TEST(LpMarkToBase, AnchorPositionAgainstTheBox)
{
    otl::LpMarkToBase st(nullptr);
    otl::AnchorTable a;
    const ts::Rect box(0, 0, 500, 700); // quarter 175: above 525, below 175
    // Both limits are strict: 526 is above but 525 is not, 174 is below but 175 is not.
    const struct {
        int16_t y;
        otl::MarkClassPosType inBox, noBox;
    } cases[] = {{526, otl::MarkPosAbove, otl::MarkPosAbove},
                 {525, otl::MarkPosUnclear, otl::MarkPosAbove},
                 {175, otl::MarkPosUnclear, otl::MarkPosAbove},
                 {174, otl::MarkPosBelow, otl::MarkPosAbove},
                 {0, otl::MarkPosBelow, otl::MarkPosUnclear},
                 {-5, otl::MarkPosBelow, otl::MarkPosBelow}};
    for (const auto& c : cases) {
        a.y = c.y;
        EXPECT_EQ(st.getAnchorPosition(a, box), c.inBox) << c.y;
        // With an empty box only the sign of y is left to decide, so 174 counts as above here
        // although it is below in the real box, and 0 is unclear.
        EXPECT_EQ(st.getAnchorPosition(a, ts::Rect()), c.noBox) << c.y;
    }
}

TEST(LpMarkToBase, FeatureTextLeavesOutClassesWithoutMarksAndNames)
{
    ts::Font font;
    addGlyph(font, "mk1", 700);
    addGlyph(font, "mk3", 700);
    Store s;
    otl::LpMarkToBase st(&s.link);
    read(st, bytesOf(kMarkBase));
    std::ostringstream unnamed;
    // Before the classes are named, the marks print with nothing after the @ and the bases print
    // without anchors. Call assignUniquieId first to get complete rules.
    st.dumpFea(unnamed, nullptr, nullptr, 2);
    EXPECT_EQ(unnamed.str(), "  markClass mk5 <anchor 250 700> @;\n  markClass mk6 <anchor 250 -10> @;\n"
                             "  pos base mk1;\n  pos base mk3;\n");
    st.assignUniquieId(&font);
    std::ostringstream out;
    st.dumpFea(out, nullptr, nullptr, 2);
    EXPECT_EQ(out.str(), "  markClass mk5 <anchor 250 700> @t.mk5;\n"
                         "  markClass mk6 <anchor 250 -10> @b.mk6_1;\n"
                         "  pos base mk1\n"
                         "      <anchor 100 750> mark @t.mk5\n"
                         "      <anchor NULL> mark @b.mk6_1;\n"
                         "  pos base mk3\n"
                         "      <anchor 200 760> mark @t.mk5\n"
                         "      <anchor 200 -30> mark @b.mk6_1;\n");

    // Without its mark, class 1 leaves the base rules and is reported as code 7.
    otl::ProblemsMap problems;
    st.checkRules(problems);
    EXPECT_TRUE(problems.empty());
    // mk6 is the only mark of class 1, so its removal leaves that class with anchors on a base but
    // no mark to attach.
    st.deleteGlyphs(otl::GlyphIDsSet{id("mk6")});
    st.checkRules(problems);
    EXPECT_EQ(problems, (otl::ProblemsMap{{0, {otl::NotAllMarkClassesDefined}}}));
    std::ostringstream pruned;
    st.dumpFeaBaseArray(pruned, 0);
    // The class 1 line is gone from both bases, for mk1 where it was NULL as well as for mk3 where
    // it was a real anchor, and the semicolon moves up to the class 0 line.
    EXPECT_EQ(pruned.str(), "pos base mk1\n    <anchor 100 750> mark @t.mk5;\npos base mk3\n    <anchor 200 760> mark @t.mk5;\n");

    otl::LpMarkToMark mm(&s.link);
    // Assigning through the base class reuses the records and names prepared above. The lookup
    // type is set afterwards, so it holds whatever the assignment copied.
    static_cast<otl::LpMarkToBase&>(mm) = st;
    mm.lookupType = otl::GPosMarkToMark;
    std::ostringstream mark;
    mm.dumpFeaBaseRecord(mark, 0, nullptr, 0);
    // Only the first 14 characters are compared, enough to show that the rule says mark where the
    // other lookup type says base.
    EXPECT_EQ(mark.str().compare(0, 14, "pos mark mk1\n "), 0) << mark.str();
}

TEST(LpMarkToBase, PutsNamedAnchorsOntoFontGlyphs)
{
    ts::Font font;
    ts::Glyph* base1 = addGlyph(font, "mk1", 700);
    ts::Glyph* mark5 = addGlyph(font, "mk5", 100);
    ts::Glyph* mark6 = addGlyph(font, "mk6", 100);
    addGlyph(font, "mk3", 700);
    Store s;
    otl::LpMarkToBase st(&s.link);
    read(st, bytesOf(kMarkBase));
    const int32_t zero = 0;
    // A call before naming must leave the glyph untouched, as there is no name to give the
    // anchors.
    st.putAnchorsToFontGlyphs(&font, nullptr, nullptr, 0, zero);
    EXPECT_TRUE(anchorNames(base1).empty()); // classes not named yet
    st.assignUniquieId(&font);
    st.putAnchorsToFontGlyphs(&font, nullptr, nullptr, 0, zero);
    EXPECT_EQ(anchorNames(base1), std::vector<std::string>{"t.mk5@100,750"}); // the null slot adds nothing
    // On a mark glyph the class name gets a leading underscore, which tells it from the anchor of
    // the same class on a base.
    EXPECT_EQ(anchorNames(mark5), std::vector<std::string>{"_t.mk5@250,700"});
    EXPECT_EQ(anchorNames(mark6), std::vector<std::string>{"_b.mk6_1@250,-10"});
}

TEST(LpMarkToBase, DeletingEveryBaseEmptiesTheSubtableAndTheLookupDropsIt)
{
    otl::Lookup lookup(0, nullptr);
    lookup.tableType = otl::GPOS;
    lookup.lookupType = otl::GPosMarkToBase;
    // createSubtable picks the class from the table and lookup types, so both are set before the
    // call and the cast relies on them.
    auto* st = static_cast<otl::LpMarkToBase*>(lookup.createSubtable());
    read(*st, bytesOf(kMarkBase));
    lookup.addSubtable(st);
    otl::Lookup copy(1, nullptr);
    // The copy is taken before any deletion, so that it can show later whether the two lookups
    // share data.
    copy = lookup;
    lookup.deleteGlyphs(otl::GlyphIDsSet{id("mk3")});
    ASSERT_EQ(lookup.subtables.size(), 1u);
    EXPECT_EQ(st->baseCoverage.glyphs(), std::list<unsigned>{id("mk1")});
    EXPECT_EQ(st->baseRecords.size(), 1u);
    // mk1 is the last base, so the lookup drops the whole subtable even though both marks remain.
    // The pointer st is not used after this.
    lookup.deleteGlyphs(otl::GlyphIDsSet{id("mk1")});
    EXPECT_TRUE(lookup.subtables.empty());
    // The copy is deep.
    ASSERT_EQ(copy.subtables.size(), 1u);
    EXPECT_EQ(words(write(*copy.subtables.front(), order())), kMarkBase);
    otl::GlyphIDsSet used;
    copy.getUsedGlyphs(used);
    // Two marks and two bases: glyphs on both sides of the attachment count as used.
    EXPECT_EQ(used.size(), 4u);
}

TEST(LpMarkToBase, VoltRoundTripKeepsClassesAndAnchors)
{
    ts::Font font;
    addGlyph(font, "mk1", 700);
    addGlyph(font, "mk3", 700);
    Store s;
    otl::LpMarkToBase st(&s.link);
    read(st, bytesOf(kMarkBase));
    st.assignUniquieId(&font);
    volt::PositionAttachDefinition def;
    volt::VoltAnchorsList anchors;
    volt::DefaultVoltGlyphNames names;
    st.dumpVOLT(def, names, anchors);
    // There is one target for each mark, holding the name of its class. The first is mk5 with
    // class 0.
    ASSERT_EQ(def.targets.size(), 2u);
    EXPECT_EQ(def.targets.front().second, "t.mk5");
    // Anchors on marks are stored under the class name with MARK_ in front, anchors on bases under
    // the plain class name. mk1 has none for class 1, so the next lookup finds nothing.
    ASSERT_NE(anchors.getGlyphAnchor("MARK_b.mk6_1", id("mk6"), 1), nullptr);
    EXPECT_EQ(anchors.getGlyphAnchor("b.mk6_1", id("mk1"), 1), nullptr);

    // A fresh store makes sure that the class names come from the VOLT definition and not from
    // what the first subtable registered.
    Store t;
    otl::LpMarkToBase back(&t.link);
    back.getVOLT(def, names, anchors);
    EXPECT_EQ(back.className(1), "b.mk6_1");
    // Equal bytes show that the class numbers, the anchors and the empty slot of mk1 all survived
    // the trip.
    EXPECT_EQ(words(write(back, order())), kMarkBase);
}

namespace {

// Marks mk5 (class 0) and mk6 (class 1); ligature mk2 of two components (the second without a
// class-1 anchor) and ligature mk4 without components.
const std::vector<uint16_t> kMarkLig = {
    1, 70, 78, 2, 12, 22,                       // header
    2, 0, 16, 1, 22,                            // MarkArray
    2, 18, 28,                                  // LigatureArray
    1, 250, 700, 1, 250, neg(-10),              // mark anchors
    2, 12, 18, 24, 0,                           // LigatureAttach of mk2 (at 40)
    0,                                          // LigatureAttach of mk4 (at 50)
    1, 100, 700, 1, 100, neg(-20), 1, 600, 700, // ligature anchors
    1, 2, 5, 6,                                 // mark coverage
    1, 2, 2, 4};                                // ligature coverage

} // namespace

TEST(LpMarkToLigature, ReadsAndWritesTheSameBytes)
{
    otl::LpMarkToLigature st(nullptr);
    read(st, bytesOf(kMarkLig));
    ASSERT_EQ(st.ligatureRecords.size(), 2u);
    ASSERT_EQ(st.ligatureRecords[0].size(), 2u);
    // The indexes are ligature, component, class. The attach table of mk2 is at byte 40 and its
    // third slot holds 24, which leads to byte 64 and the anchor 600, 700.
    EXPECT_EQ(st.ligatureRecords[0][1][0]->x, 600);
    EXPECT_EQ(st.ligatureRecords[0][1][1], nullptr);
    // A ligature without components still keeps its record, so that the records stay in step with
    // the coverage.
    EXPECT_TRUE(st.ligatureRecords[1].empty());
    EXPECT_EQ(words(write(st, order())), kMarkLig);
    std::vector<uint16_t> f2 = kMarkLig;
    f2[0] = 2;
    otl::LpMarkToLigature bad(nullptr);
    EXPECT_THROW(read(bad, bytesOf(f2)), ot::Exception);
}

TEST(LpMarkToLigature, FeatureTextAnchorsAndVolt)
{
    ts::Font font;
    ts::Glyph* lig = addGlyph(font, "mk2", 700);
    addGlyph(font, "mk5", 100);
    Store s;
    otl::LpMarkToLigature st(&s.link);
    read(st, bytesOf(kMarkLig));
    // Of the two ligatures only mk2 is in the font, and it is enough: its anchors at 700 are above
    // 525 and the one at -20 is below 175.
    st.assignUniquieId(&font);
    EXPECT_EQ(st.className(0), "t.mk5");
    EXPECT_EQ(st.className(1), "b.mk6_1");
    std::ostringstream out;
    st.dumpFea(out, nullptr, nullptr, 2);
    // Components are separated by ligComponent and each lists every class, with NULL for an empty
    // slot. mk4 has no components, so only the head of its rule and a lone semicolon are printed.
    EXPECT_EQ(out.str(), "  markClass mk5 <anchor 250 700> @t.mk5;\n"
                         "  markClass mk6 <anchor 250 -10> @b.mk6_1;\n"
                         "  pos ligature mk2\n"
                         "       <anchor 100 700> mark @t.mk5 <anchor 100 -20> mark @b.mk6_1\n"
                         "      ligComponent \n"
                         "       <anchor 600 700> mark @t.mk5 <anchor NULL> mark @b.mk6_1;\n"
                         "  pos ligature mk4\n;\n");
    const int32_t zero = 0;
    st.putAnchorsToFontGlyphs(&font, nullptr, nullptr, 0, zero);
    // Component numbers in anchor names start at 1. Class 1 is missing for component 2 because an
    // empty slot adds no anchor.
    EXPECT_EQ(anchorNames(lig), (std::vector<std::string>{"t.mk5_ligComponent_1@100,700",
                                                          "b.mk6_1_ligComponent_1@100,-20",
                                                          "t.mk5_ligComponent_2@600,700"}));

    volt::PositionAttachDefinition def;
    volt::VoltAnchorsList anchors;
    volt::DefaultVoltGlyphNames names;
    std::set<std::string> voltGlyphs{"mk2", "mk4"};
    volt::VoltLigaturesComponentsList components;
    // The list holds only a pointer to this set, so the set has to outlive its use.
    components.glyphs = &voltGlyphs;
    // dumpVOLT also fills in the component counts. The definition is read back with the same list,
    // which is how mk4 gets its zero components again.
    st.dumpVOLT(def, names, anchors, components);
    EXPECT_EQ(components.getGlyphNumComponents("mk2"), 2);
    EXPECT_EQ(components.getGlyphNumComponents("mk4"), 0);
    // The last argument is the component, counted from 1, so 2 asks for the anchor at 600, 700.
    ASSERT_NE(anchors.getGlyphAnchor("t.mk5", id("mk2"), 2), nullptr);
    Store t;
    otl::LpMarkToLigature back(&t.link);
    back.getVOLT(def, names, anchors, components);
    EXPECT_EQ(words(write(back, order())), kMarkLig);
    // A ligature that the component list does not know reads with one component.
    volt::VoltLigaturesComponentsList unknown;
    std::set<std::string> noGlyphs;
    unknown.glyphs = &noGlyphs;
    otl::LpMarkToLigature one(&t.link);
    one.getVOLT(def, names, anchors, unknown);
    EXPECT_EQ(one.ligatureRecords[0].size(), 1u);
    EXPECT_EQ(one.ligatureRecords[1].size(), 1u);
}

TEST(LpMarkToLigature, SharedAttachTablesDoNotExpandWithoutBound)
{
    // 2000 ligatures share one LigatureAttach table of 65535 components: refused, not allocated.
    std::vector<uint16_t> w = {1, 0, 0, 0, 12, 14, 0, 2000};
    // The offset counts from the LigatureArray at byte 14: a count word and 2000 offsets take 4002
    // bytes, so the shared table is at byte 4016.
    const uint16_t attach = uint16_t(2 + 2 * 2000);
    for (int i = 0; i < 2000; ++i)
        w.push_back(attach);
    // The class count in the header is 0, so components have no anchor offsets and this one word
    // is a complete table. Reading it 2000 times would make 131,070,000 components from about 4 KB
    // without reaching the end of the data, so the limit cannot come from a short read.
    w.push_back(65535);
    w[1] = w[2] = uint16_t(14 + attach + 2); // coverages: read as empty format-0 tables
    // These two words are at byte 4018, where both coverage offsets point: format 1 with a glyph
    // count of 0.
    w.push_back(1);
    w.push_back(0);
    otl::LpMarkToLigature st(nullptr);
    try {
        read(st, bytesOf(w));
        ADD_FAILURE() << "no exception";
    } catch (const ot::Exception& e) {
        EXPECT_EQ(e.code, 26);
    }
}

TEST(LpMarkOracle, FeatureTextCompiledByFeaLibGivesTheSameSubtables)
{
    for (const char* name : {"markmark_f1", "markliga_f1"}) {
        SCOPED_TRACE(name);
        const std::string base = fixtureDir() + "/" + name;
        // The fixture has its own glyph names, so its order is loaded from file instead of using
        // the numbered one.
        const otl::GlyphOrder fixtureOrder = orderFromFile(base + ".glyphs");
        const std::vector<SubtableRef> refs = subtableRefs(base + ".subtables");
        ASSERT_EQ(refs.size(), 1u);
        const std::string bytes = readFile(base + ".GPOS.bin");
        std::stringstream in(bytes, std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        Store store;
        // The type listed with the fixture decides which class is made, so the same code serves
        // the mark-to-mark and the ligature fixture.
        std::unique_ptr<otl::LookupSubtable> st(otl::Lookup::createSubtable(
            otl::GPOS, otl::LookupType(refs[0].type), &store.link));
        st->getBin(&s, refs[0].offset, otl::LookupIndexMap(), fixtureOrder);
        ts::Font font;
        // These glyphs only supply boxes for the naming step; the class names have to exist before
        // dumpFea, or the rules would come out without their anchors.
        for (const char* g : {"D", "E", "L", "M"})
            addGlyph(font, g, 700);
        st->assignUniquieId(&font);
        std::ostringstream fea;
        fea << "feature mark {\n";
        st->dumpFea(fea, nullptr, nullptr, 4);
        fea << "} mark;\n";
        writeFile(base + ".ours.fea", fea.str());
        // Starts as a failure, so a status that is never filled in cannot pass for success.
        int status = -1;
        const std::string back = python("fea " + base + ".ours.fea", &status);
        ASSERT_EQ(status, 0) << back << fea.str();
        // The names chosen for the classes do not matter here: what is compared is the result of
        // compiling the text.
        EXPECT_EQ(back, readFile(base + ".expected")) << fea.str();
    }
}

TEST(LpMarkToBase, VariableAnchorsGoIntoEveryMasterLayerWithItsDeltas)
{
    ts::Font font;
    ts::Glyph* base = addGlyph(font, "mk1", 700);
    // The layer name carries its place on the axis, 900, which is the maximum set for wt below.
    ts::Layer* bold = base->tsData()->layerStrict("Bold:wt=900", true);
    ASSERT_NE(bold, nullptr);
    ts::Style style;
    ts::Axis weight;
    weight.name = "Weight";
    weight.shortName = "wt";
    weight.minValue = 100;
    weight.defaultValue = 400;
    weight.maxValue = 900;
    style.axes.axes.push_back(weight);
    // One region peaking at the heaviest master; item (0, 0) moves x by 30 there.
    ot::ItemVariationStore store;
    store.axisCount = 1;
    ot::VariationRegion region;
    ot::RegionAxisCoordinates r;
    // On the normalized scale the default 400 is 0 and the maximum 900 is 1. The Bold layer
    // therefore takes the full delta of 30, the default master none of it.
    r.startCoord = 0;
    r.peakCoord = 1;
    r.endCoord = 1;
    region.axes.push_back(r);
    store.regions.push_back(region);
    ot::ItemVariationData rows;
    rows.regionIndexes = {0};
    rows.deltas = {30};
    rows.itemCount = 1;
    store.data.push_back(rows);

    otl::AnchorTable anchor;
    anchor.x = 100;
    anchor.y = 650;
    otl::LpMarkToBase st(nullptr);
    // Without variations only the active layer takes the anchor.
    st.add_anchor(base, &anchor, "top", &style, &store);
    // Only x gets a device table, so y stays the same in every layer. The row and item are left at
    // their initial values, which must select the single delta stored above.
    anchor.xDevice = new otl::DeviceTable;
    anchor.xDevice->variationIndex = true;
    st.add_anchor(base, &anchor, "top2", &style, &store);
    std::vector<std::string> bodyAnchors, boldAnchors;
    for (const ts::Anchor& a : base->tsData()->bodyLayer()->anchors)
        bodyAnchors.push_back(a.name + "@" + std::to_string(int(a.x.value)));
    for (const ts::Anchor& a : bold->anchors)
        boldAnchors.push_back(a.name + "@" + std::to_string(int(a.x.value)));
    EXPECT_EQ(bodyAnchors, (std::vector<std::string>{"top@100", "top2@100"}));
    // The bold layer gets only the varying anchor, at 100 + 30. The body layer has both at 100,
    // since the delta has no effect at the default.
    EXPECT_EQ(boldAnchors, (std::vector<std::string>{"top2@130"}));
}
