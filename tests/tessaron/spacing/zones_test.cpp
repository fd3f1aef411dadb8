// Zone profiles of outlines and the automatic kerning methods built on them: band filling on
// made outlines, the white between two profiles, the zones rules, the blend with the bitmap
// method, and cached structures giving the single-pair values on DejaVu Sans.
#include "spacing_fixture.h"

#include "tessaron/spacing/AutoKernStructure.h"
#include "tessaron/spacing/PncZonesMaker.h"

#include <thread>

using namespace spacing_fixture;

namespace {

const KernZoneRec& band(const PncZonesMaker& z, long r)
{
    return z.zones.at(size_t(r - z.firstRow));
}

} // namespace

TEST(ZoneProfiles, BandsOfPointsAndSegments)
{
    PncZonesMaker z(nullptr, nullptr, 500, 10);
    EXPECT_TRUE(z.zones.empty());
    EXPECT_EQ(z.addPoint({5, 0}, true), 0);
    EXPECT_EQ(z.addPoint({7, -10}, true), -2);
    EXPECT_EQ(z.addPoint({9, -0.5}, true), -1);
    EXPECT_EQ(z.addPoint({3, 25}, true), 2);
    EXPECT_EQ(z.firstRow, -2);
    EXPECT_EQ(z.zones.size(), 5u);
    EXPECT_FALSE(band(z, 1).isSet & 1);
    EXPECT_EQ(z.minX, 3);
    EXPECT_EQ(z.maxX, 9);

    // Inside one band: the two end points only. Across three boundaries: each crossing goes to
    // the bands on both sides.
    PncZonesMaker line(nullptr, nullptr, 500, 10);
    line.addLine({0, 1}, {100, 9}, true);
    EXPECT_EQ(line.zones.size(), 1u);
    EXPECT_EQ(band(line, 0).minX, 0);
    EXPECT_EQ(band(line, 0).maxX, 100);
    PncZonesMaker slope(nullptr, nullptr, 500, 10);
    slope.addLine({0, 0}, {40, 40}, true);
    ASSERT_EQ(slope.zones.size(), 5u);
    EXPECT_EQ(band(slope, 1).minX, 10);
    EXPECT_EQ(band(slope, 1).maxX, 20);
    EXPECT_EQ(band(slope, 3).maxX, 40);
    EXPECT_EQ(band(slope, 4).minX, 40);
}

