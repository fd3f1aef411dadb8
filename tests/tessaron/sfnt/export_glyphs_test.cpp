// The export glyph set: cubic fonts converted to TrueType, excluded glyphs, component users kept,
// colour indexes renumbered, existing TrueType records written as they are.
#include "read_package.h"
#include "sfnt_test_util.h"
#include <unistd.h>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using namespace sfnttest;

namespace {

// Glyphs FreeType could not load, or -1 when the font does not open.
int freetypeFailures(std::string const& data)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return -1;
    FT_Face face;
    // The count starts at -1 and becomes 0 once the face opens, so a font that FreeType rejects
    // can't pass the callers' comparison with 0.
    int bad = -1;
    // FreeType does not copy a memory face, so the bytes must outlive it; the caller's string
    // does. The call returns 0 on success, hence the negation.
    if (!FT_New_Memory_Face(lib, reinterpret_cast<FT_Byte const*>(data.data()), FT_Long(data.size()), 0, &face)) {
        bad = 0;
        // FT_LOAD_NO_SCALE loads in font units, so no pixel size has to be set first. It also
        // turns hinting off: the count covers glyphs whose outlines can't be read, not glyph
        // programs that fail when run.
        for (FT_Long i = 0; i < face->num_glyphs; ++i)
            if (FT_Load_Glyph(face, FT_UInt(i), FT_LOAD_NO_SCALE)) ++bad;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return bad;
}

// Builds a glyph with an advance of 500 and appends it to the font's list. The returned pointer is
// the one in the list, so callers go on setting flags, values and components in place. The font's
// maps are not updated here; callers run rebuildMaps() after their last addition.
ts::Glyph* addGlyph(ts::Font* f, std::string const& name, bool withSquare)
{
    ts::Glyph* g = new ts::Glyph(name);
    g->advanceWidth = 500;
    if (withSquare) {
        ts::Contour c;
        // The Move node is itself the first corner and no closing node is added, so the square has
        // exactly four nodes. The tests below rely on that number when they count TrueType points.
        c.nodes.push_back(ts::Node(ts::Node::Move, {0, 0}));
        c.nodes.push_back(ts::Node(ts::Node::On, {0, 100}));
        c.nodes.push_back(ts::Node(ts::Node::On, {100, 100}));
        c.nodes.push_back(ts::Node(ts::Node::On, {100, 0}));
        ts::Shape s;
        s.contours.push_back(c);
        // Without the square the glyph gets no outline record from this helper, which leaves it
        // free to be a pure composite or an empty glyph.
        g->tsDataCreate()->addShape(s);
    }
    f->glyphs.push_back(g);
    return g;
}

} // namespace

