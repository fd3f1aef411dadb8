// Stem hints, standard stems, zones and the font hinting record.
#include "tessaron/core/FontHinting.h"
#include "tessaron/geometry/Hint.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {
// The two point names default to empty, which leaves the hint unlinked. The link cases below
// depend on both being filled in.
Hint makeHint(double v, double dv, bool horizontal, const std::string& p0 = "", const std::string& p1 = "")
{
    Hint h;
    h.v = v;
    h.dv = dv;
    h.horizontal = horizontal;
    h.point0 = p0;
    h.point1 = p1;
    return h;
}
Zone makeZone(double position, double width, bool top)
{
    Zone z;
    z.position = position;
    z.width = width;
    z.top = top;
    return z;
}
} // namespace

TEST(Hint, GhostsAndEdges)
{
    // A ghost has a single edge, so v0 and v1 agree. With width -21 the edge is v + dv, 500 - 21 =
    // 479; with width -20 it is v itself, 500. The same -20 on a vertical hint is an ordinary
    // negative width spanning 480 to 500. A hint linked at one end, with the other empty or "-1",
    // is also a ghost and sits at v.
    struct Case { Hint h; bool ghost; double v0, v1; };
    const Case cases[] = {
        {makeHint(500, -21, true), true, 479, 479},
        {makeHint(500, -20, true), true, 500, 500},
        {makeHint(500, -20, false), false, 480, 500},
        {makeHint(100, 30, true), false, 100, 130},
        {makeHint(100, -30, true), false, 70, 100},
        {makeHint(100, 30, true, "a", ""), true, 100, 100},
        {makeHint(100, 30, true, "a", "-1"), true, 100, 100},
        {makeHint(100, 30, true, "a", "7"), false, 100, 130},
        {makeHint(100, -21, true, "a", "b"), false, 79, 100}, // linked: the width does not make a ghost
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.h.ghost(), c.ghost) << c.h.v << " " << c.h.dv;
        EXPECT_DOUBLE_EQ(c.h.v0(), c.v0);
        EXPECT_DOUBLE_EQ(c.h.v1(), c.v1);
    }
}

TEST(Hint, FixReverseAndValues)
{
    // Fixing turns a negative width into a positive one over the same span: 100 with -30 becomes
    // 70 with 30. The point names swap as well, because "a" belonged to the edge at 100, which is
    // now the far edge.
    Hint h = makeHint(100, -30, true, "a", "b");
    Hint f = h.fixed();
    EXPECT_DOUBLE_EQ(f.v, 70);
    EXPECT_DOUBLE_EQ(f.dv, 30);
    EXPECT_EQ(f.point0, "b");
    EXPECT_EQ(f.point1, "a");
    // The width of a ghost is a marker and not a length, so neither fix nor reverse may touch it.
    Hint g = makeHint(0, -21, true);
    g.fix();
    g.reverse();
    EXPECT_DOUBLE_EQ(g.v, 0);
    EXPECT_DOUBLE_EQ(g.dv, -21);

    // For a ghost getValues returns true and writes just the first value, so hi keeps its 2. For a
    // normal hint it returns false and writes both edges in ascending order, here 70 and 100.
    double lo = 1, hi = 2;
    EXPECT_TRUE(makeHint(500, -21, true).getValues(lo, hi));
    EXPECT_DOUBLE_EQ(lo, 479);
    EXPECT_DOUBLE_EQ(hi, 2);
    EXPECT_FALSE(makeHint(100, -30, false).getValues(lo, hi));
    EXPECT_DOUBLE_EQ(lo, 70);
    EXPECT_DOUBLE_EQ(hi, 100);

    // Halves do not count as fractions here: 10.5 passes as plain while 10.25 does not. The width
    // is tested as well as the position.
    EXPECT_FALSE(makeHint(10.5, 3, true).hasFloatingPoint());
    EXPECT_TRUE(makeHint(10.25, 3, true).hasFloatingPoint());
    EXPECT_TRUE(makeHint(10, -0.3, true).hasFloatingPoint());

    // The ranges are closed, so 0 to 50 and 50 to 60 overlap in the one shared value, while a
    // start at 51 leaves them apart.
    EXPECT_TRUE(makeHint(0, 50, true).overlap(makeHint(50, 10, true)));
    EXPECT_FALSE(makeHint(0, 50, true).overlap(makeHint(51, 10, true)));
    EXPECT_TRUE(Hint::areTwoHintsOverlap(10.9, 0, 10.2, 20)); // truncation makes them touch
    // After truncation the spans are 0 to 9 and 10 to 20, which have no integer in common.
    EXPECT_FALSE(Hint::areTwoHintsOverlap(0, 9.9, 10.1, 20));
}

