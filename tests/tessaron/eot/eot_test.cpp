// EOT files: the header, our compressed files decoded by Debian's libeot and compared by fontTools,
// files of Debian's mkeot read by our reader, and the faults a damaged file must not get past.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/eot/EOTHeader.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/Parser.h"
#include "tessaron/eot/Writer.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Table.h"

#include "tessaron/fresh_package.h"

#include <gtest/gtest.h>
extern "C" {
#include <libeot/libeot.h>
}

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

using Fresh = testpkg::FreshPackage;

// A glyph program as the values its leading pushes push and the size of the code behind them: the
// compact coding keeps these, not the push instructions chosen.
std::string program(std::vector<char> const& code)
{
    std::ostringstream s;
    size_t p = 0;
    // Walks over whole push instructions from the start and stops at the first other opcode; what
    // remains is only counted. 40 03 0A 0B 0C 2B and the shorter B2 0A 0B 0C 2B both give
    // "10,11,12,+1", so a rebuilt program compares equal to its source.
    while (p < code.size()) {
        unsigned const op = uint8_t(code[p]);
        size_t n, d;
        bool words;
        // These two opcodes carry their number of values in the next byte; 0x41 pushes words. If
        // the count byte is missing, the opcode is left as code.
        if (op == 0x40 || op == 0x41) {
            if (p + 1 >= code.size()) break;
            n = uint8_t(code[p + 1]), words = op == 0x41, d = p + 2;
        } else if (op >= 0xB0 && op <= 0xBF) {
            // Here the opcode itself holds the count, 1 to 8: 0xB2 - 0xAF is 3 bytes, 0xB9 - 0xB7
            // is 2 words.
            words = op >= 0xB8, n = op - (words ? 0xB7 : 0xAF), d = p + 1;
        } else {
            break;
        }
        // A push whose values would run past the end counts as code from its opcode on, the same
        // rule that GlyfEncoder::splitPush is tested for.
        if (d + (words ? 2 * n : n) > code.size()) break;
        // Words are signed and bytes are not: FF 38 prints as -200, the byte C8 as 200. Both arms
        // of the conditional convert to int, so a byte is printed as a number and not as a
        // character.
        for (size_t k = 0; k < n; ++k)
            s << (words ? int16_t((uint8_t(code[d + 2 * k]) << 8) | uint8_t(code[d + 2 * k + 1])) : uint8_t(code[d + k]))
              << ',';
        p = d + (words ? 2 * n : n);
    }
    s << '+' << code.size() - p;
    return s.str();
}

// Name, advance and the node and contour counts of every glyph: what an outline reader gets right or wrong.
std::string glyphSummary(ts::Package& p)
{
    // Each glyph becomes one entry closed by a blank, because differences splits the summary at
    // blanks. A glyph without outline data counts as 0/0, and one without TrueType data has an
    // empty program field.
    std::ostringstream s;
    for (ts::Glyph* g : p.font->glyphs) {
        unsigned contours = 0, nodes = 0;
        if (ts::TessaronData const* d = g->tsData()) nodes = d->countNodesContours(contours);
        ts::TrueTypeData const* tt = g->ttData();
        s << g->name << ':' << g->advanceWidth << ':' << nodes << '/' << contours << ':' << g->components.size() << ':'
          << (tt ? program(tt->instructions) : "") << ' ';
    }
    return s.str();
}

// The first glyphs whose summaries differ, for a readable failure.
std::string differences(std::string const& a, std::string const& b)
{
    // Entries are paired by position, so glyph order matters as well as content. The walk ends
    // with the shorter summary or after five mismatches.
    std::istringstream x(a), y(b);
    std::string s, t, out;
    int shown = 0;
    while (shown < 5 && (x >> s) && (y >> t))
        if (s != t) {
            out += s + " / " + t + "\n";
            ++shown;
        }
    return out;
}

std::string readSfnt(std::string const& bytes)
{
    // The result is a string, which lets a test compare fonts after their packages are gone.
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns one.
    Fresh f;
    std::istringstream is(bytes);
    ot::Parser p(*f.package, &is, 0, 0);
    EXPECT_TRUE(p.go({}));
    return glyphSummary(*f.package);
}