TEST(ExportGlyphs, CubicFontsBecomeTrueTypeWithinTheTolerance)
{
    char const* fonts[] = {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                           "/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf"};
    for (char const* path : fonts) {
        auto p = readPackage(path);
        std::stringstream out;
        ot::Writer w(*p, &out);
        ot::Writer::Settings s;
        // For a TrueType font fontTools takes the glyph names from the post table. The script
        // pairs the glyphs of both fonts by name, so the names have to be in the written file.
        s.glyphNames = 1;
        // One unit of curve deviation plus up to half a unit of rounding makes 1.5, which stays
        // under the 2.0 that the script allows for the edges of the boxes.
        s.tolerance = 1.0;
        ASSERT_TRUE(w.go(s, false)) << path;
        // The process id keeps test processes that run side by side from overwriting each other's
        // files. Within this loop the second font reuses the name of the first.
        std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_export_cubic.ttf";
        writeFile(file, out.str());
        EXPECT_EQ(freetypeFailures(out.str()), 0) << path;
        // OTS reports a rejected font through its exit status, so the output can be thrown away. A
        // missing tool also gives a status other than 0 and fails the check.
        std::string ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
        EXPECT_EQ(std::system(ots.c_str()), 0) << path;
        // Exact curve boxes within the tolerance plus rounding; areas within a small share.
        std::string verdict = python(
            "from fontTools.ttLib import TTFont\n"
            "from fontTools.pens.boundsPen import BoundsPen\n"
            "from fontTools.pens.areaPen import AreaPen\n"
            "a = TTFont('" + std::string(path) + "'); b = TTFont('" + file + "')\n"
            "print('glyf', 'glyf' in b and 'CFF ' not in b)\n"
            "print('order', a.getGlyphOrder() == b.getGlyphOrder())\n"
            "print('advances', all(a['hmtx'][n][0] == b['hmtx'][n][0] for n in a.getGlyphOrder()))\n"
            "ga, gb = a.getGlyphSet(), b.getGlyphSet()\n"
            "bad = []\n"
            "for n in a.getGlyphOrder():\n"
            "    pa, pb = BoundsPen(ga), BoundsPen(gb)\n"
            "    ga[n].draw(pa); gb[n].draw(pb)\n"
            "    if (pa.bounds is None) != (pb.bounds is None): bad.append(n); continue\n"
            "    if pa.bounds and max(abs(x - y) for x, y in zip(pa.bounds, pb.bounds)) > 2.0: bad.append(n); continue\n"
            "    aa, ab = AreaPen(ga), AreaPen(gb)\n"
            "    ga[n].draw(aa); gb[n].draw(ab)\n"
            "    if abs(abs(aa.value) - abs(ab.value)) > 0.01 * abs(aa.value) + 50: bad.append(n)\n"
            "print('outlines', bad[:5])\n");
        // Areas are compared without their sign, since this export does not ask to keep the
        // contour direction. The allowance is 1 % plus 50: an area of 100000 may differ by 1050.
        // At most five failing names are printed.
        EXPECT_EQ(verdict, "glyf True\norder True\nadvances True\noutlines []\n") << path;
    }
}

TEST(ExportGlyphs, QuadraticOutlinesRegeneratedMatchTheirSource)
{
    // Without their TrueType records the glyphs are made again from their outline layers.
    char const* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto p = readPackage(path);
    size_t withOutline = 0;
    for (ts::Glyph* g : p->font->glyphs) {
        // As long as a glyph has this record, the writer can pass it through and the outline layer
        // would not be tested.
        g->killData(ts::dtTrueType);
        if (g->tsData()) ++withOutline;
    }
    // Makes sure that the outline layers were really filled by the reader. Otherwise dropping the
    // TrueType records would leave the export nothing to work from.
    ASSERT_GT(withOutline, 1000u);
    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    // The script compares signed areas here, so a contour written in the opposite direction would
    // count as a difference.
    s.keepDirection = true;
    ASSERT_TRUE(w.go(s, false));
    std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_export_quadratic.ttf";
    writeFile(file, out.str());
    EXPECT_EQ(freetypeFailures(out.str()), 0);
    std::string ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
    EXPECT_EQ(std::system(ots.c_str()), 0);
    std::string verdict = python(
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.recordingPen import DecomposingRecordingPen\n"
        "a = TTFont('" + std::string(path) + "'); b = TTFont('" + file + "')\n"
        "print('order', a.getGlyphOrder() == b.getGlyphOrder())\n"
        "ga, gb = a.getGlyphSet(), b.getGlyphSet()\n"
        // Contours compared as point sets (the reader may start a contour elsewhere); DejaVu has
        // contours of a single point, which export leaves out, and contours of off-curve points only,
        // which get one rounded on-curve point on reading; areas give the order of the points.
        "from fontTools.pens.areaPen import AreaPen\n"
        "def contours(v):\n"
        "    out, cur = [], []\n"
        "    for op, pts in v:\n"
        "        if op == 'moveTo': cur = list(pts)\n"
        "        elif op in ('closePath', 'endPath'):\n"
        "            if len(set(cur)) > 1: out.append(tuple(sorted(set(cur))))\n"
        "        else: cur += [p for p in pts if p is not None]\n"
        "    return sorted(out)\n"
        // A few DejaVu glyphs have a box or side bearing that disagrees with their points; the
        // reader moves those outlines, so they are left out here.
        "def odd(n):\n"
        "    g = a['glyf'][n]\n"
        "    if g.numberOfContours == 0: return False\n"
        "    lo = min(x for x, y in g.getCoordinates(a['glyf'])[0])\n"
        "    return a['hmtx'][n][1] != lo or g.xMin != lo\n"
        "bad = []\n"
        "for n in a.getGlyphOrder():\n"
        "    if odd(n): continue\n"
        "    pa, pb = DecomposingRecordingPen(ga), DecomposingRecordingPen(gb)\n"
        "    ga[n].draw(pa); gb[n].draw(pb)\n"
        "    aa, ab = AreaPen(ga), AreaPen(gb)\n"
        "    ga[n].draw(aa); gb[n].draw(ab)\n"
        "    ca, cb = contours(pa.value), contours(pb.value)\n"
        "    sa, sb = set(p for c in ca for p in c), set(p for c in cb for p in c)\n"
        "    if len(ca) != len(cb) or not sa <= sb or len(sb - sa) > len(ca) or abs(aa.value - ab.value) > 1e-3 * abs(aa.value) + 1e-6: bad.append(n)\n"
        "print('outlines', len(bad), bad[:4])\n");
    // A glyph passes when the contour counts agree, no source point is lost and the export adds at
    // most one point per contour. With two contours, for example, two extra points are accepted
    // and three are not.
    EXPECT_EQ(verdict, "order True\noutlines 0 []\n");
}

