// Process-wide glyph-name identifiers and glyph orders.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(GlyphNamesEngine, OneCounterForEveryEngineAndNamelessIdentifiers)
{
    // Identifier 0 stands for the empty name. Asking for it stores nothing in the tables.
    otl::GlyphNamesEngine e;
    EXPECT_EQ(e.id(""), 0u);
    EXPECT_TRUE(e.idToName.empty());
    // The counter is shared by the whole process, so its absolute value depends on what ran
    // before. The checks compare neighbours instead.
    const unsigned a = e.id("engine-test-A");
    const unsigned b = e.id("engine-test-B");
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(e.id("engine-test-A"), a);
    EXPECT_EQ(e.name(a), "engine-test-A");
    EXPECT_EQ(e.name(0), "");
    EXPECT_TRUE(e.contains(a));
    EXPECT_TRUE(e.contains("engine-test-B"));
    EXPECT_FALSE(e.contains("engine-test-C"));

    // The counter is shared with the process-wide engine and with nameless identifiers.
    const unsigned generated = otl::generateGlyphID();
    EXPECT_GT(generated, b);
    EXPECT_EQ(e.name(generated), "");
    EXPECT_FALSE(otl::_names.contains(generated));
    EXPECT_EQ(otl::_names.id("engine-test-after-generated"), generated + 1);
    EXPECT_EQ(otl::GlyphNamesEngine::generateUniqueGlyphID(), generated + 2);
    // A name is never dropped: the reference stays valid.
    const std::string& ref = otl::_names.name(otl::_names.id("A.sc"));
    EXPECT_EQ(ref, "A.sc");
}

// A name met again takes nothing from the counter, with or without room made beforehand; every
// identifier answers with its name, a nameless one with nothing.
TEST(GlyphNamesEngine, KnownNamesTakeNoIdentifierWhateverTheRoom)
{
    // No room, too little room, and room for the first 40 names but not for the 2000 that follow:
    // growth has to work from each starting point.
    for (const size_t room : {size_t(0), size_t(1), size_t(1000)}) {
        SCOPED_TRACE(room);
        otl::GlyphNamesEngine e;
        e.reserve(room);
        const std::string prefix = "room-" + std::to_string(room) + "-";
        std::vector<unsigned> ids;
        // Each round asks again for the new name and for the first one. If a repeated lookup used
        // up a number, the next identifier would not be exactly one higher.
        for (int n = 0; n < 40; ++n) {
            const std::string name = prefix + std::to_string(n);
            ids.push_back(e.id(name));
            EXPECT_EQ(e.id(name), ids.back());
            EXPECT_EQ(e.id(prefix + "0"), ids.front());
            if (n > 0)
                EXPECT_EQ(ids[size_t(n)], ids[size_t(n) - 1] + 1);
        }
        // The first name's reference outlives all the names added after it.
        const std::string& first = e.name(ids.front());
        // Taken just before the 2000 names, so the first of them must get the following number. It
        // belongs to no engine's tables and is answered with an empty name.
        const unsigned nameless = otl::generateGlyphID();
        for (int n = 0; n < 2000; ++n)
            e.id(prefix + "more-" + std::to_string(n));
        EXPECT_EQ(first, prefix + "0");
        EXPECT_FALSE(e.contains(nameless));
        EXPECT_EQ(e.name(nameless), "");
        EXPECT_TRUE(e.contains(ids.back()));
        EXPECT_EQ(e.id(prefix + "more-0"), nameless + 1);
        // Asking for less room than is already used must not drop entries: both tables still hold
        // 40 + 2000.
        e.reserve(room);
        ASSERT_EQ(e.idToName.size(), ids.size() + 2000);
        ASSERT_EQ(e.nameToId.size(), ids.size() + 2000);
        for (size_t n = 0; n < ids.size(); ++n) {
            EXPECT_EQ(e.name(ids[n]), prefix + std::to_string(n));
            EXPECT_EQ(e.id(prefix + std::to_string(n)), ids[n]);
        }
    }
}