// The caller owns the package, so that it can look at the glyphs after the stream and the parser
// are gone. Damaged compressed data may leave here as an eot::Exception instead of false.
bool readEot(std::string const& bytes, Fresh& f)
{
    std::istringstream is(bytes);
    return eot::Parser().go(&is, *f.package, {});
}

// The process id keeps test processes that run at the same time from writing over each other's
// files. Within one process the same name gives the same path, so loops over the fonts reuse their
// files.
std::string tempPath(std::string const& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// Returns the finished EOT file in memory. A test that passes sfntPath finds the uncompressed sfnt
// there afterwards and can use it as the reference for the decoded data.
std::string writeEot(ts::Package& p, bool compress, bool xorData, std::string const& sfntPath = "",
                     std::vector<std::string> const& roots = {})
{
    std::ostringstream out;
    eot::Writer w(p, &out, sfntPath);
    eot::Writer::Settings s;
    s.sfnt.glyphNames = 1;
    s.doCompression = compress;
    s.doXORCryptData = xorData;
    EXPECT_TRUE(w.go(s, roots, false));
    return out.str();
}

// Hands over the whole Fresh and not just its package, since the package belongs to it; callers
// must hold the pointer for as long as they use the font.
std::unique_ptr<Fresh> package(std::string const& path)
{
    auto f = std::make_unique<Fresh>();
    std::istringstream is(readFile(path));
    ot::Parser p(*f->package, &is, 0, 0);
    EXPECT_TRUE(p.go({})) << path;
    return f;
}

// Each char goes through uint8_t first; a signed char such as 0xFF would otherwise extend its sign
// over the higher bytes. 4C 04 00 00 gives 0x44C = 1100. The caller must make sure that four bytes
// exist at the offset.
uint32_t le32(std::string const& s, size_t at)
{
    return uint8_t(s[at]) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
           (uint32_t(uint8_t(s[at + 3])) << 24);
}

// Installed system fonts: the tests that loop over them need these paths to exist, as well as the
// mkeot, eotinfo and Python tools they call.
char const* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};

} // namespace

TEST(EotHeader, RootStringsAndSizes)
{
    eot::EOT_Header h;
    h.add_rootstring("a");
    h.add_rootstring("bc");
    EXPECT_EQ(h.RootStringSize, 10);
    // Every character takes two bytes and every string ends with a two-byte zero, so "a" adds 4
    // bytes and "bc" adds 6. The length 10 is given because the literal would otherwise end at its
    // first zero byte.
    EXPECT_EQ(std::string(h.RootString.begin(), h.RootString.end()), std::string("a\0\0\0b\0c\0\0\0", 10));

    eot::EOT_Header plain;
    std::ostringstream out;
    out << "xx"; // the header is written where the stream stands
    // The size field covers the header and the announced font data, 100 + 1000, although no font
    // data is written here. The two bytes already in the stream are not counted, but they move the
    // field to offset 2.
    plain.write(&out, 1000);
    std::string const s = out.str();
    EXPECT_EQ(s.size(), 2u + 100u);
    EXPECT_EQ(le32(s, 2), 1100u);
    EXPECT_EQ(plain.EOTSize, 1100u);

    eot::EOT_Header v2;
    // This version's header is 20 bytes longer. Writing also fills in the checksum of the root
    // strings, which is the bare key when there are none.
    v2.Version = eot::EOT_Header::kVersion22;
    std::ostringstream o2;
    v2.write(&o2, 0);
    EXPECT_EQ(o2.str().size(), 120u);
    EXPECT_EQ(v2.RootStringCheckSum, eot::EOT_Header::kRootStringCheckSumKey);
    std::istringstream back(o2.str());
    eot::EOT_Header r;
    EXPECT_TRUE(r.read(&back));
    EXPECT_EQ(r.Version, eot::EOT_Header::kVersion22);
}

