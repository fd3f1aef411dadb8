// gvar into master layers: a fontmake variable font read by the sfnt reader and compared, master by
// master and at locations in between, with fontTools' instancer; the inference of untouched points
// against fontTools' iup; hand-made tables for the packed data, the naming and the broken tables.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Gvar.h"
#include "tests/tessaron/sfnt/sfnt_test_util.h"
#include "tests/tessaron/variation/variation_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <sstream>

using namespace sfnttest;
using namespace variationtest;

namespace {

// Reads variable fonts and compares the layers made from their gvar data with glyphs computed by
// fontTools. Expected holds one such glyph, parsed from a Python script's text output, and
// layerDiff compares it with a layer. Fonts are opened in two ways: readWithParser runs the whole
// reader, while Opened stops before gvar so that a test can trigger that step itself. A second
// group of helpers writes gvar tables byte by byte, and withTable puts them into the real font.
// Tests that replace the log's buffer must put it back before the local buffer dies.
struct Expected {
    double advance = 0;
    bool composite = false;
    std::vector<std::array<double, 3>> items; // x, y, on-curve; or dx, dy for components
};

// Location index and glyph index to the instancer's glyph.
std::map<std::pair<int, int>, Expected> instances(const std::string& font,
                                                           const std::vector<ts::DesignPosition>& locations)
{
    // Locations are joined with semicolons and their coordinates with commas: {0.3, -0.5} and
    // {-0.6, 0} become "0.300000,-0.500000;-0.600000,0.000000".
    std::string arg;
    for (const ts::DesignPosition& p : locations) {
        if (!arg.empty())
            arg += ";";
        for (size_t i = 0; i < p.size(); ++i)
            arg += (i ? "," : "") + std::to_string(p[i]);
    }
    int status = 0;
    const std::string out = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/gvar_oracle.py " +
                                    font + " '" + arg + "'",
                                status);
    std::map<std::pair<int, int>, Expected> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        int index, gid;
        std::string name, kind, item;
        Expected e;
        // A line without all five leading fields is passed over, so stray output adds no glyph.
        // When the script yields nothing usable the map stays empty, which callers assert against.
        if (!(f >> index >> gid >> name >> e.advance >> kind))
            continue;
        e.composite = kind == "c";
        while (f >> item) {
            std::array<double, 3> v{0, 0, 0};
            // Items are comma-separated inside and space-separated from each other; turning the
            // commas into spaces lets the stream operators split them, the component's name
            // included.
            std::replace(item.begin(), item.end(), ',', ' ');
            std::istringstream is(item);
            if (e.composite) {
                // The base glyph's name is read only to get past it; the comparison looks at the
                // offsets.
                std::string base;
                is >> base >> v[0] >> v[1];
            } else {
                is >> v[0] >> v[1] >> v[2];
            }
            e.items.push_back(v);
        }
        result[{index, gid}] = e;
    }
    return result;
}

// Flattens the layer in the order of shapes, contours and nodes, so two layers can be compared by
// index only if they were built the same way.
std::vector<ts::Point> nodesOf(const ts::Layer& layer)
{
    std::vector<ts::Point> out;
    for (const ts::Shape& s : layer.shapes)
        for (const ts::Contour& c : s.contours)
            for (const ts::Node& n : c.nodes)
                out.push_back(n.point);
    return out;
}

// The expected glyph imported the way the reader imports outlines, so that the two layers
// compare node by node; empty when they agree within a unit.
std::string layerDiff(const ts::Layer& layer, const Expected& e, const ts::TrueTypeData* tt)
{
    // Exactly one unit of difference still passes, which leaves room for both sides rounding to
    // whole units.
    auto far = [](double a, double b) { return std::fabs(a - b) > 1; };
    if (far(layer.advanceWidth, e.advance) || !layer.hasAdvanceWidth)
        return "advance " + std::to_string(layer.advanceWidth) + " for " + std::to_string(e.advance);
    // Composites are compared by component count and offsets and return here; they have no outline
    // points of their own to check.
    if (e.composite) {
        if (layer.components.size() != e.items.size())
            return "component count";
        size_t k = 0;
        for (const ts::Component& c : layer.components) {
            if (far(c.matrix.xOffset, e.items[k][0]) || far(c.matrix.yOffset, e.items[k][1]))
                return "component " + std::to_string(k) + " at " + std::to_string(c.matrix.xOffset) + "," +
                       std::to_string(c.matrix.yOffset);
            ++k;
        }
        return std::string();
    }
    // The expected items must match the glyph's points one to one, because the loop below writes
    // them over those points by index.
    if (!tt || tt->points.size() != e.items.size())
        return "point count";
    // Working on a copy keeps the glyph's own points intact; flags and contour ends come along, so
    // only the positions differ from the default outline.
    ts::TrueTypeData copy(*tt);
    for (size_t i = 0; i < copy.points.size(); ++i) {
        copy.points[i].x = int16_t(std::lround(e.items[i][0]));
        copy.points[i].y = int16_t(std::lround(e.items[i][1]));
    }
    ts::Layer expected;
    // The expected points take the same import as the reader's, so any change it makes to nodes,
    // such as their starting point or curve type, applies to both sides.
    ts::TessaronData::importTrueTypeLayer(expected, &copy, false, false);
    const std::vector<ts::Point> got = nodesOf(layer), want = nodesOf(expected);
    if (got.size() != want.size())
        return "node count " + std::to_string(got.size()) + " for " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (far(got[i].x, want[i].x) || far(got[i].y, want[i].y))
            return "node " + std::to_string(i) + " at " + std::to_string(got[i].x) + "," + std::to_string(got[i].y) +
                   " for " + std::to_string(want[i].x) + "," + std::to_string(want[i].y);
    return std::string();
}

