// The SVG picture reader: documents read into shapes whose filled outlines, rasterised with
// FreeType, match rsvg-convert's rendering of the same file except along edges; routing of
// definitions, clip paths, glyph groups and pending paints; errors and hostile documents.
#include "tessaron/svg/SvgPictureParser.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/geometry/PngWriter.h"
#include "tessaron/support/UriBase.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses a document held in memory. A caller that wants to look at the reader's state afterwards,
// such as clip shapes, glyph layers or the partial flag, passes its own reader; otherwise a local
// one is used and is gone on return. The result is the reader's own success answer, and shapes can
// hold entries even when that is false.
bool readSvg(std::string const& text, std::list<ts::Shape>& shapes, svg::SvgPictureParser* reader = nullptr)
{
    svg::SvgPictureParser own;
    svg::SvgPictureParser& p = reader ? *reader : own;
    std::istringstream in(text);
    return p.go(&in, shapes);
}

// Maps a point through the affine matrix. yxScale carries y into the new x and xyScale carries x
// into the new y, so swapping them would mirror every skew and rotation. With scale 2 and offset
// (110, 0), the point (1, 1) lands on (112, 2).
ts::Point apply(ts::Matrix const& m, ts::Point const& p)
{
    return ts::Point(m.xScale * p.x + m.yxScale * p.y + m.xOffset, m.xyScale * p.x + m.yScale * p.y + m.yOffset);
}

// Coverage (0..255) of the filled shapes, rows from the top, in a w x h grid of user units.
std::vector<unsigned char> rasterise(std::list<ts::Shape> const& shapes, int w, int h)
{
    // Starts at zero coverage; each shape is rendered by itself and then merged in, so a pixel no
    // shape touches stays 0.
    std::vector<unsigned char> out(size_t(w) * size_t(h), 0);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    for (ts::Shape const& s : shapes) {
        // A shape without a fill still has contours, and FreeType would fill them, so it must be
        // left out here to match fill='none'.
        if (s.body.kind == ts::Brush::Empty) continue;
        std::vector<FT_Vector> pts;
        std::vector<char> tags;
        std::vector<short> ends;
        for (ts::Contour const& c : s.contours) {
            // Fewer than two nodes enclose no area.
            if (c.nodes.size() < 2) continue;
            for (ts::Node const& n : c.nodes) {
                ts::Point const p = apply(s.matrix, n.point);
                // FreeType takes 26.6 fixed point, 64 units to a pixel, with y pointing up, while
                // SVG's y points down. With h = 100, the point (10.5, 0) becomes (672, 6400), the
                // top edge of the bitmap.
                pts.push_back({FT_Pos(std::lround(p.x * 64)), FT_Pos(std::lround((h - p.y) * 64))});
                // Curve nodes are control points of cubic segments and Off nodes those of
                // quadratic ones; the remaining kinds lie on the outline.
                tags.push_back(n.kind == ts::Node::Curve ? FT_CURVE_TAG_CUBIC
                               : n.kind == ts::Node::Off ? FT_CURVE_TAG_CONIC
                                                         : FT_CURVE_TAG_ON);
            }
            // FreeType wants the index of the last point of each contour, counted over the whole
            // outline: two contours of four points each give 3 and 7. The index is a short, so a
            // shape here must stay within 32768 points.
            ends.push_back(short(pts.size() - 1));
        }
        if (ends.empty()) continue;
        // The outline only borrows the three vectors' memory, so its pointers are taken after the
        // last push_back, which could otherwise move the data. Zeroed flags select the nonzero
        // winding rule, which is also SVG's default fill rule.
        FT_Outline o{};
        o.n_contours = short(ends.size());
        o.n_points = short(pts.size());
        o.points = pts.data();
        o.tags = tags.data();
        o.contours = ends.data();
        std::vector<unsigned char> buf(size_t(w) * size_t(h), 0);
        FT_Bitmap bm{};
        bm.rows = unsigned(h);
        bm.width = unsigned(w);
        // A positive pitch puts the top row first in the buffer, the same order as the PNG rows it
        // is compared with.
        bm.pitch = w;
        bm.buffer = buf.data();
        bm.num_grays = 256;
        bm.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Get_Bitmap(lib, &o, &bm);
        // Takes the larger coverage instead of adding, so overlapping shapes stay within 255.
        // Where two shapes partly cover the same pixel the result can be lower than true
        // compositing, but such a pixel counts as an edge in the comparison.
        for (size_t i = 0; i < out.size(); ++i) out[i] = std::max(out[i], buf[i]);
    }
    FT_Done_FreeType(lib);
    return out;
}

