// Sizes, zones, stems and the evaluation of hinting commands by the interpreter.
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

ttCommand* finalDeltaH(int point, int delta, int ppm1, int ppm2)
{
    ttCommand* c = new ttCommandFinalDeltaH;
    c->params = {point, delta, ppm1, ppm2};
    return c;
}

// A font of 1000 units with one top zone (500, 20 high), one bottom zone (0, 15 deep),
// one horizontal stem of 100 and one vertical stem of 80.
void sendFont(ttInterpreter& in)
{
    in.font_begin("f", 1);
    in.font_value(0, 1000);
    in.stem(100, true, false, "h00", {});
    in.stem(80, false, false, "v00", {});
    in.stem(300, false, true, "ignored", {});
    in.zone(500, 20, true, false, false, "top00", {});
    in.zone(0, 15, false, false, false, "bottom00", {});
    in.zone(900, 20, true, true, false, "ignored", {});
}

// Outline of a stem: a rectangle (x 13..97, y -3..507) and a diamond.
void sendGlyph(ttInterpreter& in)
{
    in.glyph_begin("a", 0);
    in.move(Point(13, -3), false);
    in.line(Point(13, 507), false);
    in.line(Point(97, 507), false);
    in.line(Point(97, -3), false);
    in.contour_end(false);
    in.move(Point(300, 0), false);
    in.line(Point(350, 100), false);
    in.line(Point(400, 0), false);
    in.line(Point(350, -100), false);
    in.contour_end(false);
    in.glyph_metrics(Point(500, 0));
}

} // namespace

TEST(TtInterpreter, IgnoresSecondaryStemsAndZones)
{
    ttInterpreter in;
    sendFont(in);
    EXPECT_EQ(in.hstems.size(), 1u);
    EXPECT_EQ(in.vstems.size(), 1u);
    EXPECT_EQ(in.topZones.size(), 1u);
    EXPECT_EQ(in.bottomZones.size(), 1u);
    EXPECT_EQ(in.upmInt, 1000);
}

TEST(TtInterpreter, SetPPMWaitsForUnitsPerEm)
{
    ttInterpreter in;
    in.setPPM(12);
    EXPECT_EQ(in.ppm, 12);
    EXPECT_TRUE(in.scaled.empty());
    sendFont(in);
    sendGlyph(in);
    in.setPPM(-1);
    ASSERT_EQ(in.scaled.size(), in.points.size() + 2);
    EXPECT_EQ(in.scaled[0].x, 10); // 13 units at 12 ppm: 9.98 sixty-fourths
    const ttPoint& right = in.scaled.back();
    EXPECT_EQ(right.x, 384); // advance 500 at 12 ppm is 6 px
    EXPECT_TRUE(right.contourStart);
    EXPECT_EQ(in.unhinted.size(), in.scaled.size());
}

TEST(TtInterpreter, ZonesAtSize)
{
    ttInterpreter in;
    in.font_begin("f", 1);
    in.font_value(0, 1000);
    in.zone(500, 10, true, false, false, "thin", {});
    in.zone(500, 90, true, false, false, "thick", {});
    in.zone(500, 90, true, false, false, "shifted", {{12, 8}});
    in.zone(-240, 20, false, false, false, "descender", {});
    in.setFontPPM(12.5);
    ASSERT_EQ(in.topZonesPx.size(), 3u);
    EXPECT_EQ(in.topZonesPx[0].height, 0);
    EXPECT_EQ(in.topZonesPx[1].height, 1);
    EXPECT_EQ(in.topZonesPx[0].position, 384); // 6.25 px rounds to 6
    EXPECT_EQ(in.topZonesPx[2].position, 384 + 64);
    EXPECT_EQ(in.bottomZonesPx[0].position, -192); // -3 px
}

