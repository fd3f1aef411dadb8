// CPAL: colour conversion, the written layouts of one and two palettes, the dark palette, palette 0
// upkeep and reading of hostile tables.
#include "colr_test_util.h"
#include <unistd.h>

#include "tessaron/geometry/Color.h"

#include <gtest/gtest.h>

using sfnttest::bytes;
using sfnttest::codeOf;
using sfnttest::hex;

namespace {

std::string written(ot::tCpal& t)
{
    std::stringstream out;
    ot::Stream s(static_cast<std::ostream*>(&out));
    t.put(&s);
    return out.str();
}

// The second colour has four channels that are not all alike, so its bytes show the order in which
// a record is written.
ot::tCpal redAndBlue()
{
    ot::tCpal t;
    t.init();
    t.appendColor(ot::COLRcolor(255, 0, 0, 255));
    t.appendColor(ot::COLRcolor(0, 128, 255, 128));
    return t;
}

// A CPAL table read from bytes through a font file's input.
std::unique_ptr<colrtest::LoadedFont> fontWithCpal(std::string const& cpal)
{
    return std::make_unique<colrtest::LoadedFont>(
        sfnttest::makeSfnt({{"head", sfnttest::headTable()}, {"CPAL", cpal}}));
}

} // namespace

TEST(Cpal, LibraryColoursBecomeBytesClampedAndRoundedUp)
{
    struct Case {
        double c;
        uint8_t byte;
    } const cases[] = {{0.5, 128}, {-0.2, 0}, {1.3, 255}, {0.0, 0}, {1.0, 255}, {0.2, 51}};
    // Values are clamped to 0..1, then scaled by 255 with halves going up: 0.5 gives 127.5 and so
    // 128, and 0.2 gives 51. Alpha is treated like the other channels, and the new colour has no
    // palette index yet, shown as -1.
    for (Case const& k : cases) {
        ot::COLRcolor c(ts::Color(k.c, k.c, k.c, k.c));
        EXPECT_EQ(c.red, k.byte) << k.c;
        EXPECT_EQ(c.alpha, k.byte) << k.c;
        EXPECT_EQ(c.index, -1);
    }
}

TEST(Cpal, ColourSetSharesEntriesOfEqualBytes)
{
    ot::ColorSet set;
    EXPECT_EQ(ot::_append_color(ts::Color(1, 0, 0, 1), set), 0);
    EXPECT_EQ(ot::_append_color(ts::Color(0, 0, 1, 1), set), 1);
    // Differs only below the eighth bit of each channel.
    EXPECT_EQ(ot::_append_color(ts::Color(0.9999, 0.0001, 0, 1), set), 0);
    // Alpha is part of the comparison here, so the same red at half alpha gets an entry of its
    // own.
    EXPECT_EQ(ot::_append_color(ts::Color(1, 0, 0, 0.5), set), 2);
    std::vector<ot::COLRcolor> p = ot::palette_of(set);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].blue, 255);
    EXPECT_EQ(p[2].alpha, 128);
}

TEST(Cpal, WritesVersion0WithOnePalette)
{
    ot::tCpal t = redAndBlue();
    // Records start at 14: 12 bytes of header and one 2-byte start index. Channels are stored
    // blue, green, red, alpha, so 0, 128, 255, 128 appears as ff 80 00 80.
    EXPECT_EQ(hex(written(t)), "0000" "0002" "0001" "0002" "0000000e" "0000"
                               "0000ffff" "ff800080");
    EXPECT_EQ(t.state, ot::Table::StateWritten);
}

