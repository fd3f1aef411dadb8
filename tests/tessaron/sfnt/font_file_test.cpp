// The table directory: validity test, reading, bounds, duplicates, order and loading on demand.
#include "sfnt_test_util.h"

#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/TableServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace sfnttest;

namespace {

// The head table counts towards n, so the loop adds n - 1 fillers.
std::string withTableCount(unsigned n)
{
    std::vector<Entry> e{{"head", headTable()}};
    for (unsigned i = 1; i < n; ++i) {
        // Adding 1000 and cutting the first digit pads the number to three places: 1 becomes t001
        // and 256 becomes t256. Tags stay four characters long and distinct, so none is taken for
        // a duplicate.
        std::string tag = "t" + std::to_string(1000 + i).substr(1);
        e.push_back({tag, "abcd"});
    }
    return makeSfnt(e);
}

// The stream is declared before the file that reads from it, so it is built first and destroyed
// last.
struct Opened {
    std::istringstream is;
    ot::FontFile file;
    explicit Opened(std::string const& data) : is(data), file(&is) {}
};

// Tables are handed out as pointers into the map, so they stay valid only while the server lives
// and the entry is unchanged.
class FakeServer : public ot::TableServer {
public:
    std::map<std::string, std::string> tables;
    char const* getTable(ot::Tag const& tag, unsigned& length) override
    {
        auto it = tables.find(tag.text());
        // A missing table gives null and leaves length untouched. An empty one gives a pointer
        // with length 0, so callers have to look at both.
        if (it == tables.end()) return nullptr;
        length = unsigned(it->second.size());
        return it->second.data();
    }
    bool hasTable(ot::Tag const& tag) override { return tables.count(tag.text()) != 0; }
    std::string getFontId() override { return "fake"; }
};

} // namespace

TEST(FontFile, TableCountLimits)
{
    struct Case {
        unsigned count;
        bool valid;
        int code;
    } cases[] = {{1, true, -1}, {256, true, -1}, {257, false, 1}};
    // Validation and loading each get a freshly opened file, so neither depends on the state that
    // the other leaves behind. Code -1 stands for no exception.
    for (auto const& c : cases) {
        Opened o(withTableCount(c.count));
        EXPECT_EQ(o.file.validate(), c.valid) << c.count;
        Opened o2(withTableCount(c.count));
        EXPECT_EQ(codeOf([&] { o2.file.loadTableDirectory(); }), c.code) << c.count;
    }
    std::string zero = withTableCount(1);
    // Bytes 4 and 5 of the header hold the number of tables.
    zero[4] = zero[5] = 0;
    Opened z(zero);
    EXPECT_FALSE(z.file.validate());
    Opened z2(zero);
    EXPECT_EQ(codeOf([&] { z2.file.loadTableDirectory(); }), 1);
}

TEST(FontFile, EntriesMustLieInsideTheInput)
{
    std::string base = makeSfnt({{"head", headTable()}, {"abcd", "xyzw"}});
    uint32_t size = uint32_t(base.size());
    // The header takes 12 bytes and each record 16. Within a record the offset is at byte 8 and
    // the length at byte 12, which the loop below overwrites.
    size_t rec = 12 + 16; // second record
    struct Case {
        char const* what;
        uint32_t offset;
        uint32_t length;
        // The end of the input is itself an allowed offset for an empty table, and a table may
        // overlap the directory. In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which
        // would look well inside the file, so the sum must not be taken in that width.
        bool ok;
    } cases[] = {
        {"offset at the end, empty", size, 0, true},
        {"one byte past the end", size + 1, 0, false},
        {"offset plus length past the end", size - 4, 8, false},
        {"whole file", 0, size, true},
        {"length wraps offset around", 0xFFFFFFF0u, 0x20, false},
        {"huge length", 16, 0xFFFFFFFFu, false},
    };
    for (auto const& c : cases) {
        std::string f = base;
        put32(f, rec + 8, c.offset);
        put32(f, rec + 12, c.length);
        Opened o(f);
        EXPECT_EQ(o.file.validate(), c.ok) << c.what;
        Opened o2(f);
        EXPECT_EQ(codeOf([&] { o2.file.loadTableDirectory(); }), c.ok ? -1 : 1) << c.what;
    }
}

// Three directory entries give two tables, and the length 7 of "second!" shows which of the two
// name entries was kept.
TEST(FontFile, DuplicateTagKeepsTheLastEntryAtTheFirstPlace)
{
    Opened o(makeSfnt({{"name", "first"}, {"head", headTable()}, {"name", "second!"}}));
    EXPECT_EQ(o.file.loadTableDirectory(), 2);
    ot::Table* name = o.file.getTable(ot::Tag("name"), false);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->length, 7u);
}

