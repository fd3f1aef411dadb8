// A master's kerning block: groups and pairs in both forms and both name modes, the older forms,
// and the records a read drops, which the font's load messages name.
#include "model/package_blocks_helpers.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace blocktest;

namespace {

// The tests pass a ts::Kerning through PackageImpl's writeKerningInfo and readKerningInfo, or hand
// readKerningInfo records built by hand, and compare the kerning that comes back. Names travel in
// the block while the kerning holds ids, so both sides go through the shared table otl::_names.
// KernFont supplies the glyphs that names in a block can resolve to. Dropped records do not fail a
// read: they show up in counters and loadMessages on the font's impl, and therefore each test
// builds its own KernFont.
struct KernFont : Font {
    KernFont()
    {
        // The drop tests rely on this list: "missing" must stay out of it, or the pair they expect
        // to lose would resolve.
        for (const char* n : {"A", "AE", "Aacute", "V", "W", "a", "o", "T"})
            handle.addGlyph(new ts::Glyph(n));
    }
};

// Covers each combination of sides: group with group, glyph with glyph, glyph with group and group
// with glyph. The groups also cover left, right and both.
ts::Kerning sampleKerning()
{
    ts::Kerning k;
    k.addGroup("A_left", std::list<unsigned>{otl::_names.id("A"), otl::_names.id("Aacute")}, ts::KerningLeft);
    k.addGroup("V_right", std::list<unsigned>{otl::_names.id("V"), otl::_names.id("W")}, ts::KerningRight);
    k.addGroup("o_both", std::list<unsigned>{otl::_names.id("o")}, ts::KerningBoth);
    const ts::KerningObject gA(ts::groupMode, otl::_names.id("A_left"));
    const ts::KerningObject gV(ts::groupMode, otl::_names.id("V_right"));
    const ts::KerningObject go(ts::groupMode, otl::_names.id("o_both"));
    const ts::KerningObject T(ts::glyphMode, otl::_names.id("T"));
    const ts::KerningObject V(ts::glyphMode, otl::_names.id("V"));
    const ts::KerningObject Aacute(ts::glyphMode, otl::_names.id("Aacute"));
    k.appendKerningValue(gA, gV, -80);
    // Aacute is in A_left and V is in V_right, so this is an exception to the group pair above.
    // Both must survive separately, -80 for the groups and -60 for the two glyphs.
    k.appendKerningValue(Aacute, V, -60);
    k.appendKerningValue(T, go, -120);
    // o_both stands on the right in the pair before and on the left here, which is why its group
    // has to serve both sides.
    k.appendKerningValue(go, T, -110);
    k.setMark(ts::KerningObjectPair(Aacute, V), 3);
    return k;
}

// Turns groups into plain text keyed by name, so the comparison ignores their order and a failure
// prints readable glyph names. Two groups of one name would collapse into one entry, the later one
// winning.
std::map<std::string, std::pair<int, std::set<std::string>>> groupsOf(const ts::Kerning& k)
{
    std::map<std::string, std::pair<int, std::set<std::string>>> out;
    for (const ts::KerningGlyphGroup& g : k.groups) {
        std::set<std::string> names;
        for (unsigned id : g.glyphSet)
            names.insert(otl::_names.name(id));
        out[g.name()] = {int(g.mode), names};
    }
    return out;
}

bool readKerningBlock(PackageImpl* impl, BlockReader& r, ts::Kerning& k)
{
    int tag = 0;
    // The order matters: the tag must be read before it can be compared, and the dictionary is
    // opened only after it has matched. The same check serves JSON, where the key "kerning" is
    // read as tag 9.
    if (!r.readTag(tag) || tag != 9 || !r.dictOpen())
        return false;
    const bool ok = impl->readKerningInfo(r, &k);
    // The dictionary is closed whether or not its content could be read; the result is kept first
    // so that closing cannot replace it.
    r.dictClose();
    return ok;
}

TEST(KerningBlock, RoundTripsInEveryFormAndNameMode)
{
    KernFont font;
    const ts::Kerning k = sampleKerning();
    struct Form {
        const char* name;
        int mode;
    };
    for (const Form& f : {Form{"binary, name indexes", 2}, Form{"binary, text names", 3}, Form{"json", 5}}) {
        SCOPED_TRACE(f.name);
        // Each form gets a fresh table, so name indexes from one form cannot help the next one to
        // pass.
        StorageInfo storage(f.mode);
        // The table the package writer fills before a save with name indexes.
        for (const char* n : {"A", "AE", "Aacute", "V", "W", "a", "o", "T", "A_left", "V_right", "o_both"})
            storage.appendName(n);
        // Used for the first write and again for the kerning read back, so both go through the
        // same settings. JSON takes the writer's own storage, the binary forms the table filled
        // above.
        const auto write = [&](const ts::Kerning& what) {
            return f.mode == 5 ? writeJson([&](BlockWriter& w) { font.impl->writeKerningInfo(w, &what, w.storage()); })
                               : writeBinary([&](BlockWriter& w) { font.impl->writeKerningInfo(w, &what, &storage); },
                                             f.mode, &storage);
        };
        const QByteArray bytes = write(k);
        // The saved seed has one byte in front, chosen by the form: 1 for JSON, 2 for text names,
        // 0 for name indexes. The checks below use the bytes without it.
        modeltest::saveSeed("package_records", QStringLiteral("kerning%1").arg(f.mode),
                            QByteArray(1, f.mode == 5 ? '\1' : f.mode == 3 ? '\2' : '\0') + bytes);
        ts::Kerning back;
        const auto body = [&](BlockReader& r) { return readKerningBlock(font.impl, r, back); };
        ASSERT_TRUE(f.mode == 5 ? readJson(bytes, body) : readBinary(bytes, body, f.mode, &storage));
        EXPECT_EQ(groupsOf(back), groupsOf(k));
        EXPECT_EQ(back.pairs, k.pairs);
        EXPECT_EQ(back.marks, k.marks);
        // Equal bytes need an order of groups and pairs that depends only on the content, which
        // comparing the maps alone would not show.
        EXPECT_EQ(write(back), bytes) << "written again, the block keeps its bytes";
        if (f.mode == 5)
            expectWellFormedJson(bytes);
    }
    // Checked after the loop because the messages of all three forms gather in the one font.
    EXPECT_TRUE(font.impl->loadMessages.isEmpty()) << font.impl->loadMessages.join("\n").toStdString();
}

// The pairs are added in the reverse of the expected order, so insertion order cannot pass. By
// bytes "AE" comes before "Aacute" since E (0x45) is less than a (0x61), and "a" follows both
// since A is 0x41.
TEST(KerningBlock, JsonPairsAreSortedGroupsFirstThenNameBytes)
{
    KernFont font;
    ts::Kerning k;
    // The group has the same name as glyph A and so the same id; only the mode of a KerningObject
    // tells them apart. In JSON the group is written with a leading @.
    k.addGroup("A", std::list<unsigned>{otl::_names.id("A")}, ts::KerningLeft);
    const auto glyph = [](const char* n) { return ts::KerningObject(ts::glyphMode, otl::_names.id(n)); };
    k.appendKerningValue(glyph("a"), glyph("V"), -10);
    k.appendKerningValue(glyph("Aacute"), glyph("V"), -20);
    k.appendKerningValue(glyph("AE"), glyph("V"), -30);
    // Stored values are whole numbers; a fraction shows the one-decimal text form.
    k.pairs[ts::KerningObjectPair(ts::KerningObject(ts::groupMode, otl::_names.id("A")), glyph("V"))] = -40.5;
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writeKerningInfo(w, &k, w.storage()); });
    // The quotes are part of each search text, so "a" cannot match inside "Aacute". A text that is
    // not found gives -1, and the rising chain below then fails.
    const int group = json.indexOf("\"@A\""), aacute = json.indexOf("\"Aacute\""), ae = json.indexOf("\"AE\""),
              a = json.indexOf("\"a\"");
    EXPECT_TRUE(group >= 0 && group < ae && ae < aacute && aacute < a) << json.toStdString();
    // The closing quote right after the number also proves that a pair without a mark gets no ";0"
    // behind its value.
    EXPECT_TRUE(json.contains("\"V\":\"-40.5\"")) << json.toStdString();
}