TEST(EotHeader, ReadRefusesBrokenFields)
{
    eot::EOT_Header h;
    std::ostringstream out;
    h.write(&out, 0);
    std::string const good = out.str();
    struct Case {
        size_t at;
        char value;
    };
    // Magic in the wrong byte order, a reserved word, a padding field, the version.
    Case const cases[] = {{34, 0x50}, {64, 1}, {80, 1}, {10, 7}};
    for (auto const& c : cases) {
        std::string bad = good;
        bad[c.at] = c.value;
        // The magic case needs both of its bytes swapped: 0x50 is already set at 34, and 0x4C goes
        // behind it.
        if (c.at == 34) bad[35] = 0x4C;
        std::istringstream is(bad);
        EXPECT_FALSE(eot::EOT_Header().read(&is)) << c.at;
    }
    // The unchanged header must still be read, which shows that the refusals above come from the
    // altered bytes. Cut to 90 of its 100 bytes it fails again.
    std::istringstream is(good);
    EXPECT_TRUE(eot::EOT_Header().read(&is));
    std::istringstream shortInput(good.substr(0, 90));
    EXPECT_FALSE(eot::EOT_Header().read(&shortInput));
}

TEST(EotHeader, DumpMatchesEotinfo)
{
    std::string const eotFile = tempPath("mkeot.eot");
    std::string const cmd = std::string("mkeot ") + kFonts[0] + " http://example.org/ > " + eotFile;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(eotFile, std::ios::binary);
    eot::EOT_Header h;
    ASSERT_TRUE(h.read(&in));
    std::ostringstream dump;
    h.dumpHeader(dump);
    std::string const theirs = python(
        "import subprocess\n"
        "out = subprocess.run(['eotinfo', '" + eotFile + "'], capture_output=True, text=True).stdout\n"
        "skip = ('CheckSumAdjustment', 'Version')\n"
        "print(''.join(l.rstrip() + '\\n' for l in out.splitlines() if not l.startswith(skip)), end='')\n");
    // eotinfo prints the version in hexadecimal and the checksum sign-extended; the rest must agree.
    std::string ours;
    std::istringstream lines(dump.str());
    for (std::string l; std::getline(lines, l);) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test;
        // it skips the same two fields as the script above.
        if (l.rfind("CheckSumAdjustment", 0) == 0 || l.rfind("Version", 0) == 0) continue;
        // Trailing blanks are cut on both sides before comparing. On a line of blanks
        // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty line.
        ours += l.substr(0, l.find_last_not_of(' ') + 1) + "\n";
    }
    EXPECT_EQ(ours, theirs);
}

