// Font-data shapes through application shapes and back: every glyph of a TrueType and a CFF font
// against fontTools' reading of the same outlines, and paint field by field.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainterPath>
#include <QTemporaryFile>
#include <QTextStream>

#include <fstream>
#include <memory>

#include <unistd.h>

namespace {

// Coordinates are compared exactly, without a tolerance, because the round trip should not do
// arithmetic on them. The size check comes first and keeps the second iterator from running past
// the end of b.
bool sameNodes(const ts::Contour& a, const ts::Contour& b)
{
    if (a.open != b.open || a.nodes.size() != b.nodes.size() || a.name != b.name)
        return false;
    auto j = b.nodes.begin();
    for (const ts::Node& n : a.nodes) {
        if (n.kind != j->kind || n.point.x != j->point.x || n.point.y != j->point.y || n.smooth != j->smooth ||
            n.name.str() != j->name.str())
            return false;
        ++j;
    }
    return true;
}

// The segments of the painter path of the placed contours, in the oracle's dump form.
QString segmentsOf(const ts::Shape& s)
{
    QString out;
    QTextStream ts(&out);
    // Seventeen significant digits are enough to tell any two doubles apart, so writing to text
    // loses nothing before the script reads the numbers back.
    ts.setRealNumberPrecision(17);
    const QTransform m = fromTsMatrix(s.matrix);
    // Every contour gets its own path, already placed by the shape's matrix, so the dump holds
    // final glyph coordinates.
    for (const ts::Contour& c : s.contours) {
        QPainterPath p;
        appendContourPath(p, c, m);
        shapestest::appendSegments(ts, p);
    }
    return out;
}

// The parameter is a font path; the whole round trip runs once for each font listed in the
// instantiation below.
class ShapeConversion : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_P(ShapeConversion, EveryGlyphGoesThroughApplicationShapesUnchanged)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    // The process id keeps test processes running side by side from overwriting each other's dump.
    const QString dumpPath = QString::fromStdString(testing::TempDir()) + QString::number(::getpid()) + "_outlines.txt";
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    int shapes = 0;
    for (ts::Glyph* g : package->font->glyphs) {
        ts::TessaronData* record = g->tsData();
        // A line is the glyph index, a tab and then the segments of all its shapes. It is written
        // for glyphs without a record too, so the dump has one line for each glyph in the font.
        QString line = QString::number(g->index) + '\t';
        if (record)
            for (const ts::Layer& layer : record->layers)
                for (const ts::Shape& source : layer.shapes) {
                    ovShape shape(source);
                    ASSERT_TRUE(shape.isValid());
                    EXPECT_EQ(shape.shapeType(), ShapeContours);
                    ts::Shape back;
                    shape.convertToTsShape(back, 0, 0);
                    // Stops the test here on a different count, because the iterator over the
                    // source contours below is advanced without a check of its own.
                    ASSERT_EQ(back.contours.size(), source.contours.size()) << g->name;
                    auto j = source.contours.begin();
                    for (const ts::Contour& c : back.contours)
                        EXPECT_TRUE(sameNodes(c, *j++)) << g->name;
                    EXPECT_EQ(back.name, source.name);
                    EXPECT_TRUE(back.matrix == source.matrix) << g->name;
                    EXPECT_TRUE(back.body == source.body) << g->name;
                    EXPECT_EQ(back.pen.kind, source.pen.kind) << g->name;
                    EXPECT_EQ(back.opacity, source.opacity);
                    // The dump is taken from the converted shape, not from the source. The script
                    // therefore judges the result of the full round trip, and an error made in the
                    // same way in both directions cannot hide behind the comparison above.
                    line += segmentsOf(back);
                    ++shapes;
                }
        dump.write(line.toUtf8() + '\n');
    }
    // Closing flushes the buffered text; the script opens the file by name and would otherwise see
    // an incomplete dump.
    dump.close();
    // Guards against passing without having tested much, for instance when the glyphs load without
    // outlines.
    EXPECT_GT(shapes, 100);
    QByteArray out;
    ASSERT_EQ(shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/outline_segments.py"),
                                     QString::fromUtf8(path), dumpPath},
                                    &out),
              0)
        << out.toStdString();
    // Success is a single line starting with "checked ". Further lines fail the test, and the
    // message is cut to 2000 bytes so that a long list does not flood the log.
    EXPECT_TRUE(out.startsWith("checked ")) << out.left(2000).toStdString();
    EXPECT_EQ(out.trimmed().split('\n').size(), 1) << out.left(2000).toStdString();
    // A failed ASSERT returns before this point and leaves the dump on disk, where it can be
    // compared with the font by hand.
    QFile::remove(dumpPath);
}