TEST(KerningBlock, JsonPairTexts)
{
    KernFont font;
    struct Case {
        const char* text;
        bool kept;
        double value;
        unsigned mark;
    };
    // A text is a value, optionally followed by a semicolon and a mark. Without a readable value
    // the pair is dropped; an unreadable mark only becomes 0 and the value stays. 2.5 is rounded
    // to 3.
    const Case cases[] = {{"-40;3", true, -40, 3}, {"-40", true, -40, 0}, {"x", false, 0, 0},
                          {"-40;y", true, -40, 0}, {";", false, 0, 0},    {"2.5", true, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // For the first case this gives {"kerning":{"pairs":{"@A":{"V":"-40;3"}}}}. No group A is
        // described in the block, yet the kept cases expect a pair with that group on its left.
        const QByteArray json = QByteArray(R"({"kerning":{"pairs":{"@A":{"V":")") + c.text + "\"}}}}";
        ts::Kerning k;
        // The read has to succeed for the unusable texts as well: a bad pair costs only itself,
        // not the block.
        ASSERT_TRUE(readJson(json, [&](BlockReader& r) { return readKerningBlock(font.impl, r, k); }));
        const ts::KerningObjectPair pair(ts::KerningObject(ts::groupMode, otl::_names.id("A")),
                                         ts::KerningObject(ts::glyphMode, otl::_names.id("V")));
        // Must stop the test on a mismatch, because at() below throws when the pair is absent.
        ASSERT_EQ(k.pairs.count(pair), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_DOUBLE_EQ(k.pairs.at(pair), c.value);
            EXPECT_EQ(k.getMark(pair), c.mark);
        }
    }
}

TEST(KerningBlock, BinaryPairsRoundAndDropWhatCannotBeResolved)
{
    KernFont font;
    StorageInfo storage(3);
    ts::Kerning groups;
    groups.addGroup("R", std::list<unsigned>{otl::_names.id("V")}, ts::KerningRight);
    struct Pair {
        int flags;
        const char* left;
        const char* right;
        float value;
    };
    // Flags: 2 left is a glyph, 1 right is a glyph, mark times 4.
    const Pair pairs[] = {
        {3, "A", "V", 2.5f},       // kept, 3
        {3, "a", "V", -2.5f},      // kept, -3
        {3 + 8, "o", "V", 2.4f},   // kept, 2, mark 2
        {1, "R", "V", -50},        // dropped: R serves the right side
        {3, "missing", "V", -10},  // dropped: no such glyph
        {2, "A", "nogroup", -10},  // dropped: no such group
        {3, "", "V", -10},         // dropped: no name
    };
    const QByteArray bin = writeBinary(
        [&](BlockWriter& w) {
            w.dictCreate(9);
            w.arrayCreate(1008, 1);
            w.dictCreate(82);
            w.appendValueNoDefault(-7, QByteArray("R"));
            // The 2 makes R a group for the right side, so the pair that puts it on the left has
            // to be dropped although the group exists.
            w.appendValue(-15, 2, 0);
            w.arrayCreate(1007, 1);
            w.appendString("V");
            w.arrayClose();
            w.dictClose();
            w.arrayClose();
            // The array's size counts values, not pairs: seven pairs of four values each make 28.
            w.arrayCreate(1009, 4 * int(std::size(pairs)));
            for (const Pair& p : pairs) {
                w.appendInt(p.flags);
                w.appendString(p.left);
                w.appendString(p.right);
                w.appendFloat(p.value);
            }
            w.arrayClose();
            w.dictClose();
        },
        3, &storage);
    ts::Kerning k;
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) { return readKerningBlock(font.impl, r, k); }, 3, &storage));
    const auto g = [](const char* n) { return ts::KerningObject(ts::glyphMode, otl::_names.id(n)); };
    // Three kept and the four counted as dropped below account for all seven rows.
    EXPECT_EQ(k.pairs.size(), 3u);
    EXPECT_DOUBLE_EQ(k.pairs.at(ts::KerningObjectPair(g("A"), g("V"))), 3);
    EXPECT_DOUBLE_EQ(k.pairs.at(ts::KerningObjectPair(g("a"), g("V"))), -3);
    EXPECT_DOUBLE_EQ(k.pairs.at(ts::KerningObjectPair(g("o"), g("V"))), 2);
    EXPECT_EQ(k.getMark(ts::KerningObjectPair(g("o"), g("V"))), 2u);
    EXPECT_EQ(font.impl->droppedKerningPairs, 4);
    const QString messages = font.impl->loadMessages.join("\n");
    // A message names the dropped pair by its left and right names with a space between them.
    EXPECT_TRUE(messages.contains("missing V")) << messages.toStdString();
    EXPECT_TRUE(messages.contains("R V")) << messages.toStdString();
}