TEST(Eot, CompressedFilesDecodeWithLibeotToTheSfnt)
{
    for (char const* path : kFonts) {
        auto src = package(path);
        std::string const plainPath = tempPath("plain.ttf");
        std::string const eotBytes = writeEot(*src->package, true, true, plainPath);
        // The engine's settings: version 2.1, compressed and obscured, no root strings.
        EXPECT_EQ(le32(eotBytes, 8), 0x00020001u);
        // The two settings passed as true appear as the two set bits of the flags word. The first
        // field of the file must equal its full length.
        EXPECT_EQ(le32(eotBytes, 12), 0x10000004u);
        EXPECT_EQ(le32(eotBytes, 0), eotBytes.size());

        uint8_t* ttf = nullptr;
        unsigned ttfSize = 0;
        EOTMetadata meta;
        EOTError err = EOT2ttf_buffer(reinterpret_cast<uint8_t const*>(eotBytes.data()), unsigned(eotBytes.size()),
                                      &meta, &ttf, &ttfSize);
        ASSERT_EQ(err, EOT_SUCCESS) << path;
        std::string const decoded = tempPath("libeot.ttf");
        // libeot allocates the buffer, so the bytes are copied to a file, where fontTools can open
        // them, before the library's own functions free the buffer and the metadata.
        writeFile(decoded, std::string(reinterpret_cast<char*>(ttf), ttfSize));
        EOTfreeBuffer(ttf);
        EOTfreeMetadata(&meta);
        // Glyphs are paired by index and not by name, and the names of the first five that differ
        // are printed. Simple glyphs are compared by coordinates, on-curve bits, contour ends and
        // program; pushes applies the same rule as program above. Advances and character mapping
        // are compared for the whole font.
        std::string const verdict = python(
            "from fontTools.ttLib import TTFont\n"
            "a = TTFont('" + plainPath + "'); b = TTFont('" + decoded + "')\n"
            "ga, gb = a['glyf'], b['glyf']\n"
            "def pushes(code):\n"
            "    values, p = [], 0\n"
            "    while p < len(code):\n"
            "        op = code[p]\n"
            "        if op in (0x40, 0x41): n, w, d = code[p + 1], op == 0x41, p + 2\n"
            "        elif 0xB0 <= op <= 0xB7: n, w, d = op - 0xAF, False, p + 1\n"
            "        elif 0xB8 <= op <= 0xBF: n, w, d = op - 0xB7, True, p + 1\n"
            "        else: break\n"
            "        if d + (2 * n if w else n) > len(code): break\n"
            "        values += [int.from_bytes(code[d + 2 * k:d + 2 * k + 2], 'big', signed=True) if w else code[d + k] for k in range(n)]\n"
            "        p = d + (2 * n if w else n)\n"
            "    return values, code[p:]\n"
            "def key(g, full):\n"
            "    if g.isComposite():\n"
            "        return [(c.glyphName, c.x, c.y, getattr(c, 'transform', None)) for c in g.components]\n"
            "    if g.numberOfContours <= 0: return None\n"
            "    return (list(g.coordinates), [f & 1 for f in g.flags], g.endPtsOfContours, pushes(g.program.getBytecode()))\n"
            "order = a.getGlyphOrder()\n"
            "bad = [n for i, n in enumerate(order) if key(ga[n], ga) != key(gb[b.getGlyphOrder()[i]], gb)]\n"
            "print(len(order) == len(b.getGlyphOrder()), bad[:5])\n"
            "print(a['hmtx'].metrics == b['hmtx'].metrics, a['cmap'].getBestCmap() == b['cmap'].getBestCmap())\n");
        // libeot rebuilds a composite's program without its length word, so composites are compared
        // by their components here and by our own reader below; programs are compared as the values
        // they push and the code behind, which is what the coding keeps.
        EXPECT_EQ(verdict, "True []\nTrue True\n") << path;

        // Our reader gives the glyphs that reading the plain sfnt gives.
        Fresh back;
        ASSERT_TRUE(readEot(eotBytes, back)) << path;
        EXPECT_EQ(differences(glyphSummary(*back.package), readSfnt(readFile(plainPath))), "") << path;
    }
}

TEST(Eot, MkeotFilesOpen)
{
    for (char const* path : kFonts) {
        std::string const eotFile = tempPath("mk.eot");
        std::string const cmd = std::string("mkeot ") + path + " > " + eotFile;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Fresh f;
        ASSERT_TRUE(readEot(readFile(eotFile), f)) << path;
        EXPECT_EQ(differences(glyphSummary(*f.package), readSfnt(readFile(path))), "") << path;
        // differences stops at the end of the shorter summary, so the number of glyphs is checked
        // separately.
        EXPECT_EQ(f.package->font->glyphs.size(), package(path)->package->font->glyphs.size());
    }
}

TEST(Eot, UncompressedAndObscuredRoundTrip)
{
    std::string const tiny = readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    for (bool xorData : {false, true}) {
        Fresh unused;
        std::istringstream in(tiny);
        std::ostringstream out;
        eot::Writer w(*unused.package, &out, "");
        // With no package and an input stream set, the writer wraps the bytes of that stream
        // instead of building a font. The unused package is there because the constructor takes a
        // reference.
        w.package = nullptr;
        w.input = &in;
        eot::Writer::Settings s;
        s.doCompression = false;
        s.doXORCryptData = xorData;
        ASSERT_TRUE(w.go(s, {}, false));
        std::string const e = out.str();
        // The font data stands at the end of the file and keeps its size without compression, so
        // the last tiny.size() bytes are the font. XOR with 0x50 undoes itself: 0x41 is stored as
        // 0x11 and comes back as 0x41.
        std::string data = e.substr(e.size() - tiny.size());
        if (xorData)
            for (char& c : data) c = char(c ^ 0x50);
        EXPECT_EQ(data, tiny);
        Fresh f;
        ASSERT_TRUE(readEot(e, f));
        EXPECT_EQ(glyphSummary(*f.package), readSfnt(tiny));
        // Bytes behind the font data count as font data; they do not stop the read.
        Fresh g;
        EXPECT_TRUE(readEot(e + std::string(16, '\0'), g));
    }
}