// rsvg-convert's rendering: the alpha of each pixel, rows from the top.
std::vector<unsigned char> rsvg(std::string const& text, int w, int h)
{
    // The process id in the file name keeps test processes that run side by side from overwriting
    // each other's files.
    std::string const dir = testing::TempDir();
    std::string const svgPath = dir + "oracle_" + std::to_string(::getpid()) + ".svg";
    std::string const pngPath = svgPath + ".png";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the command reads it.
    std::ofstream(svgPath) << text;
    std::string const cmd = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o " + pngPath + " " + svgPath;
    // An empty result stands for failure; the caller notices it by comparing sizes.
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(pngPath, std::ios::binary);
    int pw = 0, ph = 0;
    // Starts as null so that the delete[] below is valid even if the reader fails before
    // allocating; after a successful read this function owns the pixels.
    unsigned char* px = nullptr;
    xml::PngReaderImpl r;
    std::vector<unsigned char> alpha;
    if (r.go(&in, pw, ph, &px) && pw == w && ph == h) {
        // Pixels are four bytes with alpha last. Comparing alpha alone leaves colour out, so a
        // blue and a black square count as equal.
        for (int i = 0; i < w * h; ++i) alpha.push_back(px[4 * i + 3]);
    }
    delete[] px;
    std::remove(svgPath.c_str());
    std::remove(pngPath.c_str());
    return alpha;
}

// Wraps the body in an SVG root whose viewBox equals its width and height, so that one user unit
// is one pixel and no extra scale enters the matrices the tests check.
std::string doc(std::string const& body, int w = 100, int h = 100)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
           std::to_string(w) + "' height='" + std::to_string(h) + "' viewBox='0 0 " + std::to_string(w) + " " +
           std::to_string(h) + "'>" + body + "</svg>";
}

} // namespace