TEST(FontFile, TablesAndInputOrderFollowTheOffsets)
{
    // Directory lists glyf before head, but head's bytes come first.
    std::string f = makeSfnt({{"head", headTable()}, {"glyf", std::string(40, 'g')}});
    std::string swapped = f;
    // swap the two directory records
    swapped.replace(12, 16, f.substr(28, 16));
    // Both halves of the swap copy from the untouched f. Reading from swapped here would bring
    // back the record that was just written over.
    swapped.replace(28, 16, f.substr(12, 16));
    Opened o(swapped);
    o.file.loadTableDirectory();
    ASSERT_EQ(o.file.inputOrder.size(), 2u);
    EXPECT_EQ(o.file.inputOrder[0].text(), "head");
    EXPECT_EQ(o.file.inputOrder[1].text(), "glyf");
    EXPECT_EQ(o.file.tables[0]->tag.text(), "head");
}

// A CFF2 table makes the font Cff even under the TrueType version number, and the version 'CUBE'
// sets the cubic flag.
TEST(FontFile, VersionsAndOutlineKind)
{
    struct Case {
        uint32_t version;
        char const* extra;
        bool valid;
        ot::FontFile::FontKind kind;
        int cubic;
    } cases[] = {
        {0x00010000, "abcd", true, ot::FontFile::TrueType, 0},
        {0x4F54544F, "abcd", true, ot::FontFile::Cff, 0},   // 'OTTO'
        {0x00010000, "CFF2", true, ot::FontFile::Cff, 0},
        {0x74727565, "abcd", true, ot::FontFile::TrueType, 0}, // 'true'
        {0x43554245, "abcd", true, ot::FontFile::TrueType, 1}, // 'CUBE'
        {0x00020000, "abcd", false, ot::FontFile::TrueType, 0},
    };
    for (auto const& c : cases) {
        std::string f = makeSfnt({{"head", headTable()}, {c.extra, "data"}}, c.version);
        Opened o(f);
        EXPECT_EQ(o.file.validate(), c.valid) << std::hex << c.version;
        Opened o2(f);
        // Loading is more lenient than validation: the unknown version 0x00020000 fails validate()
        // but its directory still loads, as TrueType.
        EXPECT_EQ(o2.file.loadTableDirectory(), 2);
        EXPECT_EQ(o2.file.cff, c.kind) << std::hex << c.version;
        EXPECT_EQ(o2.file.cubic, c.cubic);
    }
}

TEST(FontFile, ValidateChecksHeadPresenceVersionAndMagic)
{
    Opened noHead(makeSfnt({{"abcd", "data"}}));
    EXPECT_FALSE(noHead.file.validate());
    std::string badMagic = headTable();
    // The magic number of head begins at byte 12, so clearing one byte there is enough for a
    // mismatch.
    badMagic[12] = 0;
    Opened m(makeSfnt({{"head", badMagic}}));
    EXPECT_FALSE(m.file.validate());
    Opened v(makeSfnt({{"head", headTable(0x00020000)}}));
    EXPECT_FALSE(v.file.validate());
    Opened noHead2(makeSfnt({{"abcd", "data"}}));
    // A directory without head passes the bounds checks and fails later with its own code, 10 and
    // not 1.
    EXPECT_EQ(codeOf([&] { noHead2.file.loadTableDirectory(); }), 10);
}

TEST(FontFile, HeadOfAnUnknownVersionIsLoggedAndReported)
{
    Opened o(makeSfnt({{"head", headTable(0x00020000)}}));
    // Capturing has to begin before the load, since the message is written while the failure is
    // handled. The logged number 8 and the reported code 20 differ, and both are checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(codeOf([&] { o.file.loadTableDirectory(); }), 20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (OT exception): 8\n");
}

// Only head is read along with the directory. The others remain StateInFile until getTable() is
// called with true, which brings their bytes in.
TEST(FontFile, HeadLoadsWithTheDirectory)
{
    Opened o(makeSfnt({{"head", headTable(0x00010000, 2048, 1)}, {"prep", "abc"}}));
    o.file.loadTableDirectory();
    auto* head = dynamic_cast<ot::tHead*>(o.file.getTable(ot::Tag("head"), false));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->state, ot::Table::StateLoaded);
    EXPECT_EQ(head->unitsPerEm, 2048);
    EXPECT_EQ(head->indexToLocFormat, 1);
    ot::Table* prep = o.file.getTable(ot::Tag("prep"), false);
    EXPECT_EQ(prep->state, ot::Table::StateInFile);
    auto* bin = dynamic_cast<ot::tBinary*>(o.file.getTable(ot::Tag("prep"), true));
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(std::string(bin->bytes.begin(), bin->bytes.end()), "abc");
}