std::unique_ptr<ts::Package> readWithParser(const std::string& bytes)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    // remove comes after the package has been given both objects; the tests go on using them
    // through p->style and p->font.
    s->remove();
    f->remove();
    std::istringstream is(bytes);
    ot::Parser parser(*p, &is, 0, 0);
    // An EXPECT is needed because this function returns a value, which the fatal assertions do not
    // allow. The package is returned even when reading failed.
    EXPECT_TRUE(parser.go(ot::Parser::Settings()));
    return p;
}

// Slots in the glyph list can be null and are skipped. The result is null when no glyph has the
// name, so callers assert on it or pass names they know to exist.
ts::Glyph* glyphNamed(ts::Font& font, const std::string& name)
{
    for (ts::Glyph* g : font.glyphs)
        if (g && g->name == name)
            return g;
    return nullptr;
}

// An opened font whose outline records have become layers, as the reader has them when it asks
// for gvar.
struct Opened {
    // The stream must stay declared before the file: members are built in this order, and the file
    // is given a pointer to the stream.
    std::istringstream is;
    ot::FontFile file;
    ot::tGlyf* glyf = nullptr;
    explicit Opened(const std::string& data) : is(data), file(&is)
    {
        file.loadTableDirectory();
        glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), true));
        // One test opens a font whose glyf table cannot be found, so a null table gives an empty
        // loop here.
        for (ts::Glyph* g : glyf ? glyf->glyphs : std::vector<ts::Glyph*>()) {
            if (!g)
                continue;
            if (g->components.empty()) {
                // A simple glyph gets its layer from the TrueType outline, and the advance is
                // copied by hand because the layer comparison demands that it is present.
                g->setData(new ts::TessaronData(g->ttData()));
                g->tsData()->bodyLayer()->advanceWidth = g->advanceWidth;
                g->tsData()->bodyLayer()->hasAdvanceWidth = true;
            } else {
                // A composite has no outline to convert and starts with a single named layer.
                g->tsDataCreate()->layers.emplace_back("Body");
            }
        }
    }
    ot::tFvar* fvar() { return dynamic_cast<ot::tFvar*>(file.getTable(ot::Tag("fvar"), true)); }
    // The last argument differs from the other tables on purpose: tests call get on gvar
    // themselves, so they can catch its error code and capture its log.
    ot::tGvar* gvar() { return dynamic_cast<ot::tGvar*>(file.getTable(ot::Tag("gvar"), false)); }
    int index(const std::string& name) const
    {
        for (size_t i = 0; i < glyf->glyphs.size(); ++i)
            if (glyf->glyphs[i] && glyf->glyphs[i]->name == name)
                return int(i);
        // The -1 must not reach layerNames, which turns the result into an unsigned index without
        // a check.
        return -1;
    }
    std::vector<std::string> layerNames(const std::string& glyph)
    {
        std::vector<std::string> out;
        for (const ts::Layer& l : glyf->glyphs[size_t(index(glyph))]->tsData()->layers)
            out.push_back(l.name);
        return out;
    }
};

// The tables of an sfnt, with one of them replaced or added.
std::string withTable(const std::string& font, const std::string& tag, const std::string& data)
{
    std::vector<Entry> entries;
    const uint16_t n = get16(font, 4);
    bool replaced = false;
    for (uint16_t i = 0; i < n; ++i) {
        // The sfnt directory starts at byte 12 with 16 bytes per table: the tag first, the data
        // offset at byte 8 and the length at byte 12.
        const size_t rec = 12 + 16 * size_t(i);
        Entry e{font.substr(rec, 4), font.substr(get32(font, rec + 8), get32(font, rec + 12))};
        if (e.tag == tag) {
            e.data = data;
            replaced = true;
        }
        entries.push_back(e);
    }
    if (!replaced)
        entries.push_back({tag, data});
    // The font is put together anew, so the replacement may be longer or shorter than the table it
    // replaces.
    return makeSfnt(entries);
}

void f2(std::string& s, double v)
{
    // Fixed point with 14 fraction bits: 1 is 16384, and -0.5 is -8192, stored as 0xE000.
    be16(s, uint16_t(int16_t(std::lround(v * 16384))));
}

// One tuple of hand-made glyph variation data: private points (all when `points` is empty) and
// 8-bit delta runs.
struct TupleSpec {
    std::vector<double> peak;
    // Point numbers must be ascending, since they are written as differences, and fewer than 128,
    // since the count takes one byte whose high bit has another meaning.
    std::vector<int> points;
    // One delta per listed point, or, when no points are listed, one per outline point plus four
    // for the phantom points. They are written as 16-bit words.
    std::vector<int> dx, dy;
    // Both stay empty or both hold one value per axis; the header flag is decided by start alone.
    std::vector<double> start, end;
};

std::string deltaRuns(const std::vector<int>& d)
{
    std::string s;
    for (size_t i = 0; i < d.size(); i += 64) {
        const size_t n = std::min<size_t>(64, d.size() - i);
        // 0x40 marks a run of words and the low six bits hold the length less one, hence at most
        // 64 per run. Seventy deltas give 0x7F with 64 words, then 0x45 with 6.
        s.push_back(char(0x40 | (n - 1)));
        for (size_t k = 0; k < n; ++k)
            be16(s, uint16_t(int16_t(d[i + k])));
    }
    return s;
}