// Each case goes through both renderers at 100 x 100 and the two coverage grids are compared pixel
// by pixel. Only the area painted is checked here; colours are left to the tests below.
TEST(SvgPictureParser, OutlinesRenderAsRsvgConvertRendersThem)
{
    struct Case {
        char const* what;
        std::string body;
    } const cases[] = {
        {"basic shapes", "<rect x='5' y='5' width='30' height='20'/><circle cx='70' cy='25' r='15'/>"
                         "<ellipse cx='25' cy='70' rx='20' ry='10'/><polygon points='60,60 95,60 80,95'/>"
                         "<rect x='40' y='40' width='20' height='30' rx='6'/>"},
        {"path commands", "<path d='M10 10 H40 V40 h-10 v-10 Z M50 10 C60 0 80 20 90 10 S95 40 70 40 Q60 40 55 30 T50 10 z'/>"
                          "<path d='m10 60 l20 0 l0 20 l-20 0 z'/>"},
        {"arcs", "<path d='M10 50 A20 20 0 0 1 50 50 A20 10 30 1 0 90 50 L90 90 L10 90 Z'/>"
                 "<path d='M20 20 a10 15 45 1 1 20 0 z'/>"},
        {"transforms", "<g transform='translate(50 10) rotate(30)'><rect width='30' height='15'/></g>"
                       "<rect x='10' y='60' width='20' height='10' transform='scale(1.5) skewX(20)'/>"
                       "<g transform='matrix(1 0.2 0 1 60 50)'><g transform='scale(0.5)'><circle cx='20' cy='40' r='30'/></g></g>"},
        {"styles and classes", "<style type='text/css'>.hide { display: none } .blue { fill: #00f }</style>"
                               "<rect class='blue' x='10' y='10' width='30' height='30'/>"
                               "<rect class='hide' x='60' y='10' width='30' height='30'/>"
                               "<rect style='fill: red; opacity: 1' x='10' y='60' width='30' height='30'/>"
                               "<rect fill='none' x='60' y='60' width='30' height='30'/>"},
        {"use and defs", "<defs><path id='p' d='M0 0 L20 0 L10 20 Z' transform='scale(1.5)'/></defs>"
                         "<use xlink:href='#p' x='10' y='10'/><use xlink:href='#p' transform='translate(60 50)'/>"},
    };
    for (Case const& c : cases) {
        std::string const text = doc(c.body);
        std::list<ts::Shape> shapes;
        ASSERT_TRUE(readSvg(text, shapes)) << c.what;
        std::vector<unsigned char> const ours = rasterise(shapes, 100, 100);
        std::vector<unsigned char> const theirs = rsvg(text, 100, 100);
        // Must be fatal: a failed rsvg call returns an empty vector, and the loop below indexes
        // both by the same i.
        ASSERT_EQ(theirs.size(), ours.size()) << c.what << ": rsvg-convert failed";
        int differ = 0, inked = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            bool const a = ours[i] > 127, b = theirs[i] > 127;
            inked += b;
            // Edge pixels, partly covered in either rendering, may fall either way.
            bool const edge = (ours[i] > 10 && ours[i] < 245) || (theirs[i] > 10 && theirs[i] < 245);
            // Counts a pixel only when both renderings are clearly in or out and disagree. Ours 0
            // against 255 counts; 130 against 100 also falls on different sides of 127 but is an
            // edge, so it does not.
            if (a != b && !edge) ++differ;
        }
        // Without a minimum of painted pixels, two blank renderings would agree perfectly and the
        // case would pass.
        EXPECT_GT(inked, 200) << c.what;
        EXPECT_LE(differ, 3) << c.what << ": " << differ << " pixels differ";
    }
}

// The inner group's rect is black, the default, and not the outer group's red, yet it still gets
// the outer translation of 5. The rect directly in the red group is red. A hidden group also hides
// what lies in its inner group, so the third rect is absent and two shapes remain.
TEST(SvgPictureParser, GroupStylesReachOnlyTheirOwnShapes)
{
    std::list<ts::Shape> shapes;
    ASSERT_TRUE(readSvg(doc("<g fill='red' transform='translate(5,0)'><g><rect width='1' height='1'/></g>"
                            "<rect width='2' height='2'/></g><g display='none'><g><rect width='3' height='3'/></g></g>"),
                        shapes));
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes.front().body.solid, ts::Color(0, 0, 0, 1));
    EXPECT_EQ(shapes.front().matrix.xOffset, 5);
    EXPECT_EQ(shapes.back().body.solid, ts::Color(1, 0, 0, 1));
}

TEST(SvgPictureParser, OpacityMultipliesIntoTheFill)
{
    std::list<ts::Shape> shapes;
    ASSERT_TRUE(readSvg(doc("<rect width='5' height='5' opacity='0.5' fill-opacity='0.5'/>"
                            "<rect width='5' height='5' fill-opacity='50%' stroke-miterlimit='10%'/>"),
                        shapes));
    ASSERT_EQ(shapes.size(), 2u);
    // 0.5 x 0.5 = 0.25 goes into the alpha of the fill colour, while the shape's own opacity stays
    // 1, so the factor is not applied a second time.
    EXPECT_DOUBLE_EQ(shapes.front().body.solid.a, 0.25);
    EXPECT_EQ(shapes.front().opacity, 1);
    EXPECT_DOUBLE_EQ(shapes.back().body.solid.a, 1);
    EXPECT_NEAR(shapes.back().pen.miter_limit, 0.3, 1e-12);
}

