// The writer driver: a package read from a real font written again, checked by OTS and fontTools.
#include "read_package.h"
#include "sfnt_test_util.h"
#include <unistd.h>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

using namespace sfnttest;

namespace {

} // namespace

// Reads each installed font into a package, writes it, and judges the result with two outside
// tools: ots-sanitize must accept it, and fontTools must find the same glyph order, character map,
// advances, units per em, names and outlines as in the source. The three fonts and both tools have
// to be installed.
TEST(Writer, RealFontRoundTripPassesOtsAndFontTools)
{
    char const* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    for (char const* path : fonts) {
        auto p = readPackage(path);
        std::stringstream out;
        ot::Writer w(*p, &out);
        ot::Writer::Settings current;
        current.glyphNames = 1; // the glyph names as they are, to compare them with the source
        ASSERT_TRUE(w.go(current, false)) << path;
        // The process ID keeps test processes that run side by side from overwriting each other's
        // file.
        std::string file = testing::TempDir() + std::to_string(::getpid()) + "_written.ttf";
        writeFile(file, out.str());
        // Only the exit status matters, so the sanitizer's output is thrown away; its cleaned copy
        // goes to a separate .ots file and leaves the written font as it was.
        std::string ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
        EXPECT_EQ(std::system(ots.c_str()), 0) << path;
        // Names are normalised before comparing: ".null" and "null" count as "NULL",
        // "nonmarkingreturn" as "CR", and "#" in a source name as ".". Outlines are matched by
        // glyph index, because the names may differ, and only for glyphs with contours of their
        // own; composites report a negative contour count and are skipped. Up to three differences
        // are printed to help with a failure.
        std::string verdict = python(
            "from fontTools.ttLib import TTFont\n"
            "a = TTFont('" + std::string(path) + "'); b = TTFont('" + file + "')\n"
            "std = {'.null': 'NULL', 'null': 'NULL', 'nonmarkingreturn': 'CR'}\n"
            "oa = [std.get(n, n).replace('#', '.') for n in a.getGlyphOrder()]\n"
            "ob = [std.get(n.split('#')[0], n) for n in b.getGlyphOrder()]\n"
            "diff = [(x, y) for x, y in zip(oa, ob) if x != y][:3]\n"
            "print('order', oa == ob, diff if oa != ob else '')\n"
            "ca = {u: std.get(n, n).replace('#', '.') for u, n in a.getBestCmap().items()}\n"
            "cb = {u: std.get(n, n) for u, n in b.getBestCmap().items()}\n"
            "print('cmap', ca == cb, [(hex(u), ca.get(u), cb.get(u)) for u in set(ca) | set(cb) if ca.get(u) != cb.get(u)][:3] if ca != cb else '')\n"
            "ma = [a['hmtx'][n][0] for n in a.getGlyphOrder()]; mb = [b['hmtx'][n][0] for n in b.getGlyphOrder()]\n"
            "print('advances', ma == mb)\n"
            "print('upm', a['head'].unitsPerEm == b['head'].unitsPerEm)\n"
            "print('names', all(a['name'].getDebugName(i) == b['name'].getDebugName(i) for i in (1, 2, 4, 6)))\n"
            "ga, gb = a['glyf'], b['glyf']\n"
            "bad = [n for n in a.getGlyphOrder() if ga[n].numberOfContours > 0 and list(ga[n].coordinates) != list(gb[b.getGlyphOrder()[a.getGlyphID(n)]].coordinates)]\n"
            "print('outlines', len(bad))\n");
        // Python prints a space before the empty third value, which is why the order and cmap
        // lines end in a blank.
        EXPECT_EQ(verdict, "order True \ncmap True \nadvances True\nupm True\nnames True\noutlines 0\n") << path;
    }
}