// The table holds three names, so A is 0, V is 1 and G is 2, and other indexes have no name. A bad
// member costs only that member, while a bad group name or pair side costs the whole record.
TEST(KerningBlock, NameIndexesOutsideTheTableAreDroppedWithAMessage)
{
    KernFont font;
    StorageInfo storage(2);
    for (const char* n : {"A", "V", "G"})
        storage.appendName(n);
    const QByteArray bin = writeBinary(
        [&](BlockWriter& w) {
            w.dictCreate(9);
            w.arrayCreate(1008, 2);
            w.dictCreate(82);
            w.appendValueNoDefault(-6, 2);
            w.appendValue(-15, 1, 0);
            w.arrayCreate(1007, 2);
            w.appendInt(0);
            // Index 99 is past the table's end: the group G stays, with A as its only glyph.
            w.appendInt(99);
            w.arrayClose();
            w.dictClose();
            w.dictCreate(82);
            // With index 1000 the group itself has no name, so this record is dropped and counted.
            w.appendValueNoDefault(-6, 1000);
            w.dictClose();
            w.arrayClose();
            w.arrayCreate(1009, 8);
            w.appendInt(3);
            w.appendInt(0);
            w.appendInt(1);
            w.appendFloat(-10);
            w.appendInt(3);
            w.appendInt(0);
            // A negative index must be refused like one that is too large; the pair before it, 0
            // with 1, is A with V and stays.
            w.appendInt(-5);
            w.appendFloat(-10);
            w.arrayClose();
            w.dictClose();
        },
        2, &storage);
    ts::Kerning k;
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) { return readKerningBlock(font.impl, r, k); }, 2, &storage));
    ASSERT_EQ(k.groups.size(), 1u);
    EXPECT_EQ(k.groups.front().name(), "G");
    EXPECT_EQ(k.groups.front().glyphSet, (std::set<unsigned>{otl::_names.id("A")}));
    EXPECT_EQ(k.pairs.size(), 1u);
    EXPECT_EQ(font.impl->droppedKerningGroups, 1);
    EXPECT_EQ(font.impl->droppedKerningPairs, 1);
    // Three bad references give three messages: member 99, group 1000 and the pair with -5. The
    // member has a message but does not count as a dropped group.
    EXPECT_EQ(font.impl->loadMessages.size(), 3) << font.impl->loadMessages.join("\n").toStdString();
}

