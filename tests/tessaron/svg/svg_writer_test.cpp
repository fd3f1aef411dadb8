// The SVG picture writer: the markup of paths, paints, groups, gradients and images; written
// documents read back equal and render in rsvg-convert as the source does.
#include "tessaron/svg/SvgWriter.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/svg/SvgPictureParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Builds shapes by hand, writes them with the SVG writer and compares the markup character by
// character. poly(), square() and solid() supply contours, shapes and paints, and write() turns a
// list of shapes into a string. The last test goes the other way round: it parses a source
// document into shapes, writes them, parses the result again and compares both the shapes and the
// pixels that rsvgPixels() gets for the two documents. Expected strings include the writer's
// spacing, so a change in a blank breaks them.
ts::Contour poly(std::vector<ts::Point> const& pts, bool open = false)
{
    ts::Contour c;
    c.open = open;
    bool first = true;
    for (ts::Point const& p : pts) {
        // A contour must open with a Move node; the other points become straight On nodes. The
        // first point is not repeated at the end, since the writer draws the closing line of a
        // closed contour itself.
        c.addNode(first ? ts::Node::Move : ts::Node::On, p);
        first = false;
    }
    return c;
}

ts::Shape square(ts::Brush const& body = ts::Shape::defaultBody())
{
    ts::Shape s(poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    s.body = body;
    return s;
}

ts::Brush solid(ts::Color const& c)
{
    ts::Brush b(ts::Brush::Solid);
    b.solid = c;
    return b;
}

// Writes with a new Writer for each call, so nothing it holds carries over. The default frame
// gives bare markup, as the path tests expect, while saveAsSeparateFile gives a whole document
// with an XML declaration.
std::string write(std::list<ts::Shape> const& shapes, ts::Options::SaveLocationType frame = ts::Options::saveEmbedded,
                  ts::Matrix const& m = ts::Matrix())
{
    svg::Writer w;
    std::ostringstream out;
    w.writeSvgPicture(frame, ts::Options::saveEmbedded, m, 1, &shapes, out);
    return out.str();
}

// Renders a document at 60 by 60 and returns its pixels, four bytes each. An empty string stands
// for a failed rendering or an unreadable picture, so callers must check the size first.
std::string rsvgPixels(std::string const& text)
{
    std::string const path = testing::TempDir() + "writer_" + std::to_string(::getpid()) + ".svg";
    // The unnamed stream is destroyed at the end of this statement, which puts the whole text on
    // disk before the converter starts.
    std::ofstream(path) << text;
    std::string const png = path + ".png";
    std::string const cmd = "rsvg-convert -w 60 -h 60 -o " + png + " " + path;
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(png, std::ios::binary);
    int w = 0, h = 0;
    // Starts as null so that the delete[] below is harmless if the reader fails before it sets a
    // buffer. Otherwise the buffer is ours to free once copied.
    unsigned char* px = nullptr;
    xml::PngReaderImpl r;
    std::string out;
    if (r.go(&in, w, h, &px)) out.assign(reinterpret_cast<char*>(px), size_t(w) * size_t(h) * 4);
    delete[] px;
    return out;
}

} // namespace

TEST(SvgWriter, PathsAndPaints)
{
    // The default body needs no fill attribute, because SVG fills with black when none is given.
    EXPECT_EQ(write({square()}), "<path d=\"M0 0 L10 0 L10 10 L0 10 L0 0 Z \"/>");
    EXPECT_EQ(write({square(solid(ts::Color(1, 0, 0, 0.5)))}),
              "<path fill=\"red\" fill-opacity=\"0.5\" d=\"M0 0 L10 0 L10 10 L0 10 L0 0 Z \"/>");
    // Each channel is scaled to 255: 0.2 gives 51 or hex 33, 0.4 gives 66 and 0.6 gives 99. The
    // quotes belong to the result. An alpha of 0 gives none whatever the colour.
    EXPECT_EQ(svg::Writer::writeColorString(ts::Color(0.2, 0.4, 0.6, 1)), "\"#336699\"");
    EXPECT_EQ(svg::Writer::writeColorString(ts::Color(0.2, 0.4, 0.6, 0)), "\"none\"");

    // Closed, open, closed: three paths, the open one unfilled.
    ts::Shape mixed = square();
    mixed.contours.push_back(poly({{0, 0}, {5, 5}}, true));
    mixed.contours.push_back(poly({{20, 20}, {30, 20}, {30, 30}}));
    mixed.pen = solid(ts::Color(0, 0, 1, 1));
    std::string const m = write({mixed});
    // The runs keep the contours' order. The open one needs an explicit fill of none, because SVG
    // would otherwise fill it as if it were closed, and it ends without Z.
    EXPECT_EQ(m, "<path stroke=\"blue\" stroke-width=\"1\" d=\"M0 0 L10 0 L10 10 L0 10 L0 0 Z \"/>"
                 "<path fill=\"none\" stroke=\"blue\" stroke-width=\"1\" d=\"M0 0 L5 5 \"/>"
                 "<path stroke=\"blue\" stroke-width=\"1\" d=\"M20 20 L30 20 L30 30 L20 20 Z \"/>");
    // Without a pen an open run has nothing to show and is left out.
    mixed.pen = ts::Brush();
    EXPECT_EQ(write({mixed}).find("M0 0 L5 5"), std::string::npos);

    // Only open contours with a pen.
    ts::Shape line(poly({{0, 0}, {5, 5}}, true));
    line.pen = solid(ts::Color(0, 0, 1, 1));
    line.pen.thickness = 2;
    EXPECT_EQ(write({line}), "<path fill=\"none\" stroke=\"blue\" stroke-width=\"2\" d=\"M0 0 L5 5 \"/>");
}