// A font's worth of names, many sharing their start and end, some of one character, some long:
// every one keeps its identifier through the growth of the table and no other name is found.
TEST(GlyphNamesEngine, EveryNameOfALargeFontKeepsItsIdentifierAsTheTableGrows)
{
    otl::GlyphNamesEngine e;
    std::vector<std::string> names;
    // Every seventh number makes a cid name, the others a uni name with .vert. With 26 single
    // letters and one name of 300 characters that is 70027 distinct names.
    for (int n = 0; n < 70000; ++n)
        names.push_back(n % 7 == 0 ? "cid" + std::to_string(n) : "uni" + std::to_string(n) + ".vert");
    for (char c = 'a'; c <= 'z'; ++c)
        names.push_back(std::string(1, c));
    names.push_back(std::string(300, 'x'));
    std::vector<unsigned> ids;
    for (const std::string& n : names)
        ids.push_back(e.id(n));
    ASSERT_EQ(e.nameToId.size(), names.size());
    for (size_t n = 0; n < names.size(); ++n) {
        // All names are new and distinct, so the identifiers run without gaps from the first one.
        // A wrong match in the table would break the run.
        ASSERT_EQ(ids[n], ids[0] + n) << names[n];
        ASSERT_EQ(e.id(names[n]), ids[n]) << names[n];
        ASSERT_EQ(e.name(ids[n]), names[n]);
    }
    // Names that resemble stored ones: 299 letters where 300 are stored, a capital where only
    // lowercase is, a bare cid prefix, and cid70000, one past the end of the loop. The size check
    // that follows shows that contains registers nothing.
    for (const std::string& absent : {std::string("uni0.ver"), std::string("cid70000"), std::string("uni7.vert "),
                                      std::string(299, 'x'), std::string("A"), std::string("cid")})
        EXPECT_FALSE(e.contains(absent)) << absent;
    EXPECT_EQ(e.nameToId.size(), names.size());
    // A copy answers as the original does.
    const otl::GlyphNamesEngine copy = e;
    for (size_t n = 0; n < names.size(); n += 997)
        EXPECT_TRUE(copy.contains(names[n])) << names[n];
}

TEST(GlyphNamesEngine, UpdateRegistersUnknownNamesOnce)
{
    otl::GlyphNamesEngine e;
    // The unnamed glyph is skipped and the repeated one counted once, so four pointers give two
    // names. Their identifiers follow the order of the list.
    ts::Glyph x("update-x"), y("update-y"), unnamed("");
    std::vector<ts::Glyph*> glyphs{&x, &unnamed, &y, &x};
    e.update(glyphs);
    EXPECT_EQ(e.idToName.size(), 2u);
    EXPECT_EQ(e.nameToId.size(), 2u);
    EXPECT_EQ(e.id("update-y"), e.id("update-x") + 1);
}

namespace {

// Owns the glyphs and offers them as the raw pointers a glyph order takes; a null name becomes a
// null entry, a hole. The pointers are valid while this object lives, and growth of the owning
// vector moves only the unique_ptrs, not the glyphs.
struct Glyphs {
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    std::vector<ts::Glyph*> list;
    explicit Glyphs(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            if (!n) {
                list.push_back(nullptr);
                continue;
            }
            owned.emplace_back(new ts::Glyph(n));
            list.push_back(owned.back().get());
        }
    }
};

} // namespace

TEST(GlyphOrder, PositionsKeepHolesAndTheLaterDuplicate)
{
    // Position 1 is a hole and order-C stands at 3 and 7. Both positions answer with its
    // identifier, but the way back gives 7, the later one.
    Glyphs g({"order-A", nullptr, "order-B", "order-C", "order-D", "order-E", "order-F", "order-C"});
    otl::GlyphOrder order(g.list, nullptr);
    const unsigned a = otl::_names.id("order-A"), b = otl::_names.id("order-B"), c = otl::_names.id("order-C");
    EXPECT_EQ(order.glyphIDByIndex(0), a);
    EXPECT_EQ(order.glyphIDByIndex(1), 0u);
    EXPECT_EQ(order.glyphIDByIndex(2), b);
    EXPECT_EQ(order.glyphIDByIndex(3), c);
    EXPECT_EQ(order.glyphIDByIndex(7), c);
    EXPECT_EQ(order.indexByGlyphID(c), 7);
    // Absent and the first glyph both answer 0; contains tells them apart.
    EXPECT_EQ(order.indexByGlyphID(otl::_names.id("order-none")), 0);
    EXPECT_FALSE(order.contains(otl::_names.id("order-none")));
    EXPECT_TRUE(order.contains(a));

    std::list<ts::Glyph*> asList(g.list.begin(), g.list.end());
    otl::GlyphOrder fromList(asList);
    EXPECT_EQ(fromList.indexToId, order.indexToId);
}

TEST(GlyphOrder, IdentifiersInAscendingOrderAndEmptyNamesByAddIndices)
{
    // Registered in this order so that a is below b, while the font lists b first. The list
    // expected below is therefore in identifier order and not in font order.
    const unsigned a = otl::_names.id("order2-a");
    const unsigned b = otl::_names.id("order2-b");
    Glyphs g({"order2-b", "order2-a"});
    otl::GlyphOrder order(g.list, nullptr);
    std::list<unsigned> ids;
    order.getFontGlyphIDs(&ids);
    EXPECT_EQ(ids, (std::list<unsigned>{a, b}));
    // A null output list is accepted and does nothing.
    order.getFontGlyphIDs(nullptr);

    // Names and positions are paired in turn: the empty name gets identifier 0 at position 9 and
    // order2-c gets position 10. The third name has no position, so it is left out and not even
    // registered.
    order.addIndices({"", "order2-c", "ignored"}, {9, 10});
    EXPECT_TRUE(order.contains(0));
    EXPECT_EQ(order.indexByGlyphID(0), 9);
    EXPECT_EQ(order.glyphIDByIndex(10), otl::_names.id("order2-c"));
    EXPECT_FALSE(otl::_names.contains("ignored"));
}