std::string glyphData(const std::vector<TupleSpec>& tuples)
{
    std::string headers, data;
    for (const TupleSpec& t : tuples) {
        std::string d;
        if (t.points.empty()) {
            // A point count of zero means that the tuple touches all points, phantom points
            // included.
            d.push_back('\0');
        } else {
            d.push_back(char(t.points.size()));
            // 0x80 announces word-sized numbers and the low seven bits hold the run length less
            // one; each number is then the step from the previous point.
            d.push_back(char(0x80 | (t.points.size() - 1)));
            int prev = 0;
            for (int p : t.points) {
                be16(d, uint16_t(p - prev));
                prev = p;
            }
        }
        d += deltaRuns(t.dx) + deltaRuns(t.dy);
        be16(headers, uint16_t(d.size()));
        // 0x8000 says the peak is written in the header, 0x2000 that the tuple has its own point
        // numbers and 0x4000 that start and end follow the peak.
        be16(headers, 0x8000 | 0x2000 | (t.start.empty() ? 0 : 0x4000));
        for (double v : t.peak)
            f2(headers, v);
        for (double v : t.start)
            f2(headers, v);
        for (double v : t.end)
            f2(headers, v);
        data += d;
    }
    std::string out;
    be16(out, uint16_t(tuples.size()));
    // The data begins behind the 4 bytes of count and offset and all the tuple headers, so the
    // headers have to be complete before this can be written.
    be16(out, uint16_t(4 + headers.size()));
    return out + headers + data;
}

// A gvar with long offsets over `glyphCount` glyphs whose data is given by index.
std::string gvarTable(int axisCount, const std::vector<std::vector<double>>& shared, uint16_t glyphCount,
                      const std::map<int, std::string>& data)
{
    std::string t;
    be16(t, 1);
    be16(t, 0);
    be16(t, uint16_t(axisCount));
    be16(t, uint16_t(shared.size()));
    // The fixed header takes 20 bytes and the offsets one more entry than there are glyphs: 12
    // glyphs put the shared tuples at 20 + 4 * 13 = 72.
    const uint32_t sharedAt = 20 + 4 * (uint32_t(glyphCount) + 1);
    be32(t, sharedAt);
    be16(t, glyphCount);
    // Bit 0 of the flags selects 32-bit offsets, which are stored in bytes and not halved.
    be16(t, 1);
    const uint32_t arrayAt = sharedAt + uint32_t(shared.size() * axisCount * 2);
    be32(t, arrayAt);
    std::string array;
    // The loop runs one step past the last glyph to write the closing offset. A glyph without data
    // gets the same offset as its successor, which marks it as empty.
    for (uint16_t j = 0; j <= glyphCount; ++j) {
        be32(t, uint32_t(array.size()));
        auto it = data.find(j);
        if (it != data.end() && j < glyphCount)
            array += it->second;
    }
    for (const auto& tuple : shared)
        for (double v : tuple)
            f2(t, v);
    // Shared tuples go between the offsets and the glyph data, matching the two positions promised
    // in the header.
    return t + array;
}

} // namespace

TEST(GlyphVariations, ReaderMakesMastersThatMatchTheInstancer)
{
    const std::string font = variableFont();
    ASSERT_FALSE(font.empty()) << "fontmake fixture";
    auto p = readWithParser(bytesOf(font));
    const ts::Axes& axes = p->style->axes;
    ASSERT_EQ(axes.axes.size(), 2u);
    std::vector<std::string> names;
    for (const ts::Master& m : axes.masters)
        names.push_back(m.name);
    // Ordered by width, then weight.
    EXPECT_EQ(names, (std::vector<std::string>{"Condensed", "Thin", "Regular", "Black"}));
    EXPECT_EQ(axes.defaultLayerName, "Regular");
    std::map<std::string, int> counts;
    for (const ts::Master& m : axes.masters) {
        EXPECT_TRUE(m.hasStyleName);
        counts[m.name] = m.glyphCount;
    }
    // Stems vary in A, B, O, the composite and l1 to l6; widths in every glyph but the l's; the
    // default master counts the glyphs with variation data.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"Condensed", 6}, {"Thin", 10}, {"Regular", 12}, {"Black", 10}}));
    EXPECT_EQ(axes.masters[3].position, (ts::DesignPosition{900, 100}));

    ts::Glyph* a = glyphNamed(*p->font, "A");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> layers;
    for (const ts::Layer& l : a->tsData()->layers)
        layers.push_back(l.name);
    EXPECT_EQ(layers, (std::vector<std::string>{"Black", "Regular", "Thin", "Condensed"})) << "later masters first";
    EXPECT_TRUE(a->findLayer("Regular")->active);
    EXPECT_FALSE(a->findLayer("Regular")->visible);
    // The l's vary in weight only: their condensed layer is completed from their tuples.
    ts::Glyph* l1 = glyphNamed(*p->font, "l1");
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l1->findLayer("Condensed"), nullptr);
    // The width axis does nothing to this glyph, so its completed layer must equal the default one
    // exactly.
    EXPECT_EQ(nodesOf(*l1->findLayer("Condensed")), nodesOf(*l1->findLayer("Regular")));

    // The locations are the masters' normalised positions in master order, so the first key of the
    // expected map is the master's index.
    std::vector<ts::DesignPosition> locations;
    for (const ts::Master& m : axes.masters)
        locations.push_back(ts::DesignPosition(m.normalizedPosition));
    const auto expected = instances(font, locations);
    ASSERT_FALSE(expected.empty()) << "instancer oracle";
    for (size_t k = 0; k < axes.masters.size(); ++k)
        for (const char* name : {"A", "B", "O", "AB", "l3", "space"}) {
            ts::Glyph* g = glyphNamed(*p->font, name);
            ASSERT_NE(g, nullptr) << name;
            const ts::Layer* layer = g->findLayer(axes.masters[k].name);
            ASSERT_NE(layer, nullptr) << name << " " << axes.masters[k].name;
            EXPECT_EQ(layerDiff(*layer, expected.at({int(k), g->index}), g->ttData()), "") << name << " " << axes.masters[k].name;
        }
}

