// The external PostScript autohinter through its adapter: the font information it gives the
// hinter, and the hints and replacement commands of real runs against psautohint run from Python.
#include "tessaron/hinting/AcLibrary.h"
#include <unistd.h>
#include "tessaron/hinting/AutohintGlyphAdobe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ts;

namespace {

// Receives the adapter's output and keeps hints and commands in the order they arrive. The order
// matters, because a command other than a replace refers to a hint by its position in this list.
struct Collected : Transfer {
    std::vector<Hint> hints;
    std::vector<std::pair<int, int>> commands;
    void hint(double v, double dv, bool horizontal) override {
        Hint h;
        h.v = v;
        h.dv = dv;
        h.horizontal = horizontal;
        hints.push_back(h);
    }
    void hintCommand(int code, int index) override { commands.emplace_back(code, index); }
};

// The lookup takes a key and no adapter, so the tests read it after hinting_end of the adapter in
// question and before another one is set up. A missing item becomes "(none)", because a
// std::string must not be built from null.
std::string item(const char* key) {
    const char* v = AC_GetFontInfoItem(key);
    return v ? v : "(none)";
}

struct Rect4 { double x0, y0, x1, y1; };
using Polygon = std::vector<Point>;

// Starts at the lower left and runs counter-clockwise as long as x0 < x1 and y0 < y1: {100, 0,
// 180, 300} gives (100,0), (180,0), (180,300), (100,300).
Polygon box(const Rect4& r) { return {Point(r.x0, r.y0), Point(r.x1, r.y0), Point(r.x1, r.y1), Point(r.x0, r.y1)}; }

// Closed rectangles drawn counter-clockwise, as one glyph.
void sendGlyph(AutohintGlyphAdobe& a, const std::vector<Polygon>& contours) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(a.layer_begin(600, 0, "Body", true, false, 1));
    for (const Polygon& c : contours) {
        ASSERT_TRUE(a.contour_begin(false, int(c.size())));
        a.move(c.front(), false);
        // The edge back to the first point is not sent as a line, so a box makes one move and
        // three lines.
        for (size_t i = 1; i < c.size(); ++i)
            a.line(c[i], false);
        a.contour_end(true);
    }
}

// The hints psautohint itself gives the same outline and font information, "v dv h|v" per hint
// of the first set, in its order.
std::vector<std::string> oracleFirstSet(const std::vector<Polygon>& contours, const std::vector<std::string>& keys) {
    std::ostringstream info, bez;
    // Items without a value are left out, since streaming a null pointer is undefined. The doubled
    // backslash writes the two characters \n into the script, where Python turns them into a
    // newline; a real newline would break the b'...' literal.
    for (const std::string& k : keys)
        if (AC_GetFontInfoItem(k.c_str()))
            info << k << " " << AC_GetFontInfoItem(k.c_str()) << "\\n";
    bez << "% g\\nsc\\n";
    for (const Polygon& c : contours) {
        bez << c.front().x << " " << c.front().y << " mt\\n";
        for (size_t i = 1; i < c.size(); ++i)
            bez << c[i].x << " " << c[i].y << " dt\\n";
        bez << "cp\\n";
    }
    bez << "ed\\n";
    // The process id keeps test processes that run side by side from writing the same script.
    const std::string script = ::testing::TempDir() + std::to_string(::getpid()) + "_orvanta_psautohint_oracle.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before popen starts Python. The script keeps what precedes the first sc in the result, cuts
    // off text after a %, and takes three-word lines ending in rb (horizontal) or ry (vertical).
    std::ofstream(script) << "from psautohint import _psautohint as m\n"
                          << "out = m.autohint(b'" << info.str() << "', b'" << bez.str() << "', False, True, True)\n"
                          << "for line in out.decode().split('sc')[0].splitlines():\n"
                          << "    w = line.split('%')[0].split()\n"
                          << "    if len(w) == 3 and w[2] in ('rb', 'ry'):\n"
                          << "        print(w[0], w[1], 'h' if w[2] == 'rb' else 'v')\n";
    std::vector<std::string> rows;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((std::string(ORVANTA_PYTHON) + " " + script).c_str(), "r"),
                                               pclose);
    char line[256];
    // When the pipe cannot be opened or Python fails before printing, the result is empty, and the
    // caller has to reject that.
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        rows.push_back(s);
    }
    return rows;
}