TEST(Eot, DamagedFilesFail)
{
    auto src = package(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    std::string const good = writeEot(*src->package, true, true);
    Fresh ok;
    ASSERT_TRUE(readEot(good, ok));

    // Both sizes are little-endian, EOTSize in bytes 0 to 3 and FontDataSize in bytes 4 to 7; 0x7F
    // in the highest byte makes each of them huge. The third input, 50 bytes long, ends inside the
    // header.
    std::string tooLong = good;
    tooLong[0] = char(0xFF); // EOTSize far beyond the file
    tooLong[3] = 0x7F;
    std::string smaller = good;
    smaller[4] = char(0xFF); // FontDataSize above EOTSize
    smaller[7] = 0x7F;
    for (std::string const& bad : {tooLong, smaller, good.substr(0, 50)}) {
        Fresh f;
        EXPECT_FALSE(readEot(bad, f));
    }
    // Damage inside the compressed data ends with the EOT error, not with a read outside it.
    for (size_t cut : {good.size() - 3, good.size() / 2 + 40}) {
        Fresh f;
        std::string bad = good.substr(0, cut);
        // The reader may refuse the file or throw, depending on where the cut is noticed; both are
        // accepted. An exception of another type is not caught here and fails the test.
        try {
            EXPECT_FALSE(readEot(bad, f));
        } catch (eot::Exception const& e) {
            EXPECT_EQ(e.code, eot::DataError);
        }
    }
}

TEST(Eot, ReadingPrintsNothing)
{
    auto src = package(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    std::string const e = writeEot(*src->package, true, false);
    // Capturing starts after the writer has run, so the check covers the output of the reader
    // alone.
    testing::internal::CaptureStdout();
    Fresh f;
    EXPECT_TRUE(readEot(e, f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Eot, EmbeddingPermissionsWithRootStrings)
{
    std::string const tiny = readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    // fsType sits at offset 8 of the OS/2 table.
    std::istringstream is(tiny);
    // The table directory is read only to learn where OS/2 begins in the file, so that the loop
    // can change fsType in the raw bytes.
    ot::FontFile probe(&is);
    probe.loadTableDirectory();
    ot::Table* os2 = probe.getTable(ot::Tag("OS/2"), false);
    ASSERT_TRUE(os2);
    struct Case {
        uint16_t fsType;
        bool ok;
    };
    Case const cases[] = {{0x0000, true}, {0x0004, true}, {0x0002, false}, {0x0200, false}};
    for (auto const& c : cases) {
        std::string font = tiny;
        // sfnt fields are big-endian, so the high byte goes first: 0x0200 becomes 02 00. Each case
        // starts from a fresh copy of the font.
        font[os2->offset + 8] = char(c.fsType >> 8);
        font[os2->offset + 9] = char(c.fsType);
        for (bool withRoots : {false, true}) {
            std::istringstream in(font);
            std::ostringstream out;
            Fresh unused;
            eot::Writer w(*unused.package, &out, "");
            w.package = nullptr;
            w.input = &in;
            eot::Writer::Settings s;
            s.doCompression = false;
            std::vector<std::string> roots;
            if (withRoots) roots.push_back("http://example.org/");
            // The permission matters only when root strings are given: 0x0002 and 0x0200 are
            // refused with them and written without them. A refusal must come before the first
            // byte goes out, hence the check on the empty stream.
            EXPECT_EQ(w.go(s, roots, false), c.ok || !withRoots) << c.fsType;
            EXPECT_EQ(out.str().empty(), !(c.ok || !withRoots));
        }
    }
}


TEST(Eot, CommittedCompressedFileReads)
{
    // A compressed file written once by the writer: the decoder must keep reading what it wrote.
    Fresh f;
    // Round trips would still pass if writer and reader changed in the same way; a stored file
    // shows when files written earlier can no longer be read.
    ASSERT_TRUE(readEot(readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/eot/tiny_mtx.eot"), f));
    EXPECT_EQ(glyphSummary(*f.package), readSfnt(readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf")));
}