TEST(Stem, ProgramThresholds)
{
    // Index 0 has no threshold and gives 0. The 19 at index 1 agrees with 1.5 * 1000 / 80 = 18.75,
    // rounded.
    Stem s;
    s.value = 80;
    EXPECT_EQ(s.ppm(1000, 0), 0);
    EXPECT_EQ(s.ppm(1000, 1), 19);
    // A value set by hand replaces the computed one. With the last argument true an existing entry
    // is kept, so 30 is ignored and 25 stays; with false it is overwritten.
    s.setProgram(1, 25, false);
    EXPECT_EQ(s.ppm(1000, 1), 25);
    s.setProgram(1, 30, true);
    EXPECT_EQ(s.ppm(1000, 1), 25);
    s.setProgram(1, 30, false);
    EXPECT_EQ(s.ppm(1000, 1), 30);
    // A stem left at its default value must fill the whole array with zeros. The array starts
    // uninitialised, so all eight entries have to be written by the call.
    Stem zero;
    int values[8];
    zero.fillProgram(1000, values);
    for (int v : values)
        EXPECT_EQ(v, 0);
}

TEST(FontHinting, GeneratedProgramsGroupCloseStems)
{
    std::vector<Stem> h(1), v(1);
    h[0].value = 80;
    v[0].value = 100;
    // On their own, 80 would reach the threshold at 19 ppm and 100 at 15. Because the two are
    // close, both directions receive the shared value 17, so horizontal and vertical stems change
    // thickness at the same size.
    FontHinting::generateStemsProgram(h, v, 1000, false);
    EXPECT_EQ(h[0].program.at(2), 17);
    EXPECT_EQ(v[0].program.at(2), 17);
    // The generated table has four entries and none under key 1; the first threshold is stored
    // under key 2.
    EXPECT_EQ(h[0].program.count(1), 0u);
    EXPECT_EQ(h[0].program.size(), 4u);

    // Far apart stems keep their own thresholds.
    std::vector<Stem> h2(1), v2(1);
    // Ungrouped values follow the stem alone: 1.5 * 1000 / 40 = 37.5 gives 38, and 1.5 * 1000 /
    // 200 = 7.5 gives 8.
    h2[0].value = 40;
    v2[0].value = 200;
    FontHinting::generateStemsProgram(h2, v2, 1000, false);
    EXPECT_EQ(h2[0].program.at(2), 38);
    EXPECT_EQ(v2[0].program.at(2), 8);
}

TEST(FontHinting, DefaultsAndPartialInit)
{
    FontHinting fh;
    EXPECT_EQ(fh.blueFuzz, 1u);
    EXPECT_EQ(fh.blueShift, 7u);
    EXPECT_DOUBLE_EQ(fh.blueScale, 0.039625);
    EXPECT_EQ(fh.zonePPM, 48u);
    EXPECT_EQ(fh.stemSnapLimit, 68u);
    EXPECT_EQ(fh.dropoutPPM, 255u);
    EXPECT_EQ(fh.extra1, 9);
    EXPECT_EQ(fh.extra2, 2);
    // init puts the scalar settings back to their defaults but keeps the zones already collected,
    // so it cannot be used to empty the record.
    fh.blueFuzz = 3;
    fh.zones.push_back(makeZone(0, 10, false));
    fh.init();
    EXPECT_EQ(fh.blueFuzz, 1u);
    EXPECT_EQ(fh.zones.size(), 1u);
}

