/*
 * Runs the font parser on fonts that a Python script generates into a fresh temporary folder, and
 * compares the resulting packages with the values the script wrote beside them. The suite setup
 * fills a folder path and a table of expected fonts that the tests share. Many tests then add
 * their own damaged, copied or nested files to that folder, and the teardown deletes it whole.
 * Cases cover single fonts, collections, a zip archive, folder walks, request errors and corrupt
 * web fonts. Where a message matters, the test points the error log at a string stream for the
 * length of the call.
 */
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
#include <sstream>

namespace {

// What fontTools reads from one font.
struct Expected {
    int upm = 0;
    // Glyph name and advance width, in glyph order, because matches() compares them by position.
    std::vector<std::pair<std::string, int>> glyphs;
    // Character code to glyph name.
    std::map<unsigned, std::string> cmap;
};

class IoParser : public ::testing::Test {
protected:
    static std::string dir;
    static std::map<std::string, Expected> expected;

    static void SetUpTestSuite() {
        // The static initializer runs once per process, and a table that is already filled counts
        // as loaded, so it is never read twice.
        static bool loaded = [] {
            std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
            return ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true;
        }();
        ASSERT_TRUE(loaded);
        // Must be a writable array: mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/io_parser_XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string cmd = std::string(ORVANTA_PYTHON) + " " + ORVANTA_TEST_DATA_DIR + "/io/make_fonts.py " + dir +
                                " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // Each line starts with a kind word. "font" opens a record, and the "g" and "c" lines
        // after it go to the record opened last, so a font line must come first. For example, "g A
        // 500" appends the pair (A, 500) to the current font.
        std::ifstream in(dir + "/expected.txt");
        std::string line;
        Expected* cur = nullptr;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string k;
            ls >> k;
            if (k == "font") {
                std::string name;
                int count;
                ls >> name;
                // Map elements don't move when others are inserted, so this pointer stays valid
                // while the table grows.
                cur = &expected[name];
                ls >> cur->upm >> count;
            } else if (k == "g") {
                std::string n;
                int w;
                ls >> n >> w;
                cur->glyphs.emplace_back(n, w);
            } else if (k == "c") {
                unsigned c;
                std::string n;
                ls >> c >> n;
                cur->cmap[c] = n;
            }
        }
    }
    static void TearDownTestSuite() { ts::removedirectoryrecursively(dir); }

    // Compares one package with its expected record. A failed ASSERT here leaves only this helper,
    // not the calling test, and the trace adds the label to each failure message.
    static void matches(const ts::Package* p, const Expected& e, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_NE(p, nullptr);
        ts::Font* f = p->font;
        // Equal sizes are required before the loop, which indexes e.glyphs with the font's own
        // glyph count.
        ASSERT_EQ(f->glyphs.size(), e.glyphs.size());
        EXPECT_EQ(p->style->metrics.upm, e.upm);
        size_t i = 0;
        for (ts::Glyph* g : f->glyphs) {
            EXPECT_EQ(g->name, e.glyphs[i].first) << i;
            EXPECT_EQ(g->advanceWidth, e.glyphs[i].second) << g->name;
            ++i;
        }
        // One direction only: each expected code must be found, while extra mappings in the font
        // go unreported.
        for (const auto& c : e.cmap) {
            ts::Glyph* g = f->findUnicode(c.first);
            ASSERT_NE(g, nullptr) << c.first;
            EXPECT_EQ(g->name, c.second);
        }
    }
};

std::string IoParser::dir;
std::map<std::string, Expected> IoParser::expected;

TEST_F(IoParser, SingleFontsArriveAsPackagesThatFontToolsAgreesWith) {
    struct Case {
        const char* file;
        int kind;
    } cases[] = {{"small.ttf", io::skTrueType},
                 {"small.otf", io::skCFF},
                 {"small.woff", io::skTrueType},
                 {"small.woff2", io::skTrueType},
                 {"cff.woff2", io::skCFF}};
    for (const Case& c : cases) {
        ts::Options o;
        io::Parser p(dir + "/" + c.file);
        EXPECT_TRUE(p.go(&o, true)) << c.file;
        ASSERT_EQ(p.packages.size(), 1u) << c.file;
        // An unknown name would make operator[] insert an empty record, which then fails on the
        // glyph count for a font that has glyphs.
        matches(p.packages[0], expected[c.file], c.file);
        EXPECT_EQ(p.packages[0]->font->source.kind, c.kind);
        EXPECT_EQ(p.packages[0]->style->source.path, io::toString(p.fileName));
    }
}