TEST(ZoneProfiles, GlyphOutlines)
{
    Handmade h;
    // A triangle whose closing edge runs back up to its start: its left edge is that edge.
    ts::Contour tri;
    tri.nodes.push_back(ts::Node(ts::Node::Move, {0, 0}));
    tri.nodes.push_back(ts::Node(ts::Node::On, {500, 0}));
    tri.nodes.push_back(ts::Node(ts::Node::On, {500, 640}));
    const ts::Glyph* g = h.add("tri", {tri}, 600);
    PncZonesMaker z(g, &h.package, 600, 15.625);
    ASSERT_EQ(z.zones.size(), 41u);
    EXPECT_NEAR(band(z, 20).minX, 500.0 * 20 * 15.625 / 640, 1e-9);
    EXPECT_EQ(band(z, 20).maxX, 500);

    // A cubic with a third control point: the third replaces the second.
    ts::Contour cubic;
    cubic.nodes.push_back(ts::Node(ts::Node::Move, {0, 0}));
    cubic.nodes.push_back(ts::Node(ts::Node::Curve, {0, 400}));
    cubic.nodes.push_back(ts::Node(ts::Node::Curve, {900, 900}));
    cubic.nodes.push_back(ts::Node(ts::Node::Curve, {400, 400}));
    cubic.nodes.push_back(ts::Node(ts::Node::On, {400, 0}));
    const ts::Glyph* c = h.add("cubic", {cubic}, 600);
    PncZonesMaker cz(c, &h.package, 600, 15.625);
    EXPECT_LE(cz.maxX, 400 + 1e-9);
    EXPECT_NEAR(cz.zones.size() * 15.625, 300, 20); // the curve peaks at y = 300

    // Quadratic off-curve points after a cubic start from the cubic's end.
    ts::Contour mixed;
    mixed.nodes.push_back(ts::Node(ts::Node::Move, {0, 0}));
    mixed.nodes.push_back(ts::Node(ts::Node::Curve, {0, 100}));
    mixed.nodes.push_back(ts::Node(ts::Node::Curve, {100, 200}));
    mixed.nodes.push_back(ts::Node(ts::Node::On, {200, 200}));
    mixed.nodes.push_back(ts::Node(ts::Node::Off, {300, 200}));
    mixed.nodes.push_back(ts::Node(ts::Node::On, {300, 100}));
    mixed.nodes.push_back(ts::Node(ts::Node::On, {300, 0}));
    const ts::Glyph* m = h.add("mixed", {mixed}, 400);
    PncZonesMaker mz(m, &h.package, 400, 10);
    EXPECT_EQ(mz.minX, 0);
    EXPECT_EQ(mz.maxX, 300);
    for (const KernZoneRec& r : mz.zones)
        EXPECT_LE(r.minX, 300);

    // Components follow their transform; one naming its own glyph, a missing one and open
    // contours add nothing.
    ts::Glyph* comp = h.add("comp", {}, 600);
    comp->components.push_back(ts::Component("tri", ts::Matrix(1, 0, 0, 1, 100, 0)));
    comp->components.push_back(ts::Component("comp", ts::Matrix()));
    comp->components.push_back(ts::Component("missing", ts::Matrix()));
    ts::Contour open = rect(-500, -500, 2000, 2000);
    open.open = true;
    comp->tsData()->activeLayer()->shapes.front().contours.push_back(open);
    PncZonesMaker cp(comp, &h.package, 600, 15.625);
    EXPECT_EQ(cp.minX, 100);
    EXPECT_EQ(cp.maxX, 600);
    EXPECT_EQ(cp.firstRow, 0);

    // No outline at all: no bands, zero extents.
    ts::Glyph* bare = new ts::Glyph;
    bare->name = "bare";
    h.font->addGlyph(bare);
    PncZonesMaker none(bare, &h.package, 300, 15.625);
    EXPECT_TRUE(none.zones.empty());
    EXPECT_EQ(none.width(), 0);
    KZDistRec rec;
    EXPECT_EQ(none.distance(&z, rec), std::min(z.minX + 300 - 0, 300 - 0 + z.minX));
    EXPECT_TRUE(rec.unsupported);
}

TEST(ZoneProfiles, SmoothingOnlyFillsConcaveStretches)
{
    Handmade h;
    // A C: the right edge has a deep notch, the left edge is straight.
    const ts::Glyph* C = h.add("C", {rect(0, 0, 100, 600), rect(0, 0, 400, 100), rect(0, 500, 400, 600)}, 500);
    PncZonesMaker z(C, &h.package, 500, 15.625);
    std::vector<KernZoneRec> before = z.zones;
    z.smooth();
    bool raised = false;
    for (size_t i = 0; i < z.zones.size(); ++i) {
        EXPECT_GE(z.zones[i].maxX, before[i].maxX) << i;
        EXPECT_LE(z.zones[i].maxX, 400) << i;
        EXPECT_EQ(z.zones[i].minX, before[i].minX) << i;
        raised = raised || z.zones[i].maxX > before[i].maxX;
    }
    EXPECT_TRUE(raised);

    // A rectangle has nothing to fill.
    const ts::Glyph* I = h.add("I", {rect(0, 0, 100, 600)}, 200);
    PncZonesMaker r(I, &h.package, 200, 15.625);
    before = r.zones;
    r.smooth();
    for (size_t i = 0; i < r.zones.size(); ++i) {
        EXPECT_EQ(r.zones[i].maxX, before[i].maxX);
        EXPECT_EQ(r.zones[i].minX, before[i].minX);
    }
    EXPECT_NEAR(r.width(), 100, 1e-9);

    // The range filling raises (or lowers) the bands below (above) the line between its ends.
    PncZonesMaker f(nullptr, nullptr, 0, 1);
    for (double x : {10.0, 2.0, 8.0, 2.0, 10.0})
        f.addPoint({x, f.zones.size() + 0.5}, true);
    f.smoothLargeRange(4, 0);
    for (const KernZoneRec& b : f.zones)
        EXPECT_EQ(b.maxX, 10);
    f.smoothSmallRange(0, 4);
    EXPECT_EQ(f.zones[1].minX, 2);
}