INSTANTIATE_TEST_SUITE_P(RealFonts, ShapeConversion,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf"));

// Builds the gradients used below as linear (1), radial (2) and conical (3). Only kind 1 reflects,
// the others pad, so a lost spread shows up. The matrix is skewed and shifted, and the middle stop
// is half transparent, so that these parts are covered as well.
ts::Gradient gradient(int kind)
{
    ts::Gradient g;
    g.kind = kind;
    g.spread = kind == 1 ? ts::Gradient::Reflect : ts::Gradient::Pad;
    g.matrix = ts::Matrix(1, 0.25, 0, 2, 10, -5);
    g.stops = {ts::GradientStop(0, ts::Color(1, 0, 0, 1)), ts::GradientStop(0.4, ts::Color(0, 128 / 255.0, 1, 128 / 255.0)),
               ts::GradientStop(1, ts::Color(0, 0, 0, 1))};
    g.start = ts::Point(10, 20);
    g.finish = ts::Point(300, 400);
    if (kind == 2) {
        g.focal_radius = 5;
        g.center_radius = 250;
    }
    if (kind == 3)
        g.angle = 30;
    return g;
}

struct PaintCase {
    const char* name;
    ts::Brush pen;
    ts::Brush body;
};

std::vector<PaintCase> paintCases()
{
    std::vector<PaintCase> out;
    ts::Brush none;
    ts::Brush solid(ts::Brush::Solid);
    // The channels are multiples of 1/255, which are exact steps in 16 bits: 51/255 equals
    // 13107/65535. That is what allows an exact comparison after the trip through Qt colours.
    solid.solid = ts::Color(51 / 255.0, 102 / 255.0, 153 / 255.0, 1);
    ts::Brush linear(ts::Brush::Gradient);
    linear.gradient = gradient(1);
    ts::Brush radial(ts::Brush::Gradient);
    radial.gradient = gradient(2);
    ts::Brush conical(ts::Brush::Gradient);
    conical.gradient = gradient(3);
    // The numeric stroke settings all differ from one another, so two fields swapped in the
    // conversion would be noticed and not just a lost one.
    ts::Brush strokeSolid = solid;
    strokeSolid.thickness = 12;
    strokeSolid.proportion = 0.25;
    strokeSolid.contrast = 0.5;
    strokeSolid.angle = 15;
    strokeSolid.join = 1;
    strokeSolid.miter_limit = 4;
    strokeSolid.cap0 = ts::CapParams(2);
    strokeSolid.cap1 = ts::CapParams(2);
    strokeSolid.remove_overlap = false;
    // Sets only thickness and join on top of the radial brush, so the remaining stroke fields make
    // the trip with their defaults.
    ts::Brush strokeRadial = radial;
    strokeRadial.thickness = 3;
    strokeRadial.join = 0;
    out.push_back({"solid fill, no pen", none, solid});
    out.push_back({"linear fill", none, linear});
    out.push_back({"radial fill, solid pen", strokeSolid, radial});
    out.push_back({"conical fill, radial pen", strokeRadial, conical});
    out.push_back({"no fill, linear pen", strokeRadial, none});
    return out;
}

TEST(ShapePaint, BrushesGradientsAndTransformsSurviveTheTrip)
{
    shapestest::initStorage();
    for (const PaintCase& c : paintCases()) {
        SCOPED_TRACE(c.name);
        ts::Shape s;
        ts::Contour k;
        k.addNode(ts::Node::On, ts::Point(0, 0));
        k.addNode(ts::Node::On, ts::Point(100, 0));
        k.addNode(ts::Node::On, ts::Point(50, 80));
        s.addContour(k);
        s.pen = c.pen;
        s.body = c.body;
        // The matrix mixes scale, slant and offset, so neither a dropped part nor a transposed one
        // could pass.
        s.matrix = ts::Matrix(2, 0, 0.5, 1, 30, 40);
        s.opacity = 0.75;
        s.locked = true;
        s.nonSpacing = true;
        ovShape shape(s);
        ts::Shape back;
        shape.convertToTsShape(back, 0, 0);
        EXPECT_TRUE(back.matrix == s.matrix);
        EXPECT_EQ(back.opacity, 0.75);
        EXPECT_TRUE(back.locked);
        EXPECT_TRUE(back.nonSpacing);
        // Colours go through Qt colours, which hold 16 bits a channel: the table uses 8-bit values.
        EXPECT_EQ(back.body.kind, s.body.kind);
        if (s.body.kind == ts::Brush::Gradient) {
            EXPECT_TRUE(back.body.gradient == s.body.gradient);
        }
        if (s.body.kind == ts::Brush::Solid) {
            EXPECT_TRUE(back.body.solid == s.body.solid);
        }
        // The stroke fields are checked only for a pen that paints; for an empty one the kind is
        // all that has to come back.
        if (s.pen.kind == ts::Brush::Empty) {
            EXPECT_EQ(back.pen.kind, ts::Brush::Empty);
            continue;
        }
        const ts::Brush& a = back.pen;
        const ts::Brush& b = s.pen;
        EXPECT_EQ(a.kind, b.kind);
        // Reads as "if the kind is Solid, the colours agree". The colour of a gradient pen is not
        // compared, nor the gradient of a solid one; the kind itself was checked just before.
        EXPECT_TRUE(a.solid == b.solid || a.kind != ts::Brush::Solid);
        EXPECT_TRUE(a.gradient == b.gradient || a.kind != ts::Brush::Gradient);
        EXPECT_EQ(a.thickness, b.thickness);
        EXPECT_EQ(a.proportion, b.proportion);
        EXPECT_EQ(a.contrast, b.contrast);
        EXPECT_EQ(a.angle, b.angle);
        EXPECT_EQ(a.join, b.join);
        EXPECT_EQ(a.miter_limit, b.miter_limit);
        EXPECT_EQ(a.remove_overlap, b.remove_overlap);
        EXPECT_TRUE(a.cap0 == b.cap0);
        EXPECT_TRUE(a.cap1 == b.cap1);
    }
}

TEST(ShapePaint, EdgeCasesOfWritingAttributes)
{
    shapestest::initStorage();
    ovShape shape = ovShape::createInstance();
    // A drawing pen of transparent colour writes an empty pen.
    QPen transparent(QBrush(Qt::transparent), 5);
    shape.setPen(transparent);
    ts::Shape t;
    // Set to Solid beforehand, so finding Empty afterwards proves that the call wrote the field
    // and did not just leave a default.
    t.pen.kind = ts::Brush::Solid;
    shape.convertToTsShapeAttributes(t);
    EXPECT_EQ(t.pen.kind, ts::Brush::Empty);
    // An SVG miter join keeps the join code the font-data pen had.
    QPen svgJoin(QBrush(Qt::red), 2);
    svgJoin.setJoinStyle(Qt::SvgMiterJoin);
    shape.setPen(svgJoin);
    // The target is reused from the step above, so the join is put at a known value before the
    // call that must leave it alone.
    t.pen.join = 0;
    shape.convertToTsShapeAttributes(t);
    EXPECT_EQ(t.pen.join, 0);
    // Writing the whole element sets the own thickness to the pen width.
    ts::Shape whole;
    shape.convertToTsShape(whole, 0, 0);
    // The thickness is written back into the source shape, so the conversion is not purely a read:
    // after it the shape's own pen parameters hold the width 2 set above.
    EXPECT_EQ(shape.accessPenParameters()->thickness, 2);
    // An excluded element adds no contours; others append without clearing.
    ts::Shape source;
    ts::Contour k;
    k.addNode(ts::Node::On, ts::Point(0, 0));
    k.addNode(ts::Node::On, ts::Point(10, 0));
    k.addNode(ts::Node::On, ts::Point(0, 10));
    source.addContour(k);
    ovShape placed(source);
    placed.setTransform(QTransform::fromTranslate(5, 7));
    ts::Shape target;
    // Starting with one contour separates the two outcomes: the count stays 1 while the shape is
    // excluded and becomes 2 once it is not.
    target.addContour(k);
    placed.setExcluded(true);
    placed.copyToTsShape(target);
    EXPECT_EQ(target.countContours(), 1);
    placed.setExcluded(false);
    placed.copyToTsShape(target);
    ASSERT_EQ(target.countContours(), 2);
    // This call applies the placement to the nodes, so (0, 0) arrives as (5, 7); convertToTsShape
    // instead hands the transformation over as a matrix.
    EXPECT_EQ(target.contours.back().nodes.front().point.x, 5);
    EXPECT_EQ(target.contours.back().nodes.front().point.y, 7);
}

TEST(ShapePaint, PicturesWinOverSvgAndSwapRedAndBlue)
{
    shapestest::initStorage();
    ts::Shape s;
    // The picture is two pixels wide and one high; only the first pixel is given values here and
    // compared later.
    s.picture.create(2, 1, 32);
    // One pixel of font-data bytes r=10 g=20 b=30 a=255 in memory order.
    s.picture.data[0] = 10;
    s.picture.data[1] = 20;
    s.picture.data[2] = 30;
    s.picture.data[3] = 255;
    const char svg[] = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'/>";
    // Subtracting 1 leaves out the terminating zero of the literal, which would otherwise become
    // part of the SVG data.
    s.svg.assign(svg, svg + sizeof(svg) - 1);
    ovShape shape(s);
    // With both a picture and SVG present the type is image and the SVG text is dropped, so it
    // cannot reappear on the way back either.
    EXPECT_EQ(shape.shapeType(), ShapeImage);
    ASSERT_FALSE(shape.shapeData().image().isNull());
    EXPECT_TRUE(shape.shapeData().svgCode().isEmpty());
    ts::Shape back;
    shape.convertToTsShape(back, 0, 0);
    ASSERT_FALSE(back.picture.empty());
    // The channel swap made on the way in has to be undone on the way out, so the four bytes
    // return in their first order: 10, 20, 30, 255.
    EXPECT_EQ(std::vector<unsigned char>(back.picture.data, back.picture.data + 4),
              (std::vector<unsigned char>{10, 20, 30, 255}));
    EXPECT_TRUE(back.svg.empty());

    // Without a picture the SVG text is kept and must come back byte for byte.
    ts::Shape onlySvg;
    onlySvg.svg.assign(svg, svg + sizeof(svg) - 1);
    ovShape drawing(onlySvg);
    ts::Shape out;
    drawing.convertToTsShape(out, 0, 0);
    EXPECT_EQ(std::string(out.svg.begin(), out.svg.end()), std::string(svg));
    EXPECT_TRUE(out.picture.empty());
    // The source shape never set any bounds, so these are filled in by the conversion; the right
    // edge of 10 agrees with the viewBox of 0 0 10 10.
    EXPECT_FALSE(out.svgBounds.empty);
    EXPECT_EQ(out.svgBounds.right, 10);
}

} // namespace