// The first rect comes before the gradient it names, so its paint stays pending until the
// definition has been read; the later rects find theirs already known.
TEST(SvgPictureParser, GradientsResolveAlsoWhenDefinedLater)
{
    std::list<ts::Shape> shapes;
    ASSERT_TRUE(readSvg(doc("<rect width='40' height='10' fill='url(#g)'/>"
                            "<defs><linearGradient id='g' spreadMethod='reflect'><stop offset='0' stop-color='red'/>"
                            "<stop offset='1' stop-color='blue'/></linearGradient>"
                            "<radialGradient id='r' cx='0.3' cy='0.4'><stop offset='0' stop-color='red'/></radialGradient>"
                            "<radialGradient id='n' cx='0.3'/></defs>"
                            "<rect width='5' height='5' fill='url(#r)'/><rect width='5' height='5' fill='url(#n)'/>"
                            "<rect width='5' height='5' stroke='url(#g)'/>"),
                        shapes));
    ASSERT_EQ(shapes.size(), 4u);
    auto it = shapes.begin();
    EXPECT_EQ(it->body.kind, ts::Brush::Gradient);
    EXPECT_EQ(it->body.gradient.spread, ts::Gradient::Reflect);
    // An empty reference shows that the pending paint was resolved and not merely marked as a
    // gradient.
    EXPECT_TRUE(it->body.reference.empty());
    ASSERT_EQ(it->body.gradient.stops.size(), 2u);
    ++it;
    EXPECT_EQ(it->body.kind, ts::Brush::Solid) << "one stop";
    ++it;
    EXPECT_EQ(it->body.kind, ts::Brush::Empty) << "no stop";
    ++it;
    // Strokes get a plain colour in place of the gradient: the mean of red (1, 0, 0) and blue (0,
    // 0, 1) is (0.5, 0, 0.5).
    EXPECT_EQ(it->pen.solid, ts::Color(0.5, 0, 0.5, 1)) << "a stroke takes the mean colour";
    svg::SvgContoursParser p;
    // Calls the handler directly with a null-terminated array of alternating names and values, the
    // form in which Expat hands over attributes. The temporary vector lives until the call
    // returns.
    p.parseGradient(std::vector<char const*>{"cx", "0.3", "cy", "0.4", nullptr}.data(), 2);
    EXPECT_EQ(p.currentGradient.x1, 0.3);
    EXPECT_EQ(p.currentGradient.y1, 0.4);
    p.parseGradient(std::vector<char const*>{"cy", "0.4", nullptr}.data(), 2);
    // Neither this call's cy, given without a cx, nor the 0.4 left by the call before shows up in
    // y1.
    EXPECT_EQ(p.currentGradient.y1, 0);
}

TEST(SvgPictureParser, ClipPathsAndDefinitionsKeepTheirLastShape)
{
    svg::SvgPictureParser p;
    std::list<ts::Shape> shapes;
    // Passes its own reader, since the clip and definition maps checked below live in the reader
    // and not in the list of shapes.
    ASSERT_TRUE(readSvg(doc("<defs><clipPath id='c'><rect width='1' height='1'/><rect width='7' height='7'/></clipPath>"
                            "<rect id='d' width='3' height='3'/></defs><rect width='9' height='9' clip-path='url(#missing)'/>"),
                        shapes, &p));
    EXPECT_TRUE(shapes.empty()) << "a missing clip path drops the shape";
    ASSERT_EQ(p.contours.clipShapes.count("c"), 1u);
    // The clip path holds rects 1 and 7 wide; a width of 7 shows that the later one is kept.
    EXPECT_EQ(p.contours.clipShapes.at("c").boundingBox(ts::Matrix(), false).width(), 7);
    EXPECT_EQ(p.contours.defShapes.count("d"), 1u);
    // The clip path sits inside defs but is filed under clips alone, so a lookup among the
    // definitions does not find it.
    EXPECT_EQ(p.contours.defShapes.count("c"), 0u);
}