TEST(Cpal, WritesVersion1WithTheDarkPalette)
{
    ot::tCpal t = redAndBlue();
    // The flag alone adds the second palette; it is derived from palette 0 while writing.
    t.darkPalette = true;
    std::string const w = written(t);
    // The header grows to 28 bytes: 12 fixed, two start indices (0 and 2) and three 4-byte
    // offsets. Four records of 4 bytes follow, which puts the palette types at 44, or 0x2c. The
    // two label offsets stay 0.
    EXPECT_EQ(hex(w.substr(0, 28)), "0001" "0002" "0002" "0004" "0000001c" "0000" "0002" "0000002c" "00000000"
                                    "00000000");
    EXPECT_EQ(hex(w.substr(28, 8)), "0000ffff" "ff800080");
    ot::COLRcolor const d0 = ot::dark_color(ot::COLRcolor(255, 0, 0, 255));
    ot::COLRcolor const d1 = ot::dark_color(ot::COLRcolor(0, 128, 255, 128));
    EXPECT_EQ(w.substr(36, 8), bytes({d0.blue, d0.green, d0.red, d0.alpha, d1.blue, d1.green, d1.red, d1.alpha}));
    // One type per palette: 1 marks the first as usable on a light background, 2 marks the second
    // as usable on a dark one.
    EXPECT_EQ(hex(w.substr(44)), "00000001" "00000002");
    // fontTools reads both palettes with their types.
    sfnttest::writeFile(testing::TempDir() + std::to_string(::getpid()) + "_cpal_dark.bin", w);
    std::string const out = sfnttest::runPython(
        "import sys\nfrom fontTools.ttLib import newTable, TTFont\n"
        "t = newTable('CPAL'); t.decompile(open(sys.argv[1],'rb').read(), TTFont())\n"
        "print(t.version, t.numPaletteEntries, len(t.palettes), t.paletteTypes)\n"
        "print(' '.join('%d,%d,%d,%d' % (c.red, c.green, c.blue, c.alpha) for c in t.palettes[0]))\n",
        testing::TempDir() + std::to_string(::getpid()) + "_cpal_dark.bin");
    EXPECT_EQ(out, "1 2 2 [1, 2]\n255,0,0,255 0,128,255,128\n");
}

TEST(Cpal, DarkColoursInvertLightness)
{
    struct Case {
        // Greys follow a straight line from 255 for black down to 30 for white: 128 gives 255 -
        // 128 * 225 / 255, about 142. White thus becomes a dark grey and not black. Alpha is
        // carried over unchanged.
        ot::COLRcolor in, out;
    } const cases[] = {
        {{255, 255, 255, 255}, {30, 30, 30, 255}},
        {{0, 0, 0, 128}, {255, 255, 255, 128}},
        {{128, 128, 128, 255}, {142, 142, 142, 255}},
    };
    for (Case const& c : cases) {
        ot::COLRcolor d = ot::dark_color(c.in);
        EXPECT_TRUE(d.sameBytes(c.out)) << int(d.red) << "," << int(d.green) << "," << int(d.blue) << ","
                                        << int(d.alpha);
        EXPECT_EQ(d.index, -1);
    }
    // dark_canvas maps a single value along the same line as the greys above.
    EXPECT_EQ(ot::dark_canvas(0), 255);
    EXPECT_EQ(ot::dark_canvas(255), 30);
    EXPECT_EQ(ot::dark_canvas(128), 142);
    // A saturated colour keeps its hue: a dark red becomes a light red.
    ot::COLRcolor d = ot::dark_color(ot::COLRcolor(100, 0, 0, 255));
    EXPECT_GT(d.red, 200);
    EXPECT_EQ(d.green, d.blue);
    EXPECT_LT(d.green, d.red);
}

TEST(Cpal, FindAndAddWorkOnPaletteZero)
{
    ot::tCpal t;
    t.init();
    // 0xFFFFFFFF is the answer for a colour that is not there, so callers must test for it before
    // using the result as an index.
    EXPECT_EQ(t.findColor(ot::COLRcolor(1, 2, 3, 4)), 0xFFFFFFFFu);
    EXPECT_EQ(t.addColor(ot::COLRcolor(1, 2, 3, 4)), 0u);
    ASSERT_EQ(t.palettes.size(), 1u);
    EXPECT_EQ(t.addColor(ot::COLRcolor(5, 6, 7, 8)), 1u);
    ot::COLRcolor same(1, 2, 3, 4);
    same.index = 9; // the index takes no part
    // addColor looks for the colour first and returns the entry it finds, so the palette does not
    // grow.
    EXPECT_EQ(t.addColor(same), 0u);
    EXPECT_EQ(t.findColor(ot::COLRcolor(5, 6, 7, 8)), 1u);
    EXPECT_EQ(t.palettes[0].size(), 2u);
    ot::tCpal empty;
    // A table without init() and without colours cannot be written; put() fails with code 31
    // instead.
    EXPECT_EQ(codeOf([&] { written(empty); }), 31);
}