TEST_F(IoParser, CollectionReadsEveryFaceOrTheChosenOnes) {
    ts::Options o;
    {
        io::Parser p(dir + "/small.ttc");
        EXPECT_TRUE(p.go(&o, true));
        ASSERT_EQ(p.packages.size(), 3u);
        // Packages must come in face order, since face i is compared with the record named
        // "small.ttc#i".
        for (int i = 0; i < 3; ++i)
            matches(p.packages[i], expected["small.ttc#" + std::to_string(i)], "face " + std::to_string(i));
        // The same collection again in the same request is read once.
        EXPECT_TRUE(p.go(&o, true));
        EXPECT_EQ(p.packages.size(), 3u);
    }
    io::Parser p(dir + "/small.ttc");
    // Faces are chosen by zero-based index, so the single package at position 0 holds the third
    // face.
    p.faces = {2};
    EXPECT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.packages.size(), 1u);
    matches(p.packages[0], expected["small.ttc#2"], "face 2");
}

TEST_F(IoParser, CollectionDeclaringTooManyFacesIsRefused) {
    // The length is given because the header contains zero bytes that would end a C string. The
    // last four bytes are the big-endian face count: 0x00000101, or 257.
    std::string ttc("ttcf\0\1\0\0\0\0\1\1", 12);
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the parser opens it.
    std::ofstream(dir + "/many.ttc", std::ios::binary) << ttc;
    ts::Options o;
    io::Parser p(dir + "/many.ttc");
    try {
        p.go(&o, true);
        FAIL();
    } catch (const io::Exception& e) {
        EXPECT_EQ(e.code, io::Exception::TooManyFaces);
    }
}