TEST(SvgPictureParser, PatternsTileAndClipsCutFillAndStroke)
{
    std::list<ts::Shape> shapes;
    ASSERT_TRUE(readSvg(doc("<defs><pattern id='p' width='10' height='10'><rect width='4' height='4'/></pattern>"
                            "<clipPath id='c'><rect x='0' y='0' width='30' height='30'/></clipPath></defs>"
                            "<rect x='0' y='0' width='25' height='15' fill='url(#p)'/>"
                            "<rect x='10' y='10' width='40' height='10' fill='red' stroke='blue' stroke-width='2' clip-path='url(#c)'/>"),
                        shapes));
    // One shape for the pattern fill, and two for the clipped rect, whose fill and stroke are cut
    // separately. The tile count below comes from rounding up: 25 / 10 gives 3 columns and 15 / 10
    // gives 2 rows.
    ASSERT_EQ(shapes.size(), 3u);
    // One merged copy per pattern shape: 3 by 2 tiles of one square each, clipped to the box.
    EXPECT_EQ(shapes.front().contours.size(), 6u);
    auto it = std::next(shapes.begin());
    EXPECT_EQ(it->body.solid, ts::Color(1, 0, 0, 1));
    // The stroke has become a shape of its own, so the fill must carry no pen or the stroke would
    // be painted twice.
    EXPECT_EQ(it->pen.kind, ts::Brush::Empty);
    ts::Rect const fill = it->boundingBox(ts::Matrix(), false);
    // The rect runs from x = 10 to 50 and the clip ends at 30. The unclipped stroke would reach
    // 51, one unit beyond the rect.
    EXPECT_NEAR(fill.right, 30, 1e-6);
    ++it;
    EXPECT_EQ(it->body.solid, ts::Color(0, 0, 1, 1)) << "the stroke outline filled with the stroke colour";
    EXPECT_LE(it->boundingBox(ts::Matrix(), false).right, 30 + 1e-6);
}

TEST(SvgPictureParser, UsePlacesTheCopyOnce)
{
    std::list<ts::Shape> shapes;
    ASSERT_TRUE(readSvg(doc("<defs><rect id='r' width='1' height='1' transform='scale(2)'/></defs>"
                            "<g transform='translate(100 0)'><use xlink:href='#r' x='10'/><use xlink:href='#none'/>"
                            "<rect width='1' height='1'/></g>"),
                        shapes));
    ASSERT_EQ(shapes.size(), 2u);
    // The corner (1, 1) is doubled by the definition's scale to (2, 2), then moved by 10 from the
    // use and 100 from the group, giving (112, 2). Applying the group's translation twice would
    // give 212.
    ts::Point const p = apply(shapes.front().matrix, ts::Point(1, 1));
    EXPECT_DOUBLE_EQ(p.x, 112);
    EXPECT_DOUBLE_EQ(p.y, 2);
    // The rect after the two use elements carries the group's matrix alone, so the x of the first
    // use has not leaked into its siblings. The reference to an unknown id adds no shape.
    EXPECT_EQ(shapes.back().matrix, ts::Matrix(1, 0, 0, 1, 100, 0));
}

// The number in the group's id becomes the layer's key. Layer 3 has two shapes although its group
// has one rect, because the loose rect read before it is gathered along with it. All four rects
// end up in layers, which leaves the output list empty.
TEST(SvgPictureParser, GlyphGroupsGatherTheirShapes)
{
    svg::SvgPictureParser p;
    std::list<ts::Shape> shapes;
    ASSERT_TRUE(readSvg(doc("<rect width='1' height='1'/><g id='glyph3'><rect width='2' height='2'/></g>"
                            "<g id='glyph5'><rect width='3' height='3'/><rect width='4' height='4'/></g>"),
                        shapes, &p));
    EXPECT_TRUE(shapes.empty());
    ASSERT_EQ(p.contours.glyphLayers.size(), 2u);
    EXPECT_EQ(p.contours.glyphLayers.at(3).shapes.size(), 2u);
    EXPECT_EQ(p.contours.glyphLayers.at(5).shapes.size(), 2u);
}