TEST(GlyphVariations, InBetweenLocationsMatchTheInstancer)
{
    const std::string font = variableFont();
    ASSERT_FALSE(font.empty()) << "fontmake fixture";
    Opened o(bytesOf(font));
    ot::tGvar* gvar = o.gvar();
    ASSERT_NE(gvar, nullptr);
    // get fills the table's tuples per glyph, which the calls below look up by glyph index.
    gvar->get(nullptr);
    // None of these is a master, so the tuples contribute with fractional scalars, and the ones
    // off both axes mix weight with width.
    const std::vector<ts::DesignPosition> locations = {{0.3, -0.5}, {-0.6, 0}, {0.8, -0.2}, {-0.25, -1}, {0.45, 0}};
    const auto expected = instances(font, locations);
    ASSERT_FALSE(expected.empty()) << "instancer oracle";
    for (size_t k = 0; k < locations.size(); ++k)
        for (const char* name : {"A", "B", "O", "AB"}) {
            const int j = o.index(name);
            ASSERT_GE(j, 0);
            ts::Glyph* g = o.glyf->glyphs[size_t(j)];
            ts::Layer layer("x");
            ASSERT_TRUE(ot::tGvar::interpolate_tuples(layer, g, g->ttData(), 2, gvar->tuples.at(uint32_t(j)),
                                                      locations[k]));
            EXPECT_FALSE(layer.visible);
            EXPECT_EQ(layerDiff(layer, expected.at({int(k), j}), g->ttData()), "") << name << " at " << k;
        }
}

TEST(GlyphVariations, UntouchedPointsFollowLikeFontToolsIup)
{
    // Three contours, with repeated coordinates so that equal-coordinate pairs occur.
    ts::Glyph g;
    ts::TrueTypeData* tt = g.ttDataCreate();
    const int coords[][2] = {{0, 0},   {100, 0},  {100, 100}, {0, 100},  {50, 50},  {200, 0}, {300, 50},
                             {300, 0}, {250, 80}, {200, 80},  {400, 10}, {500, 10}, {450, 90}};
    for (const auto& c : coords) {
        ts::TrueTypePoint p;
        p.x = int16_t(c[0]);
        p.y = int16_t(c[1]);
        // With every point on the curve the import makes one node per point, which lets the
        // results be compared by point index.
        p.flags = ts::TrueTypePoint::onCurve;
        tt->points.push_back(p);
    }
    // These are the indices of the last points: the contours are 0 to 4, 5 to 9 and 10 to 12.
    tt->endpoint = {4, 9, 12};
    g.advanceWidth = 600;
    const int n = int(tt->points.size());

    // The fixed seed makes every run use the same 60 cases.
    std::mt19937 random(7);
    std::string cases;
    std::vector<std::vector<ts::Point>> ours;
    for (int round = 0; round < 60; ++round) {
        ot::GvarTuple t;
        // Peak and location are both 1, so the deltas apply in full and the inferred ones are seen
        // unscaled.
        t.peak = {1};
        std::vector<int> dx, dy;
        for (int i = 0; i < n; ++i)
            if (random() % 3 == 0) {
                t.points.push_back(i);
                dx.push_back(int(random() % 41) - 20);
                // Every fifth round gives all touched points the same y delta, which covers the
                // case where both neighbours of an untouched point agree. The other deltas lie
                // between -20 and 20.
                dy.push_back(round % 5 == 0 ? 7 : int(random() % 41) - 20);
            }
        // The deltas are one flat list, all x values first and then all y values, both in the
        // order of the point numbers.
        t.deltas.insert(t.deltas.end(), dx.begin(), dx.end());
        t.deltas.insert(t.deltas.end(), dy.begin(), dy.end());
        ts::Layer layer;
        ASSERT_TRUE(ot::tGvar::interpolate_tuples(layer, &g, tt, 1, {t}, ts::DesignPosition{1}));
        ours.push_back(nodesOf(layer));
        for (size_t k = 0; k < t.points.size(); ++k)
            cases += std::to_string(t.points[k]) + ":" + std::to_string(dx[k]) + ":" + std::to_string(dy[k]) + " ";
        // A round that touched no point still writes its empty line; the script prints one line
        // per line read, and that keeps the rounds aligned.
        cases += "\n";
    }
    // The script repeats the outline and adds four untouched phantom points, which iup_delta
    // expects behind the contours; they are cut off again before printing. A line without touched
    // points skips the call and leaves the outline as it is.
    const std::string script = R"(
import sys
from fontTools.varLib.iup import iup_delta
coords = [(0,0),(100,0),(100,100),(0,100),(50,50),(200,0),(300,50),(300,0),(250,80),(200,80),(400,10),(500,10),(450,90)]
ends = [4, 9, 12]
outline = len(coords)
coords += [(0, 0), (600, 0), (0, 0), (0, 0)]
for line in open(sys.argv[1]):
    deltas = [None] * len(coords)
    for item in line.split():
        p, x, y = (int(v) for v in item.split(":"))
        deltas[p] = (x, y)
    out = iup_delta(deltas, coords, ends) if any(deltas) else [(0, 0)] * len(coords)
    print(" ".join("%r,%r" % (c[0] + d[0], c[1] + d[1]) for c, d in list(zip(coords, out))[:outline]))
)";
    const std::string file = tempFile(cases);
    const std::string theirs = runPython(script, file);
    std::remove(file.c_str());
    std::istringstream lines(theirs);
    std::string line;
    size_t round = 0;
    for (; std::getline(lines, line) && round < ours.size(); ++round) {
        std::istringstream items(line);
        std::string item;
        // Nodes start at each contour's first on-curve point, which here is its first point.
        size_t i = 0;
        while (items >> item) {
            double x, y;
            std::replace(item.begin(), item.end(), ',', ' ');
            std::istringstream(item) >> x >> y;
            ASSERT_LT(i, ours[round].size());
            // fontTools keeps fractions, so its value is rounded, halves away from zero, before
            // the comparison.
            EXPECT_NEAR(ours[round][i].x, ts::roundHalfAway(x), 0.5) << "round " << round << " point " << i;
            EXPECT_NEAR(ours[round][i].y, ts::roundHalfAway(y), 0.5) << "round " << round << " point " << i;
            ++i;
        }
    }
    // This also catches a script that failed or stopped early, since the loop then ends with fewer
    // rounds.
    EXPECT_EQ(round, ours.size()) << "fontTools iup oracle";
}