TEST(FontHinting, BlueArrays)
{
    FontHinting fh;
    std::vector<double> out;
    // No bottom zone is present, so the default baseline pair -20 and 0 is put in front. A top
    // zone then contributes its position and position + width, as in 500 and 515.
    fh.t1zones = {makeZone(500, 15, true), makeZone(700, 12, true)};
    EXPECT_EQ(fh.getBlueValues(out), 6);
    EXPECT_EQ(out, (std::vector<double>{-20, 0, 500, 515, 700, 712}));

    // Ten zones would need 20 numbers, but the array stops at 14, or seven pairs. The baseline
    // takes one pair and the first six top zones the rest; the sixth is at 400 + 50 * 5 = 650, so
    // the last number is 660.
    fh.t1zones.clear();
    fh.t1zones.push_back(makeZone(0, 15, false));
    for (int i = 0; i < 9; ++i)
        fh.t1zones.push_back(makeZone(400 + 50 * i, 10, true));
    EXPECT_EQ(fh.getBlueValues(out), 14);
    EXPECT_DOUBLE_EQ(out[0], -15);
    EXPECT_DOUBLE_EQ(out[13], 660); // the baseline pair counts toward the 14

    // A bottom zone extends downwards, so -250 with width 15 is written as -265 and -250. The zone
    // at 0 is the baseline and is left out of the other blues.
    fh.t1zones = {makeZone(-250, 15, false), makeZone(0, 10, false)};
    EXPECT_EQ(fh.getOtherBlues(out), 2);
    EXPECT_EQ(out, (std::vector<double>{-265, -250}));

    fh.familyZones = {makeZone(0, 12, false), makeZone(600, 10, true)};
    EXPECT_EQ(fh.getFamilyBlues(out), 4);
    EXPECT_EQ(out, (std::vector<double>{-12, 0, 600, 610}));
    fh.familyZones = {makeZone(600, 10, true)};
    EXPECT_EQ(fh.getFamilyBlues(out), 2); // no default baseline pair for family blues
    EXPECT_EQ(fh.getFamilyOtherBlues(out), 0);
}

TEST(FontHinting, StemSnapArray)
{
    // Zero, negative and repeated values are dropped, leaving 80 and 82. The output starts with
    // three numbers to show that old content is discarded.
    std::vector<Stem> stems(5);
    const double values[] = {80, 0, 82, 80, -5};
    for (int i = 0; i < 5; ++i)
        stems[i].value = values[i];
    std::vector<double> out = {1, 2, 3};
    EXPECT_EQ(FontHinting::getStems(out, stems), 2);
    EXPECT_EQ(out, (std::vector<double>{80, 82}));
}