TEST(Cpal, ReadsThePalettesOfAFontAndWritesOnlyTheFirst)
{
    std::string const font = sfnttest::readFile(colrtest::fixtures() + "/colr0.ttf");
    ASSERT_FALSE(font.empty());
    colrtest::LoadedFont f(font);
    ot::tCpal* t = ot::cpal_of(f.file.get(), true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->state, ot::Table::StateLoaded);
    ASSERT_EQ(t->palettes.size(), 2u);
    std::string got;
    for (auto const& p : t->palettes) {
        // The address difference gives the palette's number, in the form the dump's lines use.
        got += "palette " + std::to_string(&p - &t->palettes[0]) + ":";
        for (ot::COLRcolor const& c : p)
            got += " " + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
                   std::to_string(c.alpha);
        got += "\n";
    }
    std::string const dump = sfnttest::readFile(colrtest::fixtures() + "/colr0.paints");
    EXPECT_EQ(got, colrtest::linesWith(dump, "palette"));
    std::string const w = written(*t);
    // The 16 bits at offset 4 are the palette count. The size agrees: 12 bytes of header, one
    // start index and 4 bytes per colour of palette 0.
    EXPECT_EQ(sfnttest::get16(w, 4), 1u);
    EXPECT_EQ(w.size(), 14u + 4 * t->palettes[0].size());
}

TEST(Cpal, HostileTablesFailWithTheStreamError)
{
    // A valid version 0 table of 22 bytes, with two colours in one palette. The cases below each
    // spoil one part of it.
    std::string good;
    sfnttest::be16(good, 0);
    sfnttest::be16(good, 2);
    sfnttest::be16(good, 1);
    sfnttest::be16(good, 2);
    sfnttest::be32(good, 14);
    sfnttest::be16(good, 0);
    good += bytes({0, 0, 255, 255, 255, 128, 0, 128});
    {
        auto f = fontWithCpal(good);
        ot::tCpal* t = ot::cpal_of(f->file.get(), true);
        ASSERT_EQ(t->palettes.size(), 1u);
        EXPECT_EQ(t->palettes[0][1].green, 128);
    }
    // An index array that starts past the records cuts the palette short.
    std::string shortPalette = good;
    // Byte 13 is the low byte of the palette's start index. Starting at record 1, a palette of two
    // would need records 1 and 2, but the last one is 1, so one colour is left and no error is
    // raised.
    shortPalette[13] = 1;
    {
        auto f = fontWithCpal(shortPalette);
        EXPECT_EQ(ot::cpal_of(f->file.get(), true)->palettes[0].size(), 1u);
    }
    struct Case {
        char const* what;
        // Nine bytes end inside the record offset, which fills bytes 8 to 11. Eighteen bytes hold
        // one of the two records. A count of 0xFFFF palettes would need 131070 bytes of start
        // indices alone.
        std::string data;
    } const cases[] = {
        {"truncated header", good.substr(0, 9)},
        {"records past the end", good.substr(0, 18)},
        {"record offset past the end", [&] {
             std::string s = good;
             sfnttest::put32(s, 8, 0xFFFFFFF0u);
             return s;
         }()},
        {"many palettes in few bytes", [&] {
             std::string s = good;
             s[4] = char(0xFF);
             s[5] = char(0xFF);
             return s;
         }()},
    };
    for (Case const& c : cases) {
        auto f = fontWithCpal(c.data);
        // Passing false gives the table object without loading it, so the failure can be seen
        // first from get() itself and then from the loader, which reports its own code.
        ot::tCpal* t = ot::cpal_of(f->file.get(), false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(codeOf([&] { t->get(nullptr); }), 2) << c.what;
        // Through the file's loader the failure is the unreadable-table code.
        EXPECT_EQ(codeOf([&] { f->file->loadTheTable(t, true); }), 20) << c.what;
    }
}