TEST(GlyphVariations, ScalarsOfTuples)
{
    ot::GvarTuple plain;
    // The second axis has peak 0 and must not matter, so {0.5, 1} still gives 1. Without an
    // explicit region the influence runs from 0 up to the peak: 0.25 gives 0.25 / 0.5, and 0.75
    // gives nothing.
    plain.peak = {0.5, 0};
    ot::GvarTuple region;
    region.peak = {0.5};
    // With an explicit region the slopes run from its ends to the peak: 0.375 gives (0.375 - 0.25)
    // / 0.25 = 0.5, and 0.625 gives the same on the far side.
    region.intermediateStart = {0.25};
    region.intermediateEnd = {0.75};
    struct Case {
        const ot::GvarTuple* t;
        ts::DesignPosition at;
        double scalar;
    } cases[] = {
        {&plain, {0.5, 0}, 1},     {&plain, {0.5, 1}, 1},   {&plain, {0.25, 0}, 0.5}, {&plain, {0, 0}, 0},
        {&plain, {0.75, 0}, 0},    {&plain, {-0.1, 0}, 0},  {&region, {0.5}, 1},      {&region, {0.375}, 0.5},
        {&region, {0.625}, 0.5},   {&region, {0.2}, 0},     {&region, {0.8}, 0},      {&region, {0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ot::tuplePower(int(c.at.size()), *c.t, c.at), c.scalar) << c.at[0];
    // With no axes nothing is multiplied in, and the scalar stays 1.
    EXPECT_DOUBLE_EQ(ot::tuplePower(0, plain, {0}), 1);
}

TEST(GlyphVariations, PackedPointsAndDeltas)
{
    struct Case {
        std::string bytes;
        int pointCount;
        std::vector<int> points;
        // The stream position is checked as well because the deltas follow directly; one byte too
        // many or too few would garble them.
        int after; // bytes read
    } cases[] = {
        {bytes({0}), 3, {0, 1, 2}, 1},
        {bytes({3, 0x02, 1, 2, 3}), 10, {1, 3, 6}, 5},
        {bytes({0x80, 2, 0x81, 0, 5, 1, 0}), 300, {5, 261}, 7},
        {bytes({5}), 4, {}, 1},                  // more than the glyph has: none
        {bytes({2, 0x03, 1, 1, 9, 9}), 10, {1, 2}, 5}, // a run past the count: one value more is read
    };
    for (const Case& c : cases) {
        std::istringstream is(c.bytes);
        ot::Stream s(&is);
        std::vector<int> points;
        // Numbers add up along the runs: 1, 2, 3 become points 1, 3, 6. In the third case 0x80
        // starts a two-byte count and 0x81 a run of two words, 5 and 256, giving 5 and 261.
        ot::readPointNumbers(points, c.pointCount, &s);
        EXPECT_EQ(points, c.points) << hex(c.bytes);
        EXPECT_EQ(s.tellg(), c.after) << hex(c.bytes);
    }

    // Zeros (0x80 and 0xC0 alike), words, bytes, and a run cut to what is missing.
    std::istringstream is(bytes({0x81, 0xC0, 0x40, 0xFF, 0x38, 0x01, 0xFB, 0x07, 0x05, 1, 2, 3, 4, 5, 6, 7, 8}));
    ot::Stream s(&is);
    // The buffer starts with nines so that the zero runs are seen to write their zeros.
    short values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ot::parseTupleDelta(&s, 8, values);
    EXPECT_EQ(std::vector<short>(values, values + 8), (std::vector<short>{0, 0, 0, -200, -5, 7, 1, 2}));
    // The last run announces six bytes but only two values are missing, so reading stops after
    // byte 11.
    EXPECT_EQ(s.tellg(), 11);

    std::istringstream cut(bytes({0x01}));
    ot::Stream c(&cut);
    short v[2];
    // The run promises two bytes and the data has none left, which ends in error code 2.
    EXPECT_EQ(codeOf([&] { ot::parseTupleDelta(&c, 2, v); }), 2) << "data ending inside a run";
}

TEST(GlyphVariations, LocationNamesDecodeAndOrder)
{
    std::map<std::string, double> v;
    EXPECT_FALSE(ot::decodeMasterName("", v));
    // All three separators are accepted, "<" counts like "=", and the lone "x" without a value is
    // left out.
    EXPECT_TRUE(ot::decodeMasterName(":wt=700,wd<75;st=200 x", v));
    EXPECT_EQ(v, (std::map<std::string, double>{{"wt", 700}, {"wd", 75}, {"st", 200}}));
    EXPECT_TRUE(ot::decodeMasterName("wt=abc,wt=5", v));
    // The earlier entries are gone, so the map is emptied on each call; the unreadable value does
    // not keep the later one from counting.
    EXPECT_EQ(v, (std::map<std::string, double>{{"wt", 5}}));

    ts::Axes axes;
    axes.axes.emplace_back("Weight", "wt", "wght", 100, 900);
    axes.axes.emplace_back("Width", "wd", "wdth", 75, 100);
    axes.axes[0].defaultValue = 400;
    axes.axes[1].defaultValue = 100;
    std::vector<std::string> names = {":wt=900,wd=100", ":wt=400,wd=75", ":wt=400,wd=100,st=200", ":wt=100,wd=100",
                                      ":wt=400,wd=100", ":wd=75"};
    // Width decides first, so both names at 75 come before those at 100; within one width the
    // weight decides. An axis left out counts as its default, and at the same location the name
    // with the extra st part follows the plain one.
    std::sort(names.begin(), names.end(), ot::MasterCompareProxy(axes));
    EXPECT_EQ(names, (std::vector<std::string>{":wd=75", ":wt=400,wd=75", ":wt=100,wd=100", ":wt=400,wd=100",
                                               ":wt=400,wd=100,st=200", ":wt=900,wd=100"}));
}

// The fontmake font, whose gvar the tests replace by tables made by hand.
class HandMadeGvar : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string font = variableFont();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // font bytes.
        ASSERT_FALSE(font.empty()) << "fontmake fixture";
        original = bytesOf(font);
        // The font is opened once just to learn its glyph count and the indices of the glyphs that
        // the hand-made tables will give data to.
        Opened probe(original);
        glyphCount = uint16_t(probe.glyf->glyphs.size());
        for (const char* name : {"A", "B", "l1"})
            index[name] = probe.index(name);
        a = index["A"];
        b = index["B"];
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
    }
    std::string original;
    uint16_t glyphCount = 0;
    std::map<std::string, int> index;
    int a = -1, b = -1;
};