TEST(Zone, DistanceAndIntegerSpan)
{
    // The first zone covers -15 to 0 and the second 2 to 10. Their gap of 2 counts as near for a
    // distance of 1, which fits both zones being widened by 1 until they meet at 1.
    Zone a = makeZone(0, 15, false), b = makeZone(10, 8, false);
    // The flags start opposite to the expected answers, so the call has to write both of them.
    bool near = false, overlap = true;
    EXPECT_TRUE(a.check_zone_overlap(b, 1, near, overlap));
    EXPECT_TRUE(near);
    EXPECT_FALSE(overlap);
    EXPECT_TRUE(b.check_zone_overlap(a, 1, near, overlap));
    EXPECT_TRUE(near);
    EXPECT_FALSE(b.check_zone_overlap(makeZone(-100, 5, false), 1, near, overlap));
    // This top zone covers -5 to 5 and cuts into -15 to 0. Real overlap is reported on its own,
    // with near set back to false.
    EXPECT_TRUE(a.check_zone_overlap(makeZone(-5, 10, true), 1, near, overlap));
    EXPECT_TRUE(overlap);
    EXPECT_FALSE(near);

    int lo = 0, hi = 0;
    // The zone spans -19.5 to 0.5 and is rounded outwards to -20 and 1, so the integer span never
    // loses part of the zone.
    makeZone(0.5, 20, false).getIntValues(lo, hi);
    EXPECT_EQ(lo, -20);
    EXPECT_EQ(hi, 1);
    // Positions are compared with a tolerance, so a difference of 0.000001 is equal, but a top
    // zone never equals a bottom one here.
    EXPECT_TRUE(makeZone(1, 2, true) == makeZone(1.000001, 2, true));
    EXPECT_FALSE(makeZone(1, 2, true) == makeZone(1, 2, false));

    FontHinting fh;
    // The index counts zones of the requested kind and not places in the vector: bottom zone 1 is
    // the third element. An index past the end or below zero gives a null pointer.
    fh.zones = {makeZone(0, 10, false), makeZone(500, 10, true), makeZone(-200, 10, false)};
    EXPECT_EQ(fh.getZonesCount(false), 2);
    ASSERT_NE(fh.getZone(1, false), nullptr);
    EXPECT_DOUBLE_EQ(fh.getZone(1, false)->position, -200);
    EXPECT_EQ(fh.getZone(1, true), nullptr);
    EXPECT_EQ(fh.getZone(-1, true), nullptr);
}

TEST(GaspRecord, BehaviourBits)
{
    // A fresh record already has the DOGRAY bit set, hence 0x2.
    GaspRecord g;
    EXPECT_EQ(g.rangeGaspBehavior(), 0x2);
    g.rangeMaxPPEM = 9;
    // 0x000A is 8 + 2, smoothing and gray without grid fitting. Setting the bits leaves the size
    // limit of 9 alone.
    g.set(0x000A);
    EXPECT_TRUE(g.DOGRAY);
    EXPECT_TRUE(g.SYMMETRIC_SMOOTHING);
    EXPECT_FALSE(g.GRIDFIT);
    EXPECT_EQ(g.rangeGaspBehavior(), 0x000A);
    EXPECT_EQ(g.rangeMaxPPEM, 9);
    // Just the low four bits are kept: 0xFFF5 comes back as 0x5.
    g.set(0xFFF5);
    EXPECT_EQ(g.rangeGaspBehavior(), 0x5);
}

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

namespace {
// Writes events of all kinds into one list of strings, so a comparison also checks the order
// between stems and zones. Values are cut to integers, which is enough for the whole numbers used
// here.
struct HintRecorder : Transfer {
    std::vector<std::string> events;
    void hint(double v, double dv, bool horizontal) override
    {
        events.push_back("hint " + std::to_string(int(v)) + " " + std::to_string(int(dv)) + (horizontal ? " h" : " v"));
    }
    void stem(double w, bool horizontal, bool type1, const std::string& name, const PpmTable&) override
    {
        events.push_back("stem " + std::to_string(int(w)) + (horizontal ? " h" : " v") + (type1 ? " t1 " : " tt ") + name);
    }
    void zone(double p, double w, bool top, bool type1, bool family, const std::string&, const PpmTable&) override
    {
        events.push_back("zone " + std::to_string(int(p)) + " " + std::to_string(int(w)) + (top ? " top" : " bottom") +
                         (type1 ? " t1" : " tt") + (family ? " family" : ""));
    }
};
} // namespace