// Six glyphs go in and five come out. Two carry the no_export flag, but one of them is still
// needed by a composite, so "gone" is the one left out.
TEST(ExportGlyphs, ExcludedGlyphsComponentUsersAndColourIndexes)
{
    ts::Package p(new ts::Style, new ts::Font);
    // The style and the font live on after these calls, because the package holds them: the test
    // goes on working with p.font.
    p.style->remove();
    p.font->remove();
    ts::Font* f = p.font;
    // Added first because glyph 0 of a TrueType font is the .notdef glyph.
    addGlyph(f, ".notdef", true);
    ts::Glyph* base = addGlyph(f, "base", true);
    base->flags["no_export"] = true;
    addGlyph(f, "gone", true)->flags["no_export"] = true;
    ts::Glyph* comp = addGlyph(f, "comp", false);
    // Unscaled, and moved 10 units to the right. This reference is what keeps "base" in the export
    // in spite of its flag.
    comp->components.emplace_back("base", ts::Matrix(1, 0, 0, 1, 10, 0));
    ts::Glyph* colour = addGlyph(f, "colour", true);
    colour->values["color_index"] = 3; // names "comp"
    // The same number under another key shows that the renumbering touches color_index and not
    // just any value that looks like a glyph index.
    colour->values["other"] = 3;
    addGlyph(f, "odd", true)->values["color_index"] = 99; // outside the font: left alone
    // The glyphs were pushed straight into the list, so the maps have to catch up before a
    // component can be looked up by its name.
    f->rebuildMaps();

    std::stringstream out;
    ot::Writer w(p, &out);
    ot::FontFile file(&out);
    ot::Writer::Settings s;
    s.keepDirection = true;
    // makeTables leaves the tables in the FontFile as objects, so the export's glyphs can be
    // examined directly, without writing a font and parsing it again.
    ASSERT_TRUE(w.makeTables(s, file));
    auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), false));
    ASSERT_TRUE(glyf);
    std::vector<std::string> names;
    for (ts::Glyph* g : glyf->glyphs) names.push_back(g->name);
    EXPECT_EQ(names, (std::vector<std::string>{".notdef", "base", "comp", "colour", "odd"}));
    // The indexes were .notdef 0, base 1, gone 2, comp 3. Without "gone" comp moves to 2, and the
    // reference has to follow it.
    EXPECT_EQ(glyf->glyphs[3]->values["color_index"], 2);
    EXPECT_EQ(glyf->glyphs[3]->values["other"], 3);
    EXPECT_EQ(glyf->glyphs[4]->values["color_index"], 99);
    // The composite stays a composite; the outline glyphs got their points.
    EXPECT_EQ(glyf->glyphs[2]->components.size(), 1u);
    EXPECT_EQ(glyf->glyphs[1]->ttData()->points.size(), 4u);
    // The font's own glyphs were not touched.
    EXPECT_FALSE(base->ttData());
    // The renumbering took place on the export's own glyph objects: theirs says 2, the font's
    // still says 3.
    EXPECT_EQ(colour->values["color_index"], 3);
}