TEST(ZoneProfiles, Distance)
{
    Handmade h;
    const ts::Glyph* L = h.add("stemL", {rect(0, 0, 100, 700)}, 100);
    const ts::Glyph* R = h.add("stemR", {rect(60, 0, 160, 700)}, 200);
    // The right glyph's lower half reaches 20 units further left.
    const ts::Glyph* R2 = h.add("stepR", {rect(60, 350, 160, 700), rect(40, 0, 160, 350)}, 200);
    PncZonesMaker l(L, &h.package, 100, 15.625), r(R, &h.package, 200, 15.625), r2(R2, &h.package, 200, 15.625);
    KZDistRec rec;
    EXPECT_EQ(l.distance(&r, rec), 60);
    EXPECT_EQ(rec.average, 60);
    EXPECT_FALSE(rec.unsupported);
    EXPECT_EQ(rec.row, 0); // equal gaps: the lowest band
    EXPECT_EQ(l.distance(&r2, rec), 40);
    EXPECT_EQ(rec.row, 0);
    EXPECT_GT(rec.average, 40);
    EXPECT_LT(rec.average, 60);

    // Different band heights compare only the bounding gap.
    PncZonesMaker coarse(R2, &h.package, 200, 20);
    EXPECT_EQ(l.distance(&coarse, rec), std::min(40.0 + 100 - 0, 100 - 100 + 40.0));
    EXPECT_TRUE(rec.unsupported);

    // One shared band: its gap is both the narrowest and the average.
    PncZonesMaker a(nullptr, nullptr, 100, 10), b(nullptr, nullptr, 100, 10);
    a.addLine({0, 1}, {80, 1}, true);
    b.addLine({30, 2}, {90, 2}, true);
    EXPECT_EQ(a.distance(&b, rec), 50);
    EXPECT_EQ(rec.average, 50);
    EXPECT_EQ(rec.row, 0);
}

namespace {

// Two blocks side by side whose narrowest white is `white`, at 1000 units per em.
double zonesValue(double white, bool allowPositive)
{
    Handmade h;
    const ts::Glyph* l = h.add("blockL", {rect(0, 0, 100, 700)}, 100);
    const ts::Glyph* r = h.add("blockR", {rect(white, 0, white + 100, 700)}, 400);
    Raster raster;
    raster.defaultGap = 100;
    ts::Options::AutokerningOptions o = kerningOptions();
    o.allowPositive = allowPositive;
    return raster.autoKerningPnc(l, r, &h.package, o);
}

} // namespace

TEST(AutoKerningMethods, ZonesRules)
{
    struct Case {
        double white;
        bool allowPositive;
        double want;
    };
    // -0.8 x white + 0.9 x gap, cut to 0 when positive unless allowed, to 0 below the threshold
    // of 10 units, and never below -1.35 gaps.
    for (const Case& c : {Case{97.5, true, 12}, Case{97.5, false, 0}, Case{125, false, -10}, Case{124, false, 0},
                          Case{200, false, -70}, Case{500, false, -135}, Case{100, true, 10}})
        EXPECT_NEAR(zonesValue(c.white, c.allowPositive), c.want, 1e-9) << c.white << " " << c.allowPositive;

    // The narrowest band is where the left glyph has no outline: no gap is added.
    Handmade h;
    const ts::Glyph* l = h.add("lowL", {rect(80, 0, 100, 100), rect(80, 600, 100, 700)}, 100);
    const ts::Glyph* r = h.add("bumpR", {rect(200, 0, 300, 700), rect(0, 300, 10, 400)}, 400);
    Raster raster;
    raster.defaultGap = 100;
    EXPECT_NEAR(raster.autoKerningPnc(l, r, &h.package, kerningOptions()), -0.8 * 20, 1e-9);
    EXPECT_EQ(raster.autoKerningPnc(nullptr, r, &h.package, kerningOptions()), 0);
}