// Cuts the values to whole numbers to match the rows the script prints: a vertical hint with v 100
// and dv 80 gives "100 80 v".
std::string row(const Hint& h) {
    return std::to_string(int(h.v)) + " " + std::to_string(int(h.dv)) + (h.horizontal ? " h" : " v");
}

// The oracle is given the adapter's values for these keys, so that both runs work from the same
// font information.
const std::vector<std::string> kKeys = {"OrigEmSqUnits", "FontName", "FlexOK", "BaselineYCoord",
                                        "BaselineOvershoot", "CapHeight", "CapOvershoot", "LcHeight",
                                        "LcOvershoot", "DominantH", "StemSnapH", "DominantV", "StemSnapV"};

} // namespace

TEST(AutohintAdobe, FontInformationDefaultsAndStems)
{
    Options::T1Autohint options;
    options.init();
    {
        // The block ends this adapter's life before the next one is made. It gets no receiver
        // because no outline is run here.
        AutohintGlyphAdobe a(options, nullptr);
        a.font_value(0, 1000);
        a.hinting_end();
        EXPECT_EQ(item("OrigEmSqUnits"), "1000");
        EXPECT_EQ(item("FontName"), "Anonymous");
        EXPECT_EQ(item("FlexOK"), "false");
        // Without stems the lists are present but empty, rather than missing.
        for (const char* k : {"DominantH", "StemSnapH", "DominantV", "StemSnapV"})
            EXPECT_EQ(item(k), "[]") << k;
        EXPECT_EQ(item("CapHeight"), "700");
        EXPECT_EQ(item("CapOvershoot"), "20");
        EXPECT_EQ(item("BaselineYCoord"), "0");
        EXPECT_EQ(item("BaselineOvershoot"), "-20");
    }
    AutohintGlyphAdobe a(options, nullptr);
    a.font_value(0, 1000);
    // The second argument picks horizontal stems and the third Type 1 stems.
    a.stem(80, true, true, "", {});
    a.stem(92, true, true, "", {});
    a.stem(60, true, false, "", {}); // TrueType stems are not the hinter's
    // The fraction is cut, not rounded: 88.9 is expected as 88.
    a.stem(88.9, false, true, "", {});
    a.hinting_end();
    EXPECT_EQ(item("DominantH"), "[80 92 ]");
    EXPECT_EQ(item("StemSnapH"), "[80 92 ]");
    EXPECT_EQ(item("DominantV"), "[88 ]");
}

TEST(AutohintAdobe, ZonesFindTheirNamedHeights)
{
    Options::T1Autohint options;
    options.init();
    AutohintGlyphAdobe a(options, nullptr);
    a.font_value(0, 1000);
    a.zone(0, 12, false, true, false, "", {});
    a.zone(-100, 10, false, true, false, "", {});  // neither base line nor descender: dropped
    // 498 and the 502 below are both 2 away from 500, so the one sent first keeps the place.
    a.zone(498, 11, true, true, false, "", {});
    a.zone(502, 14, true, true, false, "", {});    // no closer to the x-height: dropped
    // Top zones that fit no other height take the remaining names in the order sent: 300 becomes
    // FigHeight, 350 Height5 and 400 Height6.
    for (double z : {300, 350, 400, 450})
        a.zone(z, 10, true, true, false, "", {});
    a.zone(-203, 15, false, true, true, "", {});   // a family zone counts too
    a.zone(700, 99, true, false, false, "", {});   // not a Type 1 zone
    a.hinting_end();
    EXPECT_EQ(item("BaselineYCoord"), "0");
    // A bottom zone overshoots downwards, so its width 12 turns into -12, while the top zone's 11
    // stays positive.
    EXPECT_EQ(item("BaselineOvershoot"), "-12");
    EXPECT_EQ(item("LcHeight"), "498");
    EXPECT_EQ(item("LcOvershoot"), "11");
    EXPECT_EQ(item("FigHeight"), "300");
    EXPECT_EQ(item("Height5"), "350");
    EXPECT_EQ(item("Height6"), "400");
    EXPECT_EQ(item("Height6Overshoot"), "10");
    EXPECT_EQ(item("DescenderHeight"), "-203");
    EXPECT_EQ(item("DescenderOvershoot"), "-15");
    EXPECT_EQ(item("CapHeight"), "700");
    EXPECT_EQ(item("CapOvershoot"), "20") << "the cap height came from the default, not the TrueType zone";
}