TEST(ExportGlyphs, ExistingTrueTypeRecordsAreKeptUnlessDecomposed)
{
    ts::Package p(new ts::Style, new ts::Font);
    p.style->remove();
    p.font->remove();
    ts::Font* f = p.font;
    addGlyph(f, ".notdef", false);
    ts::Glyph* a = addGlyph(f, "a", true);
    // A TrueType record that disagrees with the outline: kept as it is.
    ts::TrueTypeData* tt = a->ttDataCreate();
    tt->state = ts::TrueTypeData::sValid;
    // Three points at x = 0, 7 and 14, against the four corners of the outline. The number of
    // points alone then tells which source the export used.
    for (int i = 0; i < 3; ++i) {
        ts::TrueTypePoint q;
        q.x = int16_t(i * 7);
        q.flags = ts::TrueTypePoint::onCurve;
        tt->points.push_back(q);
    }
    // Holds the index of the last point of each contour: one contour, made of points 0 to 2.
    tt->endpoint = {2};
    ts::Glyph* c = addGlyph(f, "c", true); // own outline and a component: always flattened
    c->components.emplace_back("a", ts::Matrix());
    // The record is marked valid, but a glyf entry holds either contours or components, not both.
    // A glyph with its own outline and a component therefore can't go out as it stands.
    c->ttDataCreate()->state = ts::TrueTypeData::sValid;
    f->rebuildMaps();

    std::stringstream out;
    ot::Writer w(p, &out);
    ot::FontFile file(&out);
    ot::Writer::Settings s;
    s.keepDirection = true;
    w.makeTables(s, file);
    auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), false));
    ASSERT_TRUE(glyf);
    EXPECT_EQ(glyf->glyphs[1]->ttData()->points.size(), 3u);
    EXPECT_EQ(glyf->glyphs[2]->ttData()->state, ts::TrueTypeData::sDecomposed);
    // Flattening takes a's outline and not its three-point record, which would have given 4 + 3 =
    // 7 points.
    EXPECT_EQ(glyf->glyphs[2]->ttData()->points.size(), 8u); // its square and a's square
}

TEST(ExportGlyphs, CffOutlinesGoThroughTheCffTable)
{
    char const* path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    auto p = readPackage(path);
    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::Writer::Settings s;
    s.cff = true;
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, false));
    std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_export_cff.otf";
    writeFile(file, out.str());
    EXPECT_EQ(freetypeFailures(out.str()), 0);
    std::string ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
    EXPECT_EQ(std::system(ots.c_str()), 0);
    // Advances are compared by position and not by name, so the two fonts may name their glyphs
    // differently. The value 0x5000 is version 0.5 of maxp, the short form for CFF fonts, which
    // holds little more than the number of glyphs.
    std::string verdict = python(
        "from fontTools.ttLib import TTFont\n"
        "a = TTFont('" + std::string(path) + "'); b = TTFont('" + file + "')\n"
        "print('CFF ' in b and 'glyf' not in b, b['maxp'].tableVersion == 0x5000, b['head'].lowestRecPPEM)\n"
        "print(len(a.getGlyphOrder()) == len(b.getGlyphOrder()))\n"
        "print(all(a['hmtx'][n][0] == b['hmtx'][m][0] for n, m in zip(a.getGlyphOrder(), b.getGlyphOrder())))\n");
    EXPECT_EQ(verdict, "True True 3\nTrue\nTrue\n");
}