TEST(FontFile, TableListOperations)
{
    std::istringstream is;
    ot::FontFile f(&is);
    ot::Table* a = f.addTable(ot::Tag("GSUB"));
    EXPECT_NE(dynamic_cast<ot::tBinary*>(a), nullptr);
    EXPECT_EQ(a->file, &f);
    f.addTable(ot::Tag("zzzz"));
    // Adding a table that is already listed gives it back without a second entry, so the size
    // remains 2.
    EXPECT_EQ(f.addTable(a), a);
    EXPECT_EQ(f.tables.size(), 2u);
    // The tag decides what is replaced: the new GSUB table takes index 0, and zzzz keeps its place
    // after it.
    ot::Table* b = f.addTable(ot::Tag("GSUB")); // replaces in place
    EXPECT_EQ(f.tables[0], b);
    EXPECT_EQ(f.addTable(static_cast<ot::Table*>(nullptr)), nullptr);
    EXPECT_FALSE(f.killTable(ot::Tag("kern")));
    EXPECT_EQ(f.tables.size(), 2u);
    EXPECT_TRUE(f.killTable(ot::Tag("GSUB")));
    EXPECT_FALSE(f.hasTable(ot::Tag("GSUB")));

    // A table built in memory cannot be brought to the loaded state.
    ot::Table* h = f.addTable(ot::Tag("head"));
    EXPECT_EQ(h->state, ot::Table::StateInitialised);
    EXPECT_EQ(f.getTable(ot::Tag("head"), false), h);
    // With false the table is handed out as it is. With true it would have to be read, but it has
    // neither a file position nor bytes behind it, so the request fails with code 20.
    EXPECT_EQ(codeOf([&] { f.getTable(ot::Tag("head"), true); }), 20);
}

// With a server there is no directory to read, so the loader asks for tags it knows. The empty
// GSUB is left out and zzzz is never asked for, which leaves head and prep.
TEST(FontFile, TableServerTablesWaitInMemory)
{
    FakeServer server;
    server.tables["head"] = headTable();
    server.tables["GSUB"] = "";
    server.tables["prep"] = "xy";
    server.tables["zzzz"] = "not asked for";
    ot::FontFile f(&server);
    EXPECT_TRUE(f.validate());
    EXPECT_EQ(f.loadTableDirectory(), 2);
    EXPECT_FALSE(f.hasTable(ot::Tag("GSUB")));
    EXPECT_FALSE(f.hasTable(ot::Tag("zzzz")));
    // Unlike a font from a stream, head is not parsed with the directory here; it waits as
    // StateInMemory until it is requested with true.
    EXPECT_EQ(f.getTable(ot::Tag("head"), false)->state, ot::Table::StateInMemory);
    auto* head = dynamic_cast<ot::tHead*>(f.getTable(ot::Tag("head"), true));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->unitsPerEm, 1000);
}

TEST(FontFile, MemberOfALargerFile)
{
    std::string font = makeSfnt({{"head", headTable(0x00010000, 512)}});
    // The sfnt begins at position 100 and its offsets count from there.
    std::string data = std::string(100, 'x') + font;
    Opened o(data);
    o.file.sfntOffset = 100;
    // The two positions are set separately: one says where the directory is, the other what table
    // offsets are added to. In a TrueType collection the offsets count from the start of the file,
    // so the two need not agree.
    o.file.tableBase = 100;
    EXPECT_TRUE(o.file.validate());
    EXPECT_EQ(o.file.loadTableDirectory(), 1);
    EXPECT_EQ(dynamic_cast<ot::tHead*>(o.file.tables[0])->unitsPerEm, 512);
}

TEST(FontFile, RealFontDirectoryMatchesFontTools)
{
    std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string expected = python("from fontTools.ttLib import TTFont\n"
                                  "f = TTFont('" + path + "', lazy=True)\n"
                                  "r = f.reader\n"
                                  "for t in sorted(r.tables, key=lambda t: r.tables[t].offset):\n"
                                  "    e = r.tables[t]\n"
                                  "    print(t, e.offset, e.length, e.checkSum)\n");
    // An empty answer means that the script failed, and is reported here before the comparison.
    ASSERT_FALSE(expected.empty());
    std::ifstream is(path, std::ios::binary);
    ot::FontFile f(&is);
    ASSERT_TRUE(f.validate());
    f.loadTableDirectory();
    std::ostringstream got;
    // The tables are expected in order of offset, so the script sorts by offset too. Each line
    // ends in a newline like Python's print, and the texts must match exactly.
    for (ot::Table* t : f.tables) got << t->tag.text() << ' ' << t->offset << ' ' << t->length << ' ' << t->checkSum << '\n';
    EXPECT_EQ(got.str(), expected);
}