// A copy of small.ttc whose face offsets are replaced where `offsets` says.
std::string patchedCollection(const std::string& dir, const std::string& name, std::map<int, uint32_t> offsets) {
    std::ifstream in(dir + "/small.ttc", std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The offset table starts at byte 12, after the tag, version and face count, with four
    // big-endian bytes per face. Patching face 1 with 0x7FFFFFF0 writes 7F FF FF F0 to bytes 16 to
    // 19.
    for (const auto& o : offsets)
        for (int k = 0; k < 4; ++k)
            data[12 + 4 * o.first + k] = char((o.second >> (24 - 8 * k)) & 0xFF);
    std::ofstream(dir + "/" + name, std::ios::binary) << data;
    return dir + "/" + name;
}

TEST_F(IoParser, CollectionReportsEachFaceThatFailsAndFailsWhenNoneIsRead) {
    struct Case {
        const char* name;
        // Face index to replacement offset. 0x7FFFFFF0 points far beyond the end of the file,
        // while 4 points back into the collection header, where no font starts.
        std::map<int, uint32_t> offsets;
        bool result;
        size_t packages;
        std::vector<std::string> messages;
    } cases[] = {
        {"one_bad.ttc", {{1, 0x7FFFFFF0u}}, true, 2, {"face 1 of "}},
        {"one_broken.ttc", {{2, 4}}, true, 2, {"face 2 of "}},
        {"all_bad.ttc", {{0, 0x7FFFFFF0u}, {1, 0x7FFFFFF0u}, {2, 4}}, false, 0,
         {"face 0 of ", "face 1 of ", "face 2 of ", "no face of the collection"}},
    };
    for (const Case& c : cases) {
        const std::string path = patchedCollection(dir, c.name, c.offsets);
        std::ostringstream log;
        // rdbuf returns the previous buffer, which must be put back before the local stream dies,
        // or the global log would write into a destroyed buffer.
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        ts::Options o;
        io::Parser p(path);
        const bool r = p.go(&o, true);
        ts::eLog.rdbuf(old);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(p.packages.size(), c.packages) << c.name;
        for (const std::string& m : c.messages)
            EXPECT_NE(log.str().find(m), std::string::npos) << c.name << ": " << m << " in\n" << log.str();
        // One readable face is enough for success, so the closing message about the whole
        // collection must not appear.
        if (c.result)
            EXPECT_EQ(log.str().find("no face"), std::string::npos) << c.name;
    }
    // A header cut inside its offsets is refused with a message.
    std::string cut("ttcf\0\1\0\0\0\0\0\3\0\0", 14);
    // Three declared faces need 12 + 3 * 4 = 24 bytes, but the data stops at 14, two bytes into
    // the first offset. This returns false, unlike an excessive face count, which throws.
    std::ofstream(dir + "/cut.ttc", std::ios::binary) << cut;
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    ts::Options o;
    io::Parser p(dir + "/cut.ttc");
    EXPECT_FALSE(p.go(&o, true));
    ts::eLog.rdbuf(old);
    EXPECT_NE(log.str().find("cut short"), std::string::npos) << log.str();
}

TEST_F(IoParser, ZipArchiveReadsItsFontsAndWritesNothingOutside) {
    ts::Options o;
    ts::makedir(dir + "/tmp");
    io::Parser p(dir + "/fonts.zip");
    p.tempFolder = dir + "/tmp/";
    std::string cwd, after;
    // The working directory is taken before and after, so extraction may not leave the process in
    // another folder.
    ts::getcwd(cwd);
    EXPECT_TRUE(p.go(&o, true));
    ts::getcwd(after);
    EXPECT_EQ(cwd, after);
    ASSERT_EQ(p.packages.size(), 2u);
    std::map<size_t, std::string> byCount;
    for (ts::Package* pk : p.packages) {
        EXPECT_EQ(pk->style->source.path, "");
        EXPECT_NE(pk->font->source.path, "");
        // The order of fonts from the archive is not assumed; the outline kind picks the record to
        // compare with.
        const bool cff = pk->font->source.kind == io::skCFF;
        matches(pk, expected[cff ? "small.otf" : "small.ttf"], cff ? "otf in zip" : "ttf in zip");
    }
    // None of these places, above the temporary folder, directly in it or at an absolute path, may
    // receive a file from the archive.
    EXPECT_FALSE(ts::fileExists(dir + "/escaped.ttf"));
    EXPECT_FALSE(ts::fileExists(dir + "/tmp/escaped.ttf"));
    EXPECT_FALSE(ts::fileExists(dir + "/climb.ttf"));
    EXPECT_FALSE(ts::fileExists("/tmp/orvanta_io_absolute.ttf"));
    // The extraction folder is gone afterwards.
    int entries = 0;
    ts::applyAction((dir + "/tmp").c_str(), nullptr, false, io::countFilesAction, &entries, false);
    EXPECT_EQ(entries, 0);
}

TEST_F(IoParser, FolderWalkReadsEachFontOnce) {
    ts::makedir(dir + "/folder/inner");
    for (const char* f : {"small.ttf", "small.otf", "small.ttc", "small.woff", "small.woff2"}) {
        std::ifstream in(dir + "/" + f, std::ios::binary);
        std::ofstream(dir + "/folder/" + f, std::ios::binary) << in.rdbuf();
    }
    std::ofstream(dir + "/folder/inner/notes.fea") << "x";
    ts::Options o;
    io::Parser p(dir + "/folder");
    EXPECT_TRUE(p.go(&o, true));
    int ttf = 0;
    for (ts::Package* pk : p.packages)
        if (pk->font->source.path == dir + "/folder/small.ttf")
            ++ttf;
    EXPECT_EQ(ttf, 1);
    // One package each from the ttf, otf, woff and woff2 files plus three from the collection
    // makes 7; the .fea file adds none.
    EXPECT_EQ(p.packages.size(), 7u);
}

TEST_F(IoParser, FolderWalkNamesTheFileWhoseReaderThrows) {
    ts::makedir(dir + "/throwing");
    std::string ttc("ttcf\0\1\0\0\0\0\1\1", 12);
    std::ofstream(dir + "/throwing/many.ttc", std::ios::binary) << ttc;
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    ts::Options o;
    io::Parser p(dir + "/throwing");
    // Asked for directly, such a collection throws out of go(). During a folder walk the exception
    // must be caught and logged with the file's path and its code, since one that escaped would
    // fail the test.
    p.go(&o, true);
    ts::eLog.rdbuf(old);
    EXPECT_NE(log.str().find(dir + "/throwing/many.ttc"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find(std::to_string(io::Exception::TooManyFaces)), std::string::npos) << log.str();
}

TEST_F(IoParser, RequestErrors) {
    ts::makedir(dir + "/empty");
    std::ofstream(dir + "/font.xyz") << "not a font";
    std::ofstream(dir + "/Font.AFM") << "x";
    std::ofstream(dir + "/.DS_Store") << "x";
    ts::Options o;
    struct Case {
        // A path ending in a slash has no file name even though the folder exists. An unknown
        // extension gives plain false, while the .AFM file, .DS_Store and an empty folder succeed
        // without yielding a package.
        std::string path;
        int code;      // 0: no exception
        bool result;
    } cases[] = {
        {dir + "/missing.ttf", io::Exception::NoSuchPath, false},
        {dir + "/", io::Exception::NoFileName, false},
        {dir + "/font.xyz", 0, false},
        {dir + "/Font.AFM", 0, true},
        {dir + "/.DS_Store", 0, true},
        {dir + "/empty", 0, true},
        {dir + "/x.pfb", io::Exception::NoSuchPath, false},
    };
    for (const Case& c : cases) {
        io::Parser p;
        p.fileName.assign(c.path);
        // Both start at the values a throwing request leaves behind, so rows that expect an
        // exception also expect a false result.
        int code = 0;
        bool r = false;
        try {
            r = p.go(&o, true);
        } catch (const io::Exception& e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.code) << c.path;
        EXPECT_EQ(r, c.result) << c.path;
        EXPECT_TRUE(p.packages.empty()) << c.path;
    }
}

TEST_F(IoParser, NoSourcePathAndDuplicateFilteringAndRelease) {
    ts::Options o;
    io::Parser p;
    p.noSourcePath = true;
    p.setFileName(dir + "/small.ttf");
    EXPECT_TRUE(p.go(&o, true));
    EXPECT_EQ(p.packages[0]->font->source.path, "");
    // The second request on the same parser adds to the packages of the first, giving the pair
    // that the filter later reduces to one.
    p.setFileName(dir + "/small.woff");
    EXPECT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.packages.size(), 2u);
    ts::Font* kept = p.packages[0]->font;
    kept->clone();  // the caller's own reference survives the request
    p.filterDuplicates();
    EXPECT_EQ(p.packages.size(), 1u);
    p.done();
    EXPECT_TRUE(p.fonts.empty());
    // After done() drops the parser's references, only the one taken by clone() is left, and
    // remove() gives that up.
    EXPECT_EQ(kept->refCount(), 1);
    kept->remove();
}

} // namespace