TEST(ExportGlyphs, ConsoleProgressOfLargeTrueTypeExports)
{
    // The two counts lie on either side of the limit: 10000 glyphs print nothing, 10001 print both
    // lines. The eleven marks match the multiples of 1000 among the indexes 0 to 10000.
    for (int count : {10001, 10000}) {
        ts::Package p(new ts::Style, new ts::Font);
        p.style->remove();
        p.font->remove();
        for (int i = 0; i < count; ++i) addGlyph(p.font, "g" + std::to_string(i), false);
        p.font->rebuildMaps();
        std::stringstream out;
        ot::Writer w(p, &out);
        ot::FontFile file(&out);
        std::ostringstream console;
        // The old buffer has to be put back before console goes out of scope, or std::cout would
        // go on writing to a destroyed one. It is restored ahead of the check, so a failure
        // message reaches the real output.
        std::streambuf* saved = std::cout.rdbuf(console.rdbuf());
        w.makeTables(ot::Writer::Settings(), file);
        std::cout.rdbuf(saved);
        // One mark per thousand glyphs in each pass: outlines, then instructions.
        EXPECT_EQ(console.str(), count > 10000 ? "Preparing glyphs  : " + std::string(11, '-') + "\n" +
                                                     "Autohinting glyphs: " + std::string(11, '=') + "\n"
                                               : "")
            << count;
    }
}

// The export glyphs share the font's outline records: after writing, each record is the font's
// alone again, the font's TrueType records are untouched by the records export prepares, and a
// second export writes the same tables.
TEST(ExportGlyphs, OutlineRecordsAreSharedAndLeftAsTheyWere)
{
    auto p = readPackage("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    // Kept in the order of the glyph list, with 0 for a glyph without a record; the loop at the
    // end walks the list in the same order.
    std::vector<size_t> pointsBefore;
    for (ts::Glyph const* g : p->font->glyphs) pointsBefore.push_back(g->ttData() ? g->ttData()->points.size() : 0);
    // Each call makes a new writer over the same package, so anything an export left behind in the
    // font would show up in the next one.
    auto write = [&](bool cff) {
        std::stringstream out;
        ot::Writer w(*p, &out);
        ot::Writer::Settings s;
        s.cff = cff;
        s.composites = 4;  // every composite decomposed: export rewrites those TrueType records
        s.silent = true;
        EXPECT_TRUE(w.go(s, true));
        return out.str();
    };
    // Every table but head, whose modification date follows the clock.
    auto tables = [](std::string const& font) {
        std::map<std::string, std::string> out;
        uint16_t const count = get16(font, 4);
        for (uint16_t i = 0; i < count; ++i) {
            // After the 12-byte header the table directory has 16-byte records: the tag at 0, a
            // checksum at 4, the offset at 8 and the length at 12. The record of the third table,
            // for example, starts at 12 + 32 = 44.
            size_t const at = 12 + 16u * i;
            std::string const tag = font.substr(at, 4);
            if (tag != "head") out[tag] = font.substr(get32(font, at + 8), get32(font, at + 12));
        }
        return out;
    };
    for (bool cff : {false, true}) {
        auto const first = tables(write(cff));
        // Two empty maps would also be equal, so the comparison below means something only when
        // tables were found.
        EXPECT_GT(first.size(), 6u);
        EXPECT_TRUE(tables(write(cff)) == first) << cff;
    }
    size_t i = 0, composites = 0;
    for (ts::Glyph const* g : p->font->glyphs) {
        EXPECT_EQ(g->ttData() ? g->ttData()->points.size() : 0, pointsBefore[i++]) << g->name;
        ts::TessaronData const* d = g->tsData();
        if (!d) continue;
        // A count above 1 would mean that an export glyph still holds on to the shared record
        // although its writer is gone.
        EXPECT_EQ(d->refCount(), 1) << g->name;
        ts::Layer const* body = d->bodyLayer();
        if (!g->components.empty() || (body && !body->components.empty())) ++composites;
    }
    // Shows that the font has enough composites for the decomposing setting to have had real work
    // to do.
    EXPECT_GT(composites, 100u);
}