TEST(AutohintAdobe, HintsOfOneSetAgreeWithPsautohintAndCarryNoCommands)
{
    ASSERT_TRUE(AC_available()) << "python3-psautohint and libpython3 are installed by the install script";
    Options::T1Autohint options;
    options.init();
    Collected out;
    // The adapter is given the address of out, so out is declared first and outlives it.
    AutohintGlyphAdobe a(options, &out);
    a.font_value(0, 1000);
    // The widths are those of the outline below: the bar spans y 300 to 370, which is 70, and the
    // stems span x 100 to 180 and 420 to 500, which is 80 each.
    a.stem(70, true, true, "", {});
    a.stem(80, false, true, "", {});
    a.zone(0, 12, false, true, false, "", {});
    a.zone(700, 12, true, true, false, "", {});
    a.hinting_end();
    // An "H" of one contour: two stems and a bar.
    const std::vector<Polygon> h = {{Point(100, 0), Point(180, 0), Point(180, 300), Point(420, 300), Point(420, 0),
                                     Point(500, 0), Point(500, 700), Point(420, 700), Point(420, 370),
                                     Point(180, 370), Point(180, 700), Point(100, 700)}};
    a.setGlyphName("H");
    sendGlyph(a, h);
    a.run(true, true);
    // The oracle looks up the font information itself, so it has to run while the values set
    // through this adapter are still in place.
    const std::vector<std::string> expected = oracleFirstSet(h, kKeys);
    // Without this check a failed Python run would agree with a hinter that found nothing.
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> got;
    for (const Hint& x : out.hints)
        got.push_back(row(x));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(out.commands.empty()) << "one hint set: plain hints";
}

// The boxes span x 100 to 180 and 150 to 230, so they share 150 to 180 while lying at different
// heights. That takes two hint sets, with one replace between them.
TEST(AutohintAdobe, ConflictingStemsGiveReplacementCommands)
{
    ASSERT_TRUE(AC_available());
    Options::T1Autohint options;
    options.init();
    Collected out;
    AutohintGlyphAdobe a(options, &out);
    a.font_value(0, 1000);
    a.stem(80, false, true, "", {});
    a.hinting_end();
    // Two vertical stems that overlap across x cannot share a hint set.
    sendGlyph(a, {box({100, 0, 180, 300}), box({150, 400, 230, 700})});
    a.setGlyphName("X");
    a.run(true, true);
    ASSERT_FALSE(out.commands.empty());
    int replaces = 0, firstReplaceAt = -1;
    // A replace carries the number of the point where the new set starts; the other commands carry
    // an index into the hints received.
    for (const auto& c : out.commands) {
        if (c.first == HintCommand::replace) {
            if (firstReplaceAt < 0)
                firstReplaceAt = c.second;
            ++replaces;
        } else {
            ASSERT_GE(c.second, 0);
            ASSERT_LT(size_t(c.second), out.hints.size());
        }
    }
    EXPECT_EQ(replaces, 1);
    // The second contour's move is the fifth point (the first contour has four).
    EXPECT_EQ(firstReplaceAt, 4);
    bool lower = false, upper = false;
    for (const Hint& x : out.hints) {
        lower = lower || (!x.horizontal && x.v == 100 && x.dv == 80);
        upper = upper || (!x.horizontal && x.v == 150 && x.dv == 80);
    }
    EXPECT_TRUE(lower && upper);
    // Hints that recur in both sets are sent once.
    for (size_t i = 0; i < out.hints.size(); ++i)
        for (size_t j = i + 1; j < out.hints.size(); ++j)
            EXPECT_FALSE(row(out.hints[i]) == row(out.hints[j]));
}

TEST(AutohintAdobe, OpenContoursAreNotSent)
{
    Options::T1Autohint options;
    options.init();
    AutohintGlyphAdobe a(options, nullptr);
    // The first argument says that the contour is open, and the false answer refuses it before a
    // point is sent.
    EXPECT_FALSE(a.contour_begin(true, 2));
    EXPECT_TRUE(a.contour_begin(false, 2));
}