TEST_F(HandMadeGvar, TablesNameLayersAndMasters)
{

    // A: two tuples of one region, an intermediate one whose peak is its end, and one moving
    // only the advance. B: its first phantom point moves, which shifts the outline back.
    std::vector<int> zeros(12, 0), advance(12, 0), origin(12, 0);
    // The twelve deltas are eight outline points and then the phantom points: index 8 is the left
    // origin and index 9 the advance.
    advance[9] = 40;
    origin[8] = 30;
    const std::map<int, std::string> data = {
        {a, glyphData({{{1, 0}, {}, zeros, zeros, {}, {}},
                       {{1, 0}, {}, zeros, zeros, {}, {}},
                       {{0.5, 0}, {}, zeros, zeros, {0, 0}, {0.5, 0}},
                       {{0, -1}, {}, advance, zeros, {}, {}}})},
        {b, glyphData({{{0, -1}, {}, origin, zeros, {}, {}}})},
    };
    Opened o(withTable(original, "gvar", gvarTable(2, {}, glyphCount, data)));
    // A code of -1 means that nothing was thrown.
    ASSERT_EQ(codeOf([&] { o.gvar()->get(nullptr); }), -1);
    ot::tFvar* fvar = o.fvar();
    std::vector<std::string> masters;
    for (const ts::Master& m : fvar->axes.masters)
        masters.push_back(m.name);
    // ,st=200 gives no master; the intermediate region peaking at its end is named with "<".
    // wt<650 is 567 after avar: SemiBold.
    EXPECT_EQ(masters, (std::vector<std::string>{"Condensed", "Regular", "SemiBold", "Black"}));
    // Only A has the intermediate region, while the default master counts both glyphs that have
    // data.
    EXPECT_EQ(fvar->axes.masters[2].glyphCount, 1);
    EXPECT_EQ(fvar->axes.masters[1].glyphCount, 2);
    const std::vector<std::string> layersA = o.layerNames("A");
    EXPECT_EQ(layersA,
              (std::vector<std::string>{":wt=900,wd=100,st=200", "Black", "SemiBold", "Regular", "Condensed"}));

    ts::Glyph* ga = o.glyf->glyphs[size_t(a)];
    const ts::Layer* condensed = ga->findLayer("Condensed");
    ASSERT_NE(condensed, nullptr);
    EXPECT_DOUBLE_EQ(condensed->advanceWidth, ga->advanceWidth + 40);
    EXPECT_EQ(nodesOf(*condensed), nodesOf(*ga->findLayer("Regular"))) << "only the advance moves";

    ts::Glyph* gb = o.glyf->glyphs[size_t(b)];
    const ts::Layer* shifted = gb->findLayer("Condensed");
    ASSERT_NE(shifted, nullptr);
    const std::vector<ts::Point> moved = nodesOf(*shifted), still = nodesOf(*gb->findLayer("Regular"));
    ASSERT_EQ(moved.size(), still.size());
    // The moved origin is brought back to 0 by shifting the whole outline by -30.
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(moved[i], ts::Point(still[i].x - 30, still[i].y));
    // The origin moved by 30 and the point for the advance stayed, so the distance between them
    // shrinks by 30.
    EXPECT_DOUBLE_EQ(shifted->advanceWidth, gb->advanceWidth - 30);
}