TEST(KerningBlock, OlderJsonGroupsAndUnexpectedGroupEntries)
{
    KernFont font;
    // Here the groups are an object keyed by name, while the text further down uses an array of
    // records that carry their name. L has both sides set, which gives mode 3; E lists no glyphs
    // and is dropped.
    const QByteArray json = R"({"kerning":{"groups":{"L":{"1st":true,"2nd":true,"names":["A","AE"]},"E":{"1st":true}}}})";
    expectWellFormedJson(json);
    ts::Kerning k;
    ASSERT_TRUE(readJson(json, [&](BlockReader& r) { return readKerningBlock(font.impl, r, k); }));
    ASSERT_EQ(k.groups.size(), 1u);
    EXPECT_EQ(int(k.groups.front().mode), 3);
    EXPECT_EQ(font.impl->droppedKerningGroups, 1);

    // A group record with an entry it does not know fails the block.
    const QByteArray bad = writeBinary([&](BlockWriter& w) {
        w.dictCreate(9);
        w.arrayCreate(1008, 1);
        w.dictCreate(82);
        w.appendValueNoDefault(-7, QByteArray("X"));
        // The entry the group record does not know. Unlike a name that cannot be resolved, it
        // makes the read return false.
        w.appendValueNoDefault(-46, 1.0);
        w.dictClose();
        w.arrayClose();
        w.dictClose();
    }, 3);
    ts::Kerning k2;
    EXPECT_FALSE(readBinary(bad, [&](BlockReader& r) { return readKerningBlock(font.impl, r, k2); }, 3));
    // Two records of one name give A and A1.
    const QByteArray twice = R"({"kerning":{"kerningClasses":[{"name":"A","1st":true,"names":["A"]},)"
                             R"({"name":"A","2nd":true,"names":["V"]}]}})";
    expectWellFormedJson(twice);
    ts::Kerning k3;
    ASSERT_TRUE(readJson(twice, [&](BlockReader& r) { return readKerningBlock(font.impl, r, k3); }));
    std::set<std::string> names;
    for (const ts::KerningGlyphGroup& g : k3.groups)
        names.insert(g.name());
    // The second record is renamed, neither merged into the first nor dropped. The names are
    // compared as a set, so it is left open which record gets which name.
    EXPECT_EQ(names, (std::set<std::string>{"A", "A1"}));
}

} // namespace