TEST(Writer, SignatureTableOnlyWhenNotSignedLater)
{
    auto p = readPackage(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    // Both settings run on one package, so writing it once must not disturb the second run.
    for (bool signedLater : {false, true}) {
        std::stringstream out;
        ot::Writer w(*p, &out);
        ASSERT_TRUE(w.go({}, signedLater));
        std::istringstream is(out.str());
        ot::FontFile f(&is);
        // hasTable looks in the directory, so that has to be read first.
        f.loadTableDirectory();
        EXPECT_EQ(f.hasTable(ot::Tag("DSIG")), !signedLater);
    }
}

TEST(Writer, FailedStreamAndCancellation)
{
    auto p = readPackage(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    std::stringstream bad;
    // The stream has failed before the writer starts; go must report this by returning false.
    bad.setstate(std::ios::failbit);
    ot::Writer w(*p, &bad);
    EXPECT_FALSE(w.go({}, false));

    std::stringstream out;
    ot::Writer c(*p, &out);
    // The callback returns true to carry on. It agrees at stage 0 and refuses at any other, so the
    // cancellation comes after the work has begun.
    c.progress = [](int stage, int) { return stage == 0; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.go({}, false));
    // The whole of stderr is compared, so cancelling must print this one line and nothing else.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Operation was cancelled by user\n");
}

TEST(Writer, DeviceMetricsAreRefusedAloud)
{
    auto p = readPackage(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    ot::Writer::Settings s;
    s.deviceMetrics = true;
    std::stringstream out;
    ot::Writer w(*p, &out);
    testing::internal::CaptureStderr();
    // Asking for device metrics does not make the writer fail: it prints the message and writes
    // the font without those tables.
    ASSERT_TRUE(w.go(s, true));
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Device metrics (hdmx, LTSH, VDMX) cannot be made yet"), std::string::npos) << log;
    std::string const font = out.str();
    ASSERT_GE(font.size(), 12u);
    // The table count is a big-endian 16-bit number at byte 4. The directory starts at byte 12
    // with 16 bytes per table, the first four being the tag. The casts to unsigned char keep bytes
    // from 0x80 up from turning negative.
    unsigned const n = (unsigned char)font[4] << 8 | (unsigned char)font[5];
    std::set<std::string> tags;
    for (unsigned i = 0; i < n; ++i) tags.insert(font.substr(12 + 16 * i, 4));
    // Finding glyf shows that the walk over the directory works, which gives the three missing
    // tags below their meaning.
    EXPECT_TRUE(tags.count("glyf"));
    for (char const* t : {"hdmx", "LTSH", "VDMX"}) EXPECT_FALSE(tags.count(t)) << t;
}

TEST(Writer, StandardGlyphNamesAreProductionNames)
{
    std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
    // The name table is shared by the whole process, so it is loaded only if no earlier test has
    // filled it.
    if (ts::Nametable::T.empty()) {
        ASSERT_TRUE(ts::Nametable::T.load(nam));
    }
    auto p = readPackage(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf");
    // Gives the glyph a CID-style name in the package itself, so all three modes start from the
    // same name and differ only in how they write it.
    p->font->findName("B")->setName("cid00042");
    for (int mode : {1, 2, 3}) {
        std::stringstream out;
        ot::Writer w(*p, &out);
        ot::Writer::Settings s;
        s.glyphNames = mode;
        ASSERT_TRUE(w.go(s, true));
        std::istringstream is(out.str());
        ot::FontFile f(&is);
        f.loadTableDirectory();
        auto* post = dynamic_cast<ot::tPost*>(f.getTable(ot::Tag("post"), true));
        // The cast gives null for a missing table or one of another type, so this has to come
        // before post is used.
        ASSERT_NE(post, nullptr);
        // Version 3 of the post table stores no glyph names, so there is nothing further to
        // compare in this mode.
        if (mode == 3) {
            EXPECT_EQ(post->version, 0x00030000u);
            continue;
        }
        EXPECT_EQ(post->getName(2), "A");
        // Current names keep the CID as "_00042"; standard names take the production name of U+0042.
        EXPECT_EQ(post->getName(5), mode == 1 ? "_00042" : "B") << mode;
    }
}