TEST(Hint, TransformAndMirrorGhosts)
{
    // Mirroring must switch the ghost kind because the two kinds place their edge differently. The
    // bottom ghost 0, -21 has its edge at -21, which mirrors to 21, so the result is 21, -20. The
    // top ghost at 500 mirrors to -500, and -479 - 21 = -500. Ordinary widths scale with the
    // matrix: a vertical hint uses the x part, 3 * 100 + 5 = 305 and 3 * 30 = 90.
    struct Case { Hint h; Matrix m; double v, dv; };
    const Case cases[] = {
        {makeHint(0, -21, true), Matrix(1, 0, 0, -1, 0, 0), 21, -20},   // bottom ghost becomes a top ghost
        {makeHint(500, -20, true), Matrix(1, 0, 0, -1, 0, 0), -479, -21}, // and the other way round
        {makeHint(100, 30, true), Matrix(1, 0, 0, 2, 0, 10), 210, 60},
        {makeHint(100, 30, false), Matrix(3, 0, 0, 2, 5, 10), 305, 90},
        {makeHint(500, -21, true), Matrix(1, 0, 0, 1, 0, 50), 550, -21},
        {makeHint(7, 8, true), Matrix(), 7, 8},
    };
    for (const Case& c : cases) {
        Hint h = c.h.transformed(c.m);
        EXPECT_DOUBLE_EQ(h.v, c.v) << c.h.v << " " << c.h.dv;
        EXPECT_DOUBLE_EQ(h.dv, c.dv) << c.h.v << " " << c.h.dv;
    }
    // After the mirror the ghost edge sits where the mirrored edge was.
    Hint bottom = makeHint(0, -21, true);
    EXPECT_DOUBLE_EQ(bottom.transformed(Matrix(1, 0, 0, -1, 0, 0)).v0(), -bottom.v0());
}

TEST(Hint, HitTest)
{
    // The result is 1 near the first edge, 2 near the second, 3 between them and 0 for a miss. A
    // horizontal hint looks at y alone, so an x of 120 does not help a point at y 300.
    Hint h = makeHint(100, 50, true);
    EXPECT_EQ(h.hit(Point(0, 101), 2), 1);
    EXPECT_EQ(h.hit(Point(0, 149), 2), 2);
    EXPECT_EQ(h.hit(Point(0, 120), 2), 3);
    EXPECT_EQ(h.hit(Point(120, 300), 2), 0);
    Hint v = makeHint(100, 50, false);
    EXPECT_EQ(v.hit(Point(120, 0), 2), 3);
    // The one edge of this ghost is at 479, so 480 hits it within the tolerance of 2. The stored
    // position 500 and the space between are not part of the hint and miss.
    Hint ghost = makeHint(500, -21, true);
    EXPECT_EQ(ghost.hit(Point(0, 480), 2), 1);
    EXPECT_EQ(ghost.hit(Point(0, 500), 2), 0);
    EXPECT_EQ(ghost.hit(Point(0, 490), 2), 0);
}

TEST(FontHinting, StreamsPositiveStemsThenZones)
{
    FontHinting fh;
    // Stems of zero or negative value are skipped: the second horizontal stem and the one of -3
    // leave no event. An unnamed stem is still sent, which explains the trailing blank in the
    // expected text.
    fh.stemsH.resize(2);
    fh.stemsH[0].value = 80;
    fh.stemsH[0].name = "a";
    fh.stemsH[1].value = 0;
    fh.stemsV.resize(1);
    fh.stemsV[0].value = 90;
    fh.t1stemsH.resize(1);
    fh.t1stemsH[0].value = -3;
    fh.t1stemsV.resize(1);
    fh.t1stemsV[0].value = 70;
    fh.zones = {makeZone(0, 10, false)};
    fh.t1zones = {makeZone(500, 12, true)};
    // Family zones are streamed after the others and carry both the Type 1 and the family mark.
    fh.familyZones = {makeZone(-200, 15, false)};
    HintRecorder r;
    fh.send(r);
    EXPECT_EQ(r.events, (std::vector<std::string>{"stem 80 h tt a", "stem 90 v tt ", "stem 70 v t1 ",
                                                  "zone 0 10 bottom tt", "zone 500 12 top t1",
                                                  "zone -200 15 bottom t1 family"}));
    HintRecorder hr;
    makeHint(10, 20, false).send(hr);
    EXPECT_EQ(hr.events, std::vector<std::string>{"hint 10 20 v"});
}