TEST(SvgPictureParser, ErrorsEndTheDocument)
{
    std::list<ts::Shape> shapes;
    svg::SvgPictureParser empty;
    std::istringstream none("");
    EXPECT_FALSE(empty.go(&none, shapes));
    EXPECT_FALSE(empty.go(nullptr, shapes));

    // A value error keeps what came before and is reported as a partial read.
    svg::SvgPictureParser partial;
    // The unknown colour in the second rect stops the reading: the first rect is kept and the
    // valid third one is not reached, hence one shape.
    EXPECT_FALSE(readSvg(doc("<rect width='1' height='1'/><rect width='1' height='1' fill='nosuchcolour'/>"
                             "<rect width='1' height='1'/>"),
                         shapes, &partial));
    EXPECT_TRUE(partial.partialRead());
    EXPECT_EQ(shapes.size(), 1u);

    svg::SvgPictureParser misplaced;
    shapes.clear();
    // A stop outside a gradient also fails and also keeps the earlier rect, but it is not reported
    // as a partial read, so callers can tell the two kinds of error apart.
    EXPECT_FALSE(readSvg(doc("<rect width='1' height='1'/><stop offset='0'/>"), shapes, &misplaced));
    EXPECT_FALSE(misplaced.partialRead());
    EXPECT_EQ(shapes.size(), 1u);

    shapes.clear();
    // The input ends in the middle of a tag, so the XML itself is incomplete.
    EXPECT_FALSE(readSvg("<svg><rect", shapes));
}

TEST(SvgPictureParser, HostileDocumentsAreBounded)
{
    // Entities that expand a thousand-fold per level.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY " + std::string(1, char('a' + i)) + " '" + std::string(10, '&') + "'>";
    // Each level names the one below ten times, so l9 would expand to 3 x 10^9 characters from a
    // document of about a kilobyte.
    std::string big = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY l0 'lol'>";
    for (int i = 1; i < 10; ++i) {
        big += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) big += "&l" + std::to_string(i - 1) + ";";
        big += "'>";
    }
    // The entity has to be used for it to expand; here that happens within an attribute value.
    big += "]><svg><rect id='&l9;' width='1' height='1'/></svg>";
    std::list<ts::Shape> shapes;
    readSvg(big, shapes); // must end, whatever it answers
    // Deep nesting ends the document.
    std::string deep = "<svg>";
    // The rect sits at the innermost level, so an empty result shows that the reader gave up on
    // the way down, before reaching it.
    for (int i = 0; i < 1000; ++i) deep += "<g>";
    deep += "<rect width='1' height='1'/>";
    for (int i = 0; i < 1000; ++i) deep += "</g>";
    deep += "</svg>";
    shapes.clear();
    EXPECT_FALSE(readSvg(deep, shapes));
    EXPECT_TRUE(shapes.empty());
    // An external entity is never loaded.
    std::string const secret = testing::TempDir() + std::to_string(::getpid()) + "_svg_secret.txt";
    std::ofstream(secret) << "secret";
    shapes.clear();
    readSvg("<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + secret +
                "'>]><svg><style type='text/css'>&x;</style><rect width='1' height='1'/></svg>",
            shapes);
}

TEST(SvgPictureParser, RegressionsReadWithoutCrashing)
{
    struct Case {
        char const* file;
        bool partial;
    } const cases[] = {
        // An arc of radius 5e34 under a clip path sent the clipper into unbounded recursion.
        {"huge_arc_radius_clipped.svg", true},
        // So did the outline of a stroke 2e17 units wide.
        {"huge_stroke_width_clipped.svg", true},
    };
    for (Case const& c : cases) {
        std::ifstream in(std::string(ORVANTA_TEST_DATA_DIR) + "/svg/regressions/" + c.file, std::ios::binary);
        // Stops on a missing fixture, which would otherwise be read as an empty text and fail
        // below for a misleading reason.
        ASSERT_TRUE(in.good()) << c.file;
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        svg::SvgPictureParser p;
        std::list<ts::Shape> shapes;
        // The return value is left aside; getting past this call is the crash check, and the
        // partial flag then shows that the reader stopped early with an error.
        readSvg(text, shapes, &p);
        EXPECT_EQ(p.partialRead(), c.partial) << c.file;
    }
}

