// Curve-kind conversion on every glyph of real fonts: cubic outlines of CFF fonts to quadratic runs
// (against fontTools' cu2qu for point counts), TrueType runs and sampled polylines back to cubics.
#include "FontOutlines.h"

#include "tessaron/curves/Approx.h"
#include "tessaron/curves/ToCurve.h"
#include "tessaron/curves/ToSpline.h"
#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

using curves_test::RawContour;
using ts::Curve;
using ts::Point;

// Converts the outlines of installed fonts between cubic and quadratic form and measures how far
// the result strays. curves_test::forEachGlyph hands over raw contours, cubicSegments or
// quadPieces turns them into curves, and a converter records its result. Source and result are
// then sampled and compared by hausdorff, and the largest distance is held against a bound. The
// recorders Quads and Cubics never clear their lists, so each conversion uses a fresh one.
struct Quads : ts::ToSpline {
    // Every yielded point per master; the first master is also kept in `points`.
    std::vector<std::pair<Point, bool>> points;
    // Filled by yieldMM alone, as points is by yield alone: read masters after goMM and points
    // after go.
    std::vector<std::vector<std::pair<Point, bool>>> masters;
    void yield(const Point& p, bool on, bool) override { points.emplace_back(p, on); }
    void yieldMM(const std::vector<Point>& p, bool on, bool) override
    {
        masters.resize(p.size());
        for (size_t i = 0; i < p.size(); ++i) masters[i].emplace_back(p[i], on);
    }
};

// The quadratic pieces of a TrueType-style point run from `start`, raised exactly to cubics.
std::vector<Curve> quadPieces(const Point& start, const std::vector<std::pair<Point, bool>>& run)
{
    std::vector<Curve> out;
    Point from = start;
    for (size_t i = 0; i < run.size(); ++i) {
        // An on-curve point adds a straight piece from the last end. Where it has just closed a
        // quadratic, from already equals it and the piece has zero length, so out.size() is not
        // the number of quadratics.
        if (run[i].second) {
            out.emplace_back(from, run[i].first);
            from = run[i].first;
            continue;
        }
        const Point q = run[i].first;
        // A run has to finish with an on-curve point, since an off-curve one reads run[i + 1].
        // Between two off-curve points the end is implied: (0,100) and (100,100) meet at (50,100).
        const Point to = run[i + 1].second ? run[i + 1].first : (q + run[i + 1].first) / 2;
        // Each handle lies two thirds of the way from its end point to q, which leaves the curve
        // unchanged. From (0,0) with q = (30,60) the first handle is (20,40).
        out.emplace_back(from, (from + q * 2) / 3, (to + q * 2) / 3, to);
        from = to;
    }
    return out;
}