TEST(TtInterpreter, StemWidthSteps)
{
    ttInterpreter in;
    in.font_begin("f", 1);
    in.font_value(0, 1000);
    in.stem(100, true, false, "plain", {});
    in.stem(100, true, false, "early", {{2, 12}});
    struct {
        double ppm;
        int plain;
        int early;
    } cases[] = {{11, 1, 1}, {12, 1, 2}, {14.9, 1, 2}, {15, 2, 2}, {80, 8, 8}};
    for (const auto& c : cases) {
        in.setFontPPM(c.ppm);
        EXPECT_EQ(in.hstemsPx[0], c.plain) << c.ppm;
        EXPECT_EQ(in.hstemsPx[1], c.early) << c.ppm;
    }
}

TEST(TtInterpreter, LinkDistanceFitting)
{
    // Two points 100/64 px apart at the size (x), then 10/64 apart.
    struct Case {
        int stem;
        int dx;
        int expected;
    } cases[] = {{-1, 100, 100}, {-2, 100, 128}, {-2, 10, 64}, {0, 100, 64}, {0, 200, 192}, {-1, -100, -100}};
    for (const Case& c : cases) {
        ttInterpreter in;
        in.font_begin("f", 1);
        in.font_value(0, 64);
        in.stem(64, false, false, "v", {}); // one pixel at 1 ppm... at 64 ppm 64 px: replaced below
        in.glyph_begin("g", 0);
        in.move(Point(0, 0), false);
        in.line(Point(c.dx / 64.0, 0), false);
        in.contour_end(false);
        in.commands.push_back(new ttCommandSingleLinkH(0, 1, c.stem, -1));
        in.setPPM(64);
        in.vstemsPx[0] = 1;
        for (ttCommand* cmd : in.commands)
            cmd->call(in);
        EXPECT_EQ(in.scaled[1].x, c.expected) << "stem " << c.stem << " dx " << c.dx;
        EXPECT_TRUE(in.scaled[1].touchedH);
        EXPECT_FALSE(in.scaled[0].touchedH);
    }
}

TEST(TtInterpreter, EvaluationAlignsLinksAndInterpolates)
{
    ttInterpreter in;
    sendFont(in);
    sendGlyph(in);
    // Bottom of the rectangle to the baseline zone, its top by the horizontal stem? No: the
    // rectangle is 510 high; link its top to the bottom without a stem, rounded.
    in.commands.push_back(new ttCommandAlignBottom(0, 0));
    in.commands.push_back(new ttCommandSingleLinkV(0, 1, -2, -1));
    in.commands.push_back(new ttCommandDoubleLinkH(0, 3, 0));
    in.interprete(12, false);
    const auto& s = in.scaled;
    EXPECT_EQ(s[0].y, 0);        // -3 units: 0 at 12 ppm after rounding
    EXPECT_EQ(s[1].y, 6 * 64);   // 510 units = 6.12 px, whole pixels
    EXPECT_EQ(s[2].y, s[1].y);   // untouched neighbour follows by interpolation
    EXPECT_EQ(s[3].y, 0);
    EXPECT_EQ(s[3].x - s[0].x, 64); // 84 units at 12 ppm against a stem of 80: one pixel
    EXPECT_EQ(s[0].x % 64, 0);
    // The diamond has no touched point: it stays where it was scaled.
    for (size_t i = 4; i < 8; ++i) {
        EXPECT_EQ(s[i].x, in.unhinted[i].x);
        EXPECT_EQ(s[i].y, in.unhinted[i].y);
    }
}

TEST(TtInterpreter, ContourWithOneTouchedPointMovesRigidly)
{
    ttInterpreter in;
    sendFont(in);
    sendGlyph(in);
    in.commands.push_back(new ttCommandMiddleDeltaV(5, 8, 12, 12)); // one pixel up at 12 ppm
    in.interprete(12, false);
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(in.scaled[i].y, in.unhinted[i].y + 64) << i;
    in.interprete(13, false);
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(in.scaled[i].y, in.unhinted[i].y) << i;
}