namespace {

// Truncated and damaged web fonts are refused, never read past their data.
TEST_F(IoParser, BrokenWebFontsAreRefused) {
    for (const char* name : {"small.woff", "small.woff2"}) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ts::Options o;
        io::Parser p;
        // The loaders are called directly here, without go(), so the options it would be handed
        // are set by hand.
        p.options = &o;
        p.fileName.assign(dir + "/" + name);
        const bool woff2 = std::string(name).find("woff2") != std::string::npos;
        // Tries prefixes of 0, 61, 122 and so on, always shorter than the file, so the intact font
        // is never among them.
        for (size_t n = 0; n < data.size(); n += 61) {
            std::istringstream s(data.substr(0, n));
            EXPECT_FALSE(woff2 ? io::LoadWOFF2(p, s) : io::LoadWOFF(p, s)) << name << " " << n;
        }
        // Damages one byte per round, at offsets 12, 15 and so on up to 102, each time in a new
        // copy. XOR with a nonzero value always changes the byte: 0x00 becomes 0xA5.
        for (size_t at = 12; at < 44 + 20 * 3; at += 3) {
            std::string bad = data;
            bad[at] = char(bad[at] ^ 0xA5);
            std::istringstream s(bad);
            // The result is ignored because a font may still load with one byte changed; the call
            // only has to return.
            woff2 ? io::LoadWOFF2(p, s) : io::LoadWOFF(p, s);
        }
        // Failed loads must not leave a font without its package, or the reverse, in the parser
        // they all share.
        EXPECT_EQ(p.fonts.size(), p.packages.size());
    }
}

} // namespace