const char* const kCffFonts[] = {"/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                                  "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"};

// cu2qu's counts for the same fonts, computed once per build directory.
std::map<std::string, long> cu2quOffCounts(double maxErr)
{
    // An existing file is used whatever maxErr is, so delete it after changing the tolerance, the
    // fonts or the script.
    const std::string cache = std::string(ORVANTA_BINARY_DIR) + "/curves_cu2qu_counts.txt";
    std::ifstream probe(cache);
    if (!probe.good()) {
        std::ostringstream cmd;
        cmd << ORVANTA_PYTHON << " " << ORVANTA_TEST_DATA_DIR << "/curves/cu2qu_counts.py " << maxErr;
        for (const char* f : kCffFonts) cmd << " " << f;
        // The output gets its final name only if the script succeeds, so a failed run leaves no
        // partial cache behind. The empty map returned then makes the caller leave out the
        // comparison.
        cmd << " > " << cache << ".tmp && mv " << cache << ".tmp " << cache;
        if (std::system(cmd.str().c_str()) != 0)
            return {};
        probe.open(cache);
    }
    std::map<std::string, long> out;
    std::string path;
    // Each record is path, curves, offs; curves is read only to reach offs, and a path must hold
    // no spaces.
    long curves = 0, offs = 0;
    while (probe >> path >> curves >> offs) out[path] = offs;
    return out;
}

TEST(RealFontConversion, CubicGlyphsBecomeQuadraticRunsWithinTolerance)
{
    const double tolerance = 2.0;
    // ToSpline takes a squared distance, cu2qu a plain one: 2.0 here is about 1.414 there.
    const std::map<std::string, long> reference = cu2quOffCounts(std::sqrt(tolerance));
    for (const char* font : kCffFonts) {
        long offs = 0, curves = 0;
        double worst = 0;
        const int glyphs = curves_test::forEachGlyph(font, [&](const std::vector<RawContour>& contours) {
            for (const RawContour& rc : contours) {
                const std::vector<Curve> cubics = curves_test::cubicSegments(rc);
                for (const Curve& c : cubics) {
                    // A straight segment has its first handle a third of the way along, such as
                    // (10,0) between (0,0) and (30,0). Only q1 is tested for this.
                    if (c.q1 == c.q0 + (c.q3 - c.q0) / 3.0)
                        continue; // a line
                    Quads q;
                    q.tolerance = tolerance;
                    q.go(c);
                    ++curves;
                    for (const auto& p : q.points) offs += p.second ? 0 : 1;
                    std::vector<Point> a, b;
                    curves_test::sample({c}, a);
                    curves_test::sample(quadPieces(c.q0, q.points), b);
                    worst = std::max(worst, curves_test::hausdorff(a, b));
                }
            }
        });
        // A negative count means the font could not be read. GTEST_SKIP returns from the test, so
        // fonts later in the list are not tried either.
        if (glyphs < 0)
            GTEST_SKIP() << font << " missing";
        ASSERT_GT(glyphs, 100);
        // The control-point test bounds the distance by the square root of the tolerance; half a
        // unit more for the sampling.
        EXPECT_LT(worst, std::sqrt(tolerance) + 0.5) << font;
        std::cout << font << ": " << curves << " curves, " << offs << " off-curve points, largest distance "
                  << worst;
        auto it = reference.find(font);
        if (it != reference.end()) {
            std::cout << "; cu2qu " << it->second << " off-curve points";
            // Same order of size as the reference (a fixed-share construction, not an optimiser).
            EXPECT_LT(offs, it->second * 2) << font;
        }
        std::cout << std::endl;
    }
}

TEST(RealFontConversion, MastersOfOneFamilyConvertCompatibly)
{
    // Inter's static weights come from one design space: glyphs with the same point structure
    // in both are converted as two masters.
    std::vector<std::vector<RawContour>> regular, bold;
    const int a = curves_test::forEachGlyph("/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                                            [&](const std::vector<RawContour>& c) { regular.push_back(c); });
    const int b = curves_test::forEachGlyph("/usr/share/fonts/opentype/inter/Inter-Bold.otf",
                                            [&](const std::vector<RawContour>& c) { bold.push_back(c); });
    if (a < 0 || b < 0)
        GTEST_SKIP() << "Inter missing";
    int compared = 0;
    double worst = 0;
    // The first 800 glyphs of equal structure keep the suite short.
    for (size_t g = 0; g < std::min(regular.size(), bold.size()) && compared < 800; ++g) {
        if (regular[g].size() != bold[g].size())
            continue;
        bool same = true;
        // Equal tags give both contours the same sequence of point kinds, so r and s below have
        // the same length and s[k] exists.
        for (size_t c = 0; c < regular[g].size() && same; ++c) same = regular[g][c].tags == bold[g][c].tags;
        if (!same)
            continue;
        ++compared;
        for (size_t c = 0; c < regular[g].size(); ++c) {
            const std::vector<Curve> r = curves_test::cubicSegments(regular[g][c]);
            const std::vector<Curve> s = curves_test::cubicSegments(bold[g][c]);
            for (size_t k = 0; k < r.size(); ++k) {
                Quads q;
                q.goMM({r[k], s[k]});
                ASSERT_EQ(q.masters.size(), 2u);
                ASSERT_EQ(q.masters[0].size(), q.masters[1].size());
                for (size_t i = 0; i < q.masters[0].size(); ++i)
                    ASSERT_EQ(q.masters[0][i].second, q.masters[1][i].second);
                for (int m = 0; m < 2; ++m) {
                    const Curve& c0 = m == 0 ? r[k] : s[k];
                    std::vector<Point> x, y;
                    curves_test::sample({c0}, x);
                    curves_test::sample(quadPieces(c0.q0, q.masters[size_t(m)]), y);
                    worst = std::max(worst, curves_test::hausdorff(x, y));
                }
            }
        }
    }
    // The loop stops at 800, so this fails when fewer pairs match and the test would cover less.
    EXPECT_EQ(compared, 800);
    EXPECT_LT(worst, std::sqrt(2.0) + 0.5);
    std::cout << compared << " glyphs converted as two masters, largest distance " << worst << std::endl;
}

struct Cubics : ts::ToCurve {
    std::vector<Curve> out;
    long curves = 0;
    // End of the last recorded piece. yield(Point) brings only a line's end, so the line's start
    // has to be remembered here; start and both yield overloads keep it up to date.
    Point cur;
    Cubics() { init(); }
    void start(const Point& p) override
    {
        ToCurve::start(p);
        cur = p;
    }
    void yield(const Curve& c) override
    {
        out.push_back(c);
        ++curves;
        cur = c.q3;
    }
    void yield(const Point& p) override
    {
        out.emplace_back(cur, p);
        cur = p;
    }
};

TEST(RealFontConversion, TrueTypeGlyphsBecomeCubicsWithinTolerance)
{
    long quads = 0, cubics = 0;
    double worst = 0;
    const int glyphs = curves_test::forEachGlyph("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                 [&](const std::vector<RawContour>& contours) {
        for (const RawContour& rc : contours) {
            const size_t n = rc.points.size();
            // Start at an on-curve point, or at the implied one before the first off-curve point.
            size_t s = 0;
            while (s < n && rc.tags[s] != 'n') ++s;
            Point start = s < n ? rc.points[s] : (rc.points[0] + rc.points[n - 1]) / 2;
            if (s == n)
                s = 0;
            Cubics c;
            c.start(start);
            std::vector<std::pair<Point, bool>> run;
            for (size_t k = 1; k <= n; ++k) {
                // Goes round from the point after s and returns to s last: n = 4 and s = 1 give 2,
                // 3, 0, 1.
                const size_t i = (s + k) % n;
                const bool on = rc.tags[i] == 'n';
                if (k == n && !on)
                    break;
                c.go(rc.points[i], on, true);
                run.emplace_back(rc.points[i], on);
            }
            if (rc.tags[s] != 'n') {
                c.go(rc.points[s], false, true);
                run.emplace_back(rc.points[s], false);
            }
            c.finish();
            if (!run.back().second)
                run.emplace_back(start, true);
            const std::vector<Curve> q = quadPieces(start, run);
            // Off-curve points are counted instead of q.size(), which includes straight pieces.
            for (const auto& p : run) quads += p.second ? 0 : 1;
            cubics += c.curves;
            // Inside the lambda a failed ASSERT returns from this glyph's callback only, not from
            // the test.
            ASSERT_FALSE(c.out.empty());
            EXPECT_EQ(c.out.back().q3, start);
            std::vector<Point> a, b;
            curves_test::sample(q, a);
            curves_test::sample(c.out, b);
            worst = std::max(worst, curves_test::hausdorff(a, b));
        }
    }, 2500);
    if (glyphs < 0)
        GTEST_SKIP() << "DejaVu Sans missing";
    EXPECT_LT(worst, std::sqrt(3.0) + 0.5);
    std::cout << glyphs << " glyphs: " << quads << " quadratic pieces became " << cubics
              << " cubics, largest distance " << worst << std::endl;
}

TEST(RealFontConversion, PolylinesSampledFromGlyphCubicsFitBack)
{
    double worst = 0;
    long segments = 0, curves = 0;
    curves_test::forEachGlyph("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                              [&](const std::vector<RawContour>& contours) {
        for (const RawContour& rc : contours)
            for (const Curve& c : curves_test::cubicSegments(rc)) {
                if (c.q1 == c.q0 + (c.q3 - c.q0) / 3.0 || c.len(20) < 8)
                    continue;
                // A polyline with points about two units apart.
                const int n = std::max(4, int(c.len(20) / 2));
                ts::Contour contour;
                ts::ApproxCurves ac(contour);
                ac.tolerance = 1.0;
                ac.start(c.q0, nullptr, nullptr);
                // The flag i == n marks the last point, where the parameter is exactly 1. The
                // fitted nodes are read from contour only after that call.
                for (int i = 1; i <= n; ++i) ac.go(c.point(double(i) / n), i == n);
                std::vector<Curve> fitted;
                std::vector<ts::Node> nodes(contour.nodes.begin(), contour.nodes.end());
                // Neighbouring pieces share an on-curve node: 7 nodes give pieces at k = 0 and k =
                // 3. Writing k + 3 < size avoids the unsigned wrap of size() - 3 on a short list.
                for (size_t k = 0; k + 3 < nodes.size(); k += 3)
                    fitted.emplace_back(nodes[k].point, nodes[k + 1].point, nodes[k + 2].point, nodes[k + 3].point);
                ++curves;
                segments += long(fitted.size());
                std::vector<Point> a, b;
                curves_test::sample({c}, a);
                curves_test::sample(fitted, b);
                worst = std::max(worst, curves_test::hausdorff(a, b));
            }
    }, 300);
    // The glyph count is not looked at in this test, so an unreadable font fails here instead of
    // skipping.
    ASSERT_GT(curves, 100);
    EXPECT_LT(worst, 2.0);
    std::cout << curves << " glyph cubics sampled and fitted back in " << segments << " segments, largest distance "
              << worst << std::endl;
}

} // namespace