TEST(SvgWriter, CurvesAndImpliedPoints)
{
    ts::Contour cubic;
    cubic.open = false;
    cubic.addNode(ts::Node::Move, {0, 0});
    cubic.addNode(ts::Node::Curve, {10, 0});
    cubic.addNode(ts::Node::Curve, {10, 10});
    std::ostringstream a;
    svg::Writer::writeSvgContour(ts::Contours{cubic}, a);
    // The last curve has two control points but no end point of its own, so the contour's start at
    // 0 0 serves as the end.
    EXPECT_EQ(a.str(), " d=\"M0 0 C10 0 10 10 0 0 Z \"");
    ts::Contour quad;
    quad.open = true;
    quad.addNode(ts::Node::Move, {0, 0});
    quad.addNode(ts::Node::Off, {10, 10});
    quad.addNode(ts::Node::Off, {30, -10});
    quad.addNode(ts::Node::On, {40, 0});
    std::ostringstream b;
    svg::Writer::writeSvgContour(ts::Contours{quad}, b);
    // Two Off nodes in a row imply an on-curve point halfway between them: 10,10 and 30,-10 give
    // 20,0, where the first Q ends and the second begins.
    EXPECT_EQ(b.str(), " d=\"M0 0 Q10 10 20 0 Q30 -10 40 0 \"");
}

TEST(SvgWriter, GroupsCarryTransformAndOpacity)
{
    // SVG applies the rightmost transform first, so the offset is divided by the scale: 2 * (x +
    // 5) is 2x + 10. Equal scales are written as one number.
    EXPECT_EQ(svg::Writer::writeMatrixString(ts::Matrix(2, 0, 0, 2, 10, 20)), "transform=\"scale(2) translate(5,10)\" ");
    EXPECT_EQ(svg::Writer::writeTransformList(ts::Matrix(1, 0, 0, 1, 10, 20)), "translate(10,20)");
    EXPECT_EQ(svg::Writer::writeTransformList(ts::Matrix(1, 0, 0, 3, 0, 0)), "scale(1,3)");
    // A rotation has no scale and translate form here, so all six values are written.
    EXPECT_EQ(svg::Writer::writeTransformList(ts::Matrix(0, 1, -1, 0, 5, 6)), "matrix(0,1,-1,0,5,6)");
    ts::Shape a = square(), b = square(), c = square();
    a.matrix = b.matrix = ts::Matrix(1, 0, 0, 1, 5, 0);
    a.opacity = b.opacity = 0.5;
    // Neighbours with the same matrix and opacity share one group; the third shape has neither and
    // stands after it.
    EXPECT_EQ(write({a, b, c}), "<g transform=\"translate(5,0)\" opacity=\"0.5\"><path d=\"M0 0 L10 0 L10 10 L0 10 L0 0 Z \"/>"
                                "<path d=\"M0 0 L10 0 L10 10 L0 10 L0 0 Z \"/></g><path d=\"M0 0 L10 0 L10 10 L0 10 L0 0 Z \"/>");
}

TEST(SvgWriter, GradientDefinitions)
{
    ts::Brush lin(ts::Brush::Gradient);
    lin.gradient.kind = 1;
    lin.gradient.finish = ts::Point(10, 0);
    lin.gradient.stops = {{0.25, ts::Color(0, 0, 0, 0.5)}, {1, ts::Color(1, 0, 0, 1)}};
    ts::Brush rad(ts::Brush::Gradient);
    rad.gradient.kind = 2;
    rad.gradient.start = rad.gradient.finish = ts::Point(5, 5);
    rad.gradient.center_radius = 4;
    rad.gradient.spread = ts::Gradient::Reflect;
    rad.gradient.stops = {{0, ts::Color(0, 0, 1, 1)}};
    std::string const w = write({square(lin), square(rad)});
    // Only the part before the first path is compared, which also shows that the definitions come
    // first. Ids number both kinds in one sequence, in the order of the shapes. Values that match
    // SVG's defaults are left out: black as stop colour, full opacity and the pad spread.
    EXPECT_EQ(w.substr(0, w.find("<path")),
              "<defs>\n"
              "  <linearGradient id=\"Linear1\" gradientUnits=\"userSpaceOnUse\" x1 = \"0\" y1 = \"0\" x2 = \"10\" y2 = \"0\">\n"
              "  <stop offset=\"25%\" stop-opacity=\"0.5\"/>\n"
              "  <stop offset=\"100%\" stop-color=\"red\"/>\n"
              "  </linearGradient>\n"
              "  <radialGradient id=\"Radial2\" gradientUnits=\"userSpaceOnUse\" cx = \"5\" cy = \"5\" r = \"4\" spreadMethod = \"reflect\">\n"
              "  <stop offset=\"0%\" stop-color=\"blue\"/>\n"
              "  </radialGradient>\n"
              "</defs>\n");
    EXPECT_NE(w.find("<path fill=\"url(#Linear1)\""), std::string::npos);
    EXPECT_NE(w.find("<path fill=\"url(#Radial2)\""), std::string::npos);
}