TEST_F(HandMadeGvar, BrokenTablesLoseGlyphsOrFail)
{
    std::vector<int> d(12, 5);
    const std::string good = glyphData({{{1, 0}, {}, d, d, {}, {}}});
    // A shared tuple that does not exist.
    std::string badShared;
    // One tuple with its data at byte 8. The index word 0x2003 lacks the 0x8000 bit, so the low
    // bits pick shared tuple 3, while the table below holds a single one.
    be16(badShared, 1);
    be16(badShared, 8);
    be16(badShared, 4);
    be16(badShared, 0x2003);
    badShared += bytes({0, 0x80, 0x80});

    struct Case {
        const char* what;
        std::string table;
        int code; // -1: read
        bool aVaries, bVaries;
        const char* logged;
    } cases[] = {
        {"shared tuple index past the shared tuples", gvarTable(2, {{1, 0}}, glyphCount, {{a, badShared}, {b, good}}),
         -1, false, true, "shared tuple 3 of 1"},
        {"more glyphs than the outline table", gvarTable(2, {}, uint16_t(glyphCount + 3), {{a, good}, {b, good}}), -1,
         true, true, "describes"},
        {"glyph data cut short", gvarTable(2, {}, glyphCount, {{a, good.substr(0, good.size() - 3)}, {b, good}}), -1,
         false, true, "run past their data"},
        {"axis count differs", gvarTable(1, {}, glyphCount, {}), 9, false, false, ""},
        {"header cut short", gvarTable(2, {}, glyphCount, {}).substr(0, 12), 2, false, false, ""},
        {"offsets cut short", gvarTable(2, {}, glyphCount, {}).substr(0, 30), 2, false, false, ""},
    };
    for (const Case& c : cases) {
        std::string table = c.table;
        Opened o(withTable(original, "gvar", table));
        std::ostringstream log;
        // The log is redirected for the read alone and put back before the checks, so a failing
        // check cannot leave it pointing to the local buffer.
        std::streambuf* saved = ts::eLog.rdbuf(log.rdbuf());
        const int code = codeOf([&] { o.gvar()->get(nullptr); });
        ts::eLog.rdbuf(saved);
        EXPECT_EQ(code, c.code) << c.what;
        // An empty expected text is found in any log, so the cases that fail outright are checked
        // by their code.
        EXPECT_NE(log.str().find(c.logged), std::string::npos) << c.what << ": " << log.str();
        // When reading was given up, the layer counts have no defined expectation.
        if (code != -1)
            continue;
        // The good data has one tuple, so a glyph that kept it has its default layer and one more;
        // a glyph that lost it has the default layer alone.
        EXPECT_EQ(o.layerNames("A").size(), c.aVaries ? 2u : 1u) << c.what;
        EXPECT_EQ(o.layerNames("B").size(), c.bVaries ? 2u : 1u) << c.what;
    }

    // An offset past the end of the table: the glyph it ends loses its data, the others keep it.
    std::string table = gvarTable(2, {}, glyphCount, {{a, good}, {b, good}});
    // This is the closing offset, which ends the last glyph. Offsets count from the start of the
    // glyph data, so the table's full size lies beyond its end.
    put32(table, 20 + 4 * size_t(glyphCount), uint32_t(table.size()));
    Opened o(withTable(original, "gvar", table));
    std::ostringstream log;
    std::streambuf* saved = ts::eLog.rdbuf(log.rdbuf());
    EXPECT_EQ(codeOf([&] { o.gvar()->get(nullptr); }), -1);
    ts::eLog.rdbuf(saved);
    EXPECT_NE(log.str().find("runs past the table"), std::string::npos) << log.str();
    EXPECT_EQ(o.layerNames("A").size(), 2u);

    // Without fvar or glyf.
    for (const char* tag : {"fvar", "glyf"}) {
        std::string renamed = original;
        for (uint16_t i = 0; i < get16(renamed, 4); ++i)
            if (renamed.substr(12 + 16 * size_t(i), 4) == tag)
                renamed.replace(12 + 16 * size_t(i), 4, "zzzz");
        Opened missing(renamed);
        // Each absent table has its own error code, 33 for fvar and 17 for glyf.
        EXPECT_EQ(codeOf([&] { missing.gvar()->get(nullptr); }), std::string(tag) == "fvar" ? 33 : 17) << tag;
    }
}