TEST(TtInterpreter, DeltaSizeRanges)
{
    for (int size = 7; size <= 14; ++size) {
        ttInterpreter in;
        sendFont(in);
        sendGlyph(in);
        in.commands.push_back(new ttCommandMiddleDeltaH(4, -2, 9, 12));
        in.commands.push_back(finalDeltaH(6, 3, 9, 12));
        in.interprete(size, false);
        const bool inside = size >= 9 && size <= 12;
        EXPECT_EQ(in.scaled[4].x - in.unhinted[4].x, inside ? -16 : 0) << size;
        // A final delta runs after interpolation: the middle delta has moved the contour, the final
        // delta moves its own point on top of that and marks nothing.
        EXPECT_EQ(in.scaled[6].x - in.unhinted[6].x, inside ? -16 + 24 : 0) << size;
        EXPECT_FALSE(in.scaled[6].touchedH);
    }
}

TEST(TtInterpreter, DoubleLinkAnchorsThePointThatMovesLess)
{
    struct Case {
        double x1, x2;
        int expect1, expect2;
    } cases[] = {
        // At 64 ppm of 64 units a unit is a pixel: 1.25 moves 16, 4.4 moves 26 -> 1.25 anchors.
        {1.25, 4.4, 64, 256},
        // 1.4 moves 26, 4.1 moves 6 -> 4.1 anchors at 4, distance 3 px.
        {1.4, 4.1, 64, 256},
        // Equal moves (1.25 and 4.75 both 16): the smaller coordinate anchors.
        {1.25, 4.75, 64, 320},
    };
    for (const Case& c : cases) {
        ttInterpreter in;
        in.font_begin("f", 1);
        in.font_value(0, 64);
        in.glyph_begin("g", 0);
        in.move(Point(c.x1, 0), false);
        in.line(Point(c.x2, 0), false);
        in.contour_end(false);
        in.commands.push_back(new ttCommandDoubleLinkH(0, 1, -1));
        in.interprete(64, false);
        EXPECT_EQ(in.scaled[0].x, c.expect1) << c.x1 << " " << c.x2;
        EXPECT_EQ(in.scaled[1].x, c.expect2) << c.x1 << " " << c.x2;
    }
}

TEST(TtInterpreter, ClosingCurvePointIsDropped)
{
    ttInterpreter in;
    in.glyph_begin("g", 0);
    in.move(Point(0, 0), false);
    in.curve(Point(0, 50), Point(50, 100), Point(100, 100), false);
    in.curve(Point(50, 50), Point(20, 0), Point(0, 0), false);
    in.contour_end(true);
    EXPECT_EQ(in.points.size(), 6u);
    EXPECT_EQ(in.bounds[2], 100);
}

TEST(TtInterpreter, HintingNamesAndCopies)
{
    ttInterpreter in;
    in.topZones.resize(3);
    in.topZones[0].name = "keep";
    in.hstems.resize(1);
    in.prepareHintingNames();
    EXPECT_EQ(in.topZones[0].name, "keep");
    EXPECT_EQ(in.topZones[2].name, "top02");
    EXPECT_EQ(in.hstems[0].name, "h00");
    EXPECT_EQ(ttInterpreter::findZone("top02", in.topZones), 2);
    EXPECT_EQ(ttInterpreter::findZone("", in.topZones), -1);

    in.commands.push_back(new ttCommandAlignV(1, 0));
    ttInterpreter copy(in);
    ASSERT_EQ(copy.commands.size(), 1u);
    EXPECT_NE(copy.commands[0], in.commands[0]);
    EXPECT_EQ(copy.commands[0]->code, 8);
}

TEST(TtInterpreter, OutOfRangeSlotsAreSkipped)
{
    ttInterpreter in;
    sendFont(in);
    sendGlyph(in);
    in.commands.push_back(new ttCommandAlignTop(2, 7));
    in.commands.push_back(new ttCommandSingleLinkV(-5, 1000, 9, 0));
    in.commands.push_back(new ttCommandInterpolateH(3, 99, 0, 0));
    in.commands.push_back(new ttCommandDoubleLinkV(0, 1, 42));
    in.interprete(12, false);
    EXPECT_EQ(in.scaled.size(), in.points.size() + 2);
}