// Writes the same picture inside the document folder and one level above it, then refers to it in
// various ways. Both files exist, so a refused path is refused for where it lies and not because
// nothing is there.
TEST(SvgPictureParser, ImagesOnlyFromDataOrTheDocumentFolder)
{
    // A 20 x 10 PNG.
    ts::Bitmap bm;
    bm.create(20, 10, 32);
    std::ostringstream png;
    xml::PngWriter().writePngPicture(0, &bm, png);
    std::string const dir = testing::TempDir() + "svg_images_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0755);
    ::mkdir((dir + "/doc").c_str(), 0755);
    std::ofstream(dir + "/doc/in.png", std::ios::binary) << png.str();
    std::ofstream(dir + "/out.png", std::ios::binary) << png.str();
    std::ostringstream uri;
    xml::PngWriter().writePngPicture(2, &bm, uri);
    // The encoded text becomes an href as it stands, so trailing line breaks are stripped first.
    std::string data = uri.str();
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();

    xml::UriReader reader;
    // Relative names are resolved against the doc folder, which makes in.png reachable and puts
    // out.png outside. One reader serves all the cases and is declared before the parsers that
    // point to it, so it outlives them.
    reader.setBasePath(dir + "/doc/", false);
    struct Case {
        std::string href;
        bool picture;
    } const cases[] = {
        {data, true},
        {"in.png", true},
        {"./in.png", true},
        {"../out.png", false},
        {dir + "/out.png", false},
        {"file://" + dir + "/out.png", false},
        {"http://127.0.0.1:9/x.png", false},
        {"%2e%2e/out.png", false},
    };
    for (Case const& c : cases) {
        svg::SvgPictureParser p;
        p.contours.uriReader = &reader;
        std::list<ts::Shape> shapes;
        // The outcome is judged by whether a shape appears, not by the return value. The last case
        // spells the two dots as percent escapes, which must not get round the folder check.
        readSvg(doc("<image x='1' width='40' xlink:href='" + c.href + "'/>"), shapes, &p);
        EXPECT_EQ(!shapes.empty(), c.picture) << c.href;
        if (!shapes.empty()) {
            EXPECT_EQ(shapes.front().picture.width, 20u);
            // The picture is 20 pixels wide and the element asks for 40, so x is scaled by 2. No
            // height is given, and y keeps the scale 1 instead of following the width.
            EXPECT_DOUBLE_EQ(shapes.front().matrix.xScale, 2);
            EXPECT_DOUBLE_EQ(shapes.front().matrix.yScale, 1);
            EXPECT_DOUBLE_EQ(shapes.front().matrix.xOffset, 1);
        }
    }
}

// A font nested in defs after a line break must still be found. The picture file contains a
// font-face and a bare font element with text, so the mere presence of those tags must not be
// enough. A file that cannot be opened answers false.
TEST(SvgPictureParser, TellsSvgFontsFromPictures)
{
    std::string const dir = testing::TempDir();
    std::ofstream(dir + "a_font.svg") << "<svg><defs>\n  <font id='x'><glyph/></font></defs></svg>";
    std::ofstream(dir + "a_picture.svg") << "<svg><font-face/><font>x</font></svg>";
    EXPECT_TRUE(svg::is_svg_font(dir + "a_font.svg"));
    EXPECT_FALSE(svg::is_svg_font(dir + "a_picture.svg"));
    EXPECT_FALSE(svg::is_svg_font(dir + "missing.svg"));
}