TEST(AutoKerningMethods, DispatchAndCachedStructures)
{
    Loaded dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const ts::Package* package = dejavu.package.get();
    ts::Options::AutokerningOptions blend = kerningOptions(), adobe = kerningOptions();
    adobe.adobeMethod = true;
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"T", "o"}, {"A", "V"}, {"L", "T"}, {"H", "H"}, {"r", "a"}, {"P", "A"}};
    std::map<std::string, std::unique_ptr<ts::AutoKernStructure>> blendCache, adobeCache;
    for (const char* name : {"T", "o", "A", "V", "L", "H", "r", "a", "P"}) {
        blendCache[name].reset(new ts::AutoKernStructure);
        ASSERT_TRUE(blendCache[name]->assign(dejavu.glyph(name), package, blend.resolution, 6)) << name;
        adobeCache[name].reset(new ts::AutoKernStructure);
        ASSERT_TRUE(adobeCache[name]->assign(dejavu.glyph(name), package, adobe.resolution, 1)) << name;
    }
    Raster single, cached;
    for (const auto& p : pairs) {
        const ts::Glyph* l = dejavu.glyph(p.first);
        const ts::Glyph* r = dejavu.glyph(p.second);
        Raster parts;
        const double b = parts.autoKerningOV(l, r, package, blend);
        const double z = parts.autoKerningPnc(l, r, package, blend);
        const double k = single.autoKerning(l, r, package, blend);
        EXPECT_NEAR(k, 0.6 * z + 0.4 * b, 1e-9) << p.first << p.second;
        EXPECT_NEAR(cached.autoKerningCombo(blendCache[p.first].get(), blendCache[p.second].get(), package, blend), k,
                    1e-9)
            << p.first << p.second;
        const double a = single.autoKerning(l, r, package, adobe);
        EXPECT_EQ(a, Raster().autoKerningAdobe(l, r, package, adobe)) << p.first << p.second;
        EXPECT_EQ(cached.autoKerningCombo(adobeCache[p.first].get(), adobeCache[p.second].get(), package, adobe), a)
            << p.first << p.second;
    }
    // Golden values of the blend. The zones method bridges the overhang of the T's bar down to
    // its stem, so T and o are far enough apart already.
    EXPECT_EQ(single.autoKerning(dejavu.glyph("T"), dejavu.glyph("o"), package, blend), 0);
    EXPECT_NEAR(single.autoKerning(dejavu.glyph("L"), dejavu.glyph("T"), package, blend), -44.023, 0.01);
    EXPECT_NEAR(single.autoKerning(dejavu.glyph("A"), dejavu.glyph("V"), package, blend), 0.6 * -136.839, 0.01);
    EXPECT_EQ(single.autoKerning(dejavu.glyph("H"), dejavu.glyph("H"), package, blend), 0);

    EXPECT_EQ(single.autoKerning(nullptr, dejavu.glyph("T"), package, adobe), 0);
    EXPECT_EQ(single.autoKerningCombo(nullptr, blendCache["T"].get(), package, blend), 0);
    ts::AutoKernStructure empty;
    EXPECT_FALSE(empty.assign(nullptr, package, 100, 6));
    EXPECT_FALSE(empty.assign(dejavu.glyph("space"), package, 100, 6));
}

TEST(AutoKerningMethods, TwoRasterisersOnTwoThreads)
{
    Loaded dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const ts::Package* package = dejavu.package.get();
    const char* names[] = {"T", "o", "A", "V", "L", "W", "a", "y"};
    auto run = [&](bool adobe, std::vector<double>& out) {
        Raster r;
        ts::Options::AutokerningOptions o = kerningOptions();
        o.adobeMethod = adobe;
        for (int rep = 0; rep < 3; ++rep)
            for (const char* a : names)
                for (const char* b : names)
                    out.push_back(r.autoKerning(dejavu.glyph(a), dejavu.glyph(b), package, o));
    };
    // Warm the font's lookup maps on this thread first: building them is not thread-safe.
    dejavu.glyph("T");
    std::vector<double> alone[2], together[2];
    run(false, alone[0]);
    run(true, alone[1]);
    std::thread t1([&] { run(false, together[0]); });
    std::thread t2([&] { run(true, together[1]); });
    t1.join();
    t2.join();
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
}