TEST_F(HandMadeGvar, RareMastersAreNotGivenToEveryGlyph)
{
    // The shares expected below, 2 of 12 and 1 of 12, depend on this count.
    ASSERT_EQ(glyphCount, 12);
    // A and B have eight outline points and l1 has four, each with four phantom points added; l
    // goes to l1, the glyph that gets the Condensed tuple.
    std::vector<int> d(12, 5), l(8, 5);
    // Black in A and B (2 of 12), SemiBold in A only, Condensed in O only.
    const std::string table = gvarTable(2, {}, glyphCount,
                                        {{a, glyphData({{{1, 0}, {}, d, d, {}, {}}, {{0.5, 0}, {}, d, d, {}, {}}})},
                                         {b, glyphData({{{1, 0}, {}, d, d, {}, {}}})},
                                         {index["l1"], glyphData({{{0, -1}, {}, l, l, {}, {}}})}});
    std::ostringstream log;
    std::streambuf* saved = ts::eLog.rdbuf(log.rdbuf());
    auto p = readWithParser(withTable(original, "gvar", table));
    ts::eLog.rdbuf(saved);
    std::vector<std::string> masters;
    for (const ts::Master& m : p->style->axes.masters)
        masters.push_back(m.name);
    EXPECT_EQ(masters, (std::vector<std::string>{"Condensed", "Regular", "SemiBold", "Black"}));
    auto layersOf = [&](const char* name) {
        // A set is used because the question is which layers exist, not their order.
        std::set<std::string> out;
        for (const ts::Layer& l : glyphNamed(*p->font, name)->tsData()->layers)
            out.insert(l.name);
        return out;
    };
    EXPECT_EQ(layersOf("A"), (std::set<std::string>{"Regular", "SemiBold", "Black"}));
    // B varies but gets no SemiBold layer: a master found in one glyph of twelve is reported in
    // the log and not spread to the others.
    EXPECT_EQ(layersOf("B"), (std::set<std::string>{"Regular", "Black"}));
    EXPECT_EQ(layersOf("l1"), (std::set<std::string>{"Regular", "Condensed", "Black"})) << "Black is completed";
    EXPECT_EQ(layersOf("l2"), (std::set<std::string>{"Regular"})) << "a glyph that does not vary";
    // The completed layer has no tuple behind it, so it repeats the default outline.
    EXPECT_EQ(nodesOf(*glyphNamed(*p->font, "l1")->findLayer("Black")),
              nodesOf(*glyphNamed(*p->font, "l1")->findLayer("Regular")));
    EXPECT_NE(log.str().find("'SemiBold' is found in 1 of 12"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("'Condensed' is found in 1 of 12"), std::string::npos) << log.str();
}

TEST(GlyphVariations, DebianVariableFontMatchesTheInstancer)
{
    const std::string font = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
    const std::string data = bytesOf(font);
    ASSERT_FALSE(data.empty()) << "fonts-inter-variable";
    auto p = readWithParser(data);
    const ts::Axes& axes = p->style->axes;
    std::vector<std::string> names;
    for (const ts::Master& m : axes.masters)
        names.push_back(m.name);
    ASSERT_EQ(names.size(), 3u);
    // The default master sits in the middle, so the outer two, 0 and 2, are the ones compared with
    // the instancer.
    EXPECT_EQ(axes.defaultLayerName, names[1]);

    Opened o(data);
    ot::tGvar* gvar = o.gvar();
    ASSERT_NE(gvar, nullptr);
    gvar->get(nullptr);
    // The first two locations test the layers made by the reader, and 0.37 tests interpolation
    // away from any master.
    const std::vector<ts::DesignPosition> locations = {ts::DesignPosition(axes.masters[0].normalizedPosition),
                                                       ts::DesignPosition(axes.masters[2].normalizedPosition), {0.37}};
    const auto expected = instances(font, locations);
    ASSERT_FALSE(expected.empty()) << "instancer oracle";
    size_t compared = 0, wrong = 0;
    for (size_t j = 0; j < o.glyf->glyphs.size(); ++j) {
        ts::Glyph* g = o.glyf->glyphs[j];
        if (!g)
            continue;
        ts::Glyph* read = glyphNamed(*p->font, g->name);
        ASSERT_NE(read, nullptr) << g->name;
        for (size_t k = 0; k < locations.size(); ++k) {
            auto e = expected.find({int(k), int(j)});
            ASSERT_NE(e, expected.end()) << g->name;
            std::string diff;
            if (k < 2) {
                // The second location belongs to master 2, since the default was left out of the
                // list.
                const ts::Layer* layer = read->findLayer(names[k == 0 ? 0 : 2]);
                if (!layer) {
                    // A glyph without variations keeps its one layer, which is then the answer.
                    layer = read->findLayer(names[1]);
                    if (read->tsData()->layers.size() != 1)
                        diff = "no master layer";
                }
                if (diff.empty())
                    diff = layerDiff(*layer, e->second, g->ttData());
            } else {
                auto tuples = gvar->tuples.find(uint32_t(j));
                ts::Layer layer("x");
                // A glyph without an entry is interpolated from an empty list of tuples and has to
                // match the instancer as well.
                ot::tGvar::interpolate_tuples(layer, g, g->ttData(), 1,
                                              tuples != gvar->tuples.end() ? tuples->second
                                                                           : std::vector<ot::GvarTuple>(),
                                              locations[k]);
                diff = layerDiff(layer, e->second, g->ttData());
            }
            ++compared;
            // The counter is raised only for a real difference, and the first five are reported in
            // full so that a broad failure does not flood the output.
            if (!diff.empty() && ++wrong <= 5)
                ADD_FAILURE() << g->name << " at location " << k << ": " << diff;
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << compared;
    // The lower bound keeps the test from passing on a font in which hardly any glyph was
    // compared.
    EXPECT_GT(compared, 7000u);
}