TEST(SvgWriter, NothingToWriteAndImageNames)
{
    svg::Writer w;
    std::ostringstream out;
    std::list<ts::Shape> empty{ts::Shape()};
    empty.front().contours.clear();
    // A shape without contours and a null list both give false, and not even the header of a
    // separate file is written.
    EXPECT_FALSE(w.writeSvgPicture(ts::Options::saveAsSeparateFile, ts::Options::saveEmbedded, ts::Matrix(), 1, &empty, out));
    EXPECT_FALSE(w.writeSvgPicture(ts::Options::saveAsSeparateFile, ts::Options::saveEmbedded, ts::Matrix(), 1, nullptr, out));
    EXPECT_TRUE(out.str().empty());
    w.names.fontName = "Demo";
    w.names.glyphName = "A";
    // The running number rises with each name, from 1 to 2, and keeps names apart even for equal
    // glyph names.
    EXPECT_EQ(w.names.makeUniqueName(false, "png"), "Demo-Imgs/1-A.png");
    w.names.glyphName = "../x/y";
    // Slashes in a glyph name become underscores, so the name adds no directory level; the dots
    // stay.
    EXPECT_EQ(w.names.makeUniqueName(false, "png"), "Demo-Imgs/2-.._x_y.png");
}

TEST(SvgWriter, WrittenDocumentsReadBackAndRenderTheSame)
{
    std::string const source =
        "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60' viewBox='0 0 60 60'>"
        "<rect x='5' y='5' width='20' height='15' fill='#336699'/>"
        "<g transform='translate(30 30) scale(1.5)'><circle cx='5' cy='5' r='8' fill='red' opacity='0.5'/></g>"
        "<path d='M5 40 Q15 30 25 40 T45 40 L45 55 L5 55 Z' fill='green' stroke='black' stroke-width='2'/>"
        "<polyline points='40,5 55,5 55,20' fill='none' stroke='blue' stroke-width='3'/></svg>";
    std::list<ts::Shape> shapes;
    svg::SvgPictureParser reader;
    std::istringstream in(source);
    ASSERT_TRUE(reader.go(&in, shapes));
    std::string const written = write(shapes, ts::Options::saveAsSeparateFile);
    ASSERT_EQ(written.compare(0, 5, "<?xml"), 0);
    std::list<ts::Shape> again;
    svg::SvgPictureParser second;
    std::istringstream in2(written);
    ASSERT_TRUE(second.go(&in2, again)) << written;
    // The loop below moves both iterators but tests only the first, so the sizes must be equal
    // before it starts.
    ASSERT_EQ(again.size(), shapes.size());
    for (auto a = shapes.begin(), b = again.begin(); a != shapes.end(); ++a, ++b) {
        EXPECT_EQ(a->body.kind, b->body.kind);
        EXPECT_EQ(a->body.solid, b->body.solid);
        EXPECT_EQ(a->matrix, b->matrix);
        ASSERT_EQ(a->contours.size(), b->contours.size());
    }
    // rsvg-convert renders our markup as it renders the source, but for edge pixels.
    std::string const withSize = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60' viewBox='0 0 60 60'" +
                                 written.substr(written.find("<svg") + 4 + std::string(" xmlns=\"http://www.w3.org/2000/svg\"").size());
    std::string const p1 = rsvgPixels(source);
    std::string const p2 = rsvgPixels(withSize);
    ASSERT_EQ(p1.size(), 60u * 60u * 4u);
    ASSERT_EQ(p2.size(), p1.size()) << withSize;
    // Counts bytes, not pixels: of 60 * 60 * 4 = 14400 at most 40 may differ by more than 24. The
    // cast to uint8_t comes first because char may be signed, and 200 would then count as -56.
    int differ = 0;
    for (size_t i = 0; i < p1.size(); ++i)
        if (std::abs(int(uint8_t(p1[i])) - int(uint8_t(p2[i]))) > 24) ++differ;
    EXPECT_LE(differ, 40) << withSize;
}
