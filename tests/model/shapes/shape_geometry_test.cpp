// Geometry derived from shape content: boxes and areas of every glyph of two real fonts against
// fontTools, and the rules of included parts, stroke reach, picture boxes and painter paths.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

namespace {

// Builds small shapes from points and checks the boxes, areas, stroke reach and painter paths
// derived from them. The font test sums up the first layer of each glyph as one text line, writes
// the lines to a temporary file and leaves the comparison to a Python script. The other tests
// compare with numbers worked out by hand. Boxes and paths are cached in the content, so several
// steps clear a cache by hand before asking again, and their order matters.
ts::Contour polygon(std::initializer_list<ts::Point> points, bool open = false)
{
    ts::Contour c;
    for (const ts::Point& p : points)
        c.addNode(ts::Node::On, p);
    c.open = open;
    return c;
}

// The contour is closed, since polygon leaves open at false, so it has an area and lands in the
// closed path. squareShape(500, 500, 10) spans 500 to 510 on both axes.
ts::Shape squareShape(double x, double y, double size)
{
    ts::Shape s;
    s.addContour(polygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}));
    return s;
}

// Prints the edges, not width and height, with 17 significant digits so that a double survives the
// trip through text. QRectF::isNull holds when width and height are both 0, so a single point
// prints as "-" while a flat line still prints its four numbers.
QString boxText(const QRectF& r)
{
    if (r.isNull())
        return QStringLiteral("-");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.left(), 0, 'g', 17)
        .arg(r.top(), 0, 'g', 17)
        .arg(r.right(), 0, 'g', 17)
        .arg(r.bottom(), 0, 'g', 17);
}

class ShapeGeometryOracle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

// Runs once per font path. A font that is not installed skips its run instead of failing it.
TEST_P(ShapeGeometryOracle, BoxesAndAreasOfEveryGlyphEqualFontTools)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    // The process id keeps test processes running side by side from writing to the same dump. Runs
    // within one process reuse the name, which is why the file is opened with Truncate.
    const QString dumpPath =
        QString::fromStdString(testing::TempDir()) + QString::number(::getpid()) + "_geometry.txt";
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    int outlined = 0;
    for (ts::Glyph* g : package->font->glyphs) {
        QRectF control, tight;
        double area = 0;
        // A glyph without a record or without layers still gets its line, with "-" for both boxes
        // and area 0, so the dump has one line for each glyph of the font.
        if (ts::TessaronData* record = g->tsData())
            if (!record->layers.empty())
                for (const ts::Shape& source : record->layers.front().shapes) {
                    const ovShape shape(source);
                    // boundingBox answers in the content's own coordinates, so the shape's
                    // transformation is applied here. inkBox below already includes that
                    // transformation and must not be mapped a second time.
                    control = uniteRects(control, shape.transform().mapRect(shape.boundingBox(true)));
                    tight = uniteRects(tight, shape.inkBox(QTransform(), false, false));
                    area += shape.area();
                    // A second request answers from the cache with the same box.
                    EXPECT_EQ(shape.inkBox(QTransform(), false, false), shape.inkBox(QTransform(), false, false));
                }
        // Counts glyphs with a visible outline. The check for more than 100 after the loop keeps a
        // dump full of "-" from passing as a good result.
        if (!tight.isNull())
            ++outlined;
        dump.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(g->index)
                       .arg(boxText(control), boxText(tight))
                       .arg(area, 0, 'g', 17)
                       .toUtf8());
    }
    // Closing flushes the buffered lines. The script opens the file by its path and could
    // otherwise read a shortened dump.
    dump.close();
    EXPECT_GT(outlined, 100);
    QByteArray out;
    ASSERT_EQ(shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/shape_geometry.py"),
                                     QString::fromUtf8(path), dumpPath},
                                    &out),
              0)
        << out.toStdString();
    EXPECT_TRUE(out.startsWith("checked ")) << out.left(3000).toStdString();
    // The script must print exactly one line, the one starting with "checked ". Further output
    // fails the test, and its first 3000 bytes are shown.
    EXPECT_EQ(out.trimmed().split('\n').size(), 1) << out.left(3000).toStdString();
    QFile::remove(dumpPath);
}

INSTANTIATE_TEST_SUITE_P(RealFonts, ShapeGeometryOracle,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf"));

class ShapeGeometry : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

// The reach is how far the stroke extends beyond the outline. With width 10 and proportion 0.5 it
// is 5; proportion 0.2 leaves the larger share, 0.8 of 10, on one side and gives 8. A miter join
// with limit 3 makes 5 into 15, while round and bevel joins ignore their limit of 2. Contrast 2
// doubles 5 to 10.
TEST_F(ShapeGeometry, StrokeReachOfPenAndNodes)
{
    struct Case {
        const char* name;
        double width;
        Qt::PenJoinStyle join;
        double miter;
        double proportion;
        double contrast;
        double nodeThickness; // -1: none
        double expected;
    };
    const std::vector<Case> cases = {
        {"round join, centred", 10, Qt::RoundJoin, 2, 0.5, 1, -1, 5},
        {"node thickness 30", 10, Qt::RoundJoin, 2, 0.5, 1, 30, 15},
        {"off-centre", 10, Qt::RoundJoin, 2, 0.2, 1, -1, 8},
        {"miter limit multiplies", 10, Qt::MiterJoin, 3, 0.5, 1, -1, 15},
        {"miter limit 1 does not", 10, Qt::MiterJoin, 1, 0.5, 1, -1, 5},
        {"contrast above 1", 10, Qt::BevelJoin, 2, 0.5, 2, -1, 10},
        {"contrast scales node thickness", 10, Qt::BevelJoin, 2, 0.5, 2, 30, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ts::Shape src = squareShape(0, 0, 100);
        // One node with its own thickness is enough to raise the reach of the whole shape: 30 on
        // the first node gives 15 although the pen is only 10 wide.
        if (k.nodeThickness >= 0) {
            src.contours.front().nodes.front().thickness = static_cast<float>(k.nodeThickness);
            src.contours.front().nodes.front().proportion = 0;
        }
        ovShape s(src);
        QPen pen(Qt::black, k.width);
        pen.setJoinStyle(k.join);
        pen.setMiterLimit(k.miter);
        s.setPen(pen);
        // QPen has no proportion or contrast, so these two are set on the shape's separate pen
        // parameters.
        s.accessPenParameters()->proportion = k.proportion;
        s.accessPenParameters()->contrast = k.contrast;
        EXPECT_DOUBLE_EQ(s.maxThickness(), k.expected);
        // With false the box grows by the reach on all four sides, so a reach of 5 turns 0..100
        // into -5..105. With true the stroke is left out.
        EXPECT_EQ(s.boundingBox(false), QRectF(0, 0, 100, 100).adjusted(-k.expected, -k.expected, k.expected, k.expected));
        EXPECT_EQ(s.boundingBox(true), QRectF(0, 0, 100, 100));
    }
    ovShape noPen(squareShape(0, 0, 10));
    EXPECT_EQ(noPen.maxThickness(), 0);
    EXPECT_EQ(ovShape().maxThickness(), 0);
}

// The group has no contours of its own, so its answers come from its parts. Part b spans 0..20,
// grows by 2 to -2..22 and then moves by (100, 50) to 98..122 and 48..72. United with the square
// 0..10 this gives the box 0, 0, 122, 72.
TEST_F(ShapeGeometry, IncludedPartsStandForTheComposite)
{
    ovShape group{ovGroupShapesBuilder()};
    ShapeDataImpl* data = group.shapeData().shapeData();
    ovShape a(squareShape(0, 0, 10)), b(squareShape(0, 0, 20));
    b.setTransform(QTransform::fromTranslate(100, 50));
    QPen pen(Qt::black, 4);
    pen.setJoinStyle(Qt::RoundJoin);
    b.setPen(pen);
    ASSERT_TRUE(data->includeRead(a, 300));
    ASSERT_TRUE(data->includeRead(b, 300));
    ASSERT_TRUE(data->isIncludedContent());
    // The second part's box grows by its stroke reach (2) before its transformation.
    EXPECT_EQ(group.shapeData().boundingBox(), QRectF(0, 0, 122, 72));
    // The pen of the second part adds nothing to the area, which is 10 * 10 plus 20 * 20.
    // getSquare answers twice the area.
    EXPECT_DOUBLE_EQ(group.area(), 100 + 400);
    EXPECT_DOUBLE_EQ(group.getSquare(), 200 + 800);
    // The parts' ink boxes under the composite's own transformation.
    group.setTransform(QTransform::fromTranslate(5, 5));
    // The group's own shift of 5 comes on top of the parts' places: left 0 + 5, right 122 + 5.
    const QRectF ink = group.inkBox(QTransform(), false, false);
    EXPECT_NEAR(ink.left(), 5, 1e-9);
    EXPECT_NEAR(ink.right(), 127, 0.5) << "the stroke of the second part counts";
    // Without the stroke: the tight outline only.
    EXPECT_EQ(group.inkBox(QTransform(), true, false).isNull(), false);
    // A non-spacing part is left out when only spacing counts.
    a.setNonSpacing(true);
    // The ink box is cached, so it is emptied before asking with other arguments. Only part b then
    // counts, and its left edge is 98 + 5 = 103.
    group.d()->inkBox = QRectF();
    const QRectF spacing = group.inkBox(QTransform(), false, true);
    EXPECT_NEAR(spacing.left(), 105 - 2, 1e-9);

    // A part that places this very content stops the walk, keeping what came before it.
    ovShape self(group.shapeData(), true);
    // Appending straight to the list goes round includeRead, which refuses such a part. The square
    // at 500 comes after it and so must not reach the bounding box.
    data->includesList().append(self);
    data->includesList().append(ovShape(squareShape(500, 500, 10)));
    // Without this reset the earlier box would be answered from the cache and the walk over the
    // new parts would not be tested.
    data->boundingBox = QRectF();
    EXPECT_EQ(group.shapeData().boundingBox(), QRectF(0, 0, 122, 72));
    EXPECT_EQ(group.shapeData().contourRect().right(), 510) << "the contour rectangle has no such stop";
}

TEST_F(ShapeGeometry, PicturesContoursAndPaths)
{
    // An image measures its picture rectangle under the transformation, even with parts included.
    ovShape img(QImage(30, 20, QImage::Format_ARGB32));
    // The matrix mirrors x and shifts it by 100, so 0..30 becomes 70..100, and doubles y, so 0..20
    // becomes 0..40. The included square at 500 would show in the box if it were counted.
    img.setTransform(QTransform(-1, 0, 0, 2, 100, 0));
    img.shapeData().shapeData()->includesList().append(ovShape(squareShape(500, 500, 10)));
    EXPECT_EQ(img.inkBox(QTransform(), false, false), QRectF(70, 0, 30, 40));
    EXPECT_EQ(img.shapeData().boundingBox(), QRectF(0, 0, 30, 20));

    // Open contours go to the open path, closed ones to the closed path with the winding rule.
    ts::Shape mixed = squareShape(0, 0, 10);
    mixed.addContour(polygon({{20, 0}, {30, 10}}, true));
    ovShape s(mixed);
    // The paths are built on demand: none exists until contains asks for one.
    EXPECT_FALSE(s.hasPath());
    EXPECT_TRUE(s.contains(QPointF(5, 5)));
    EXPECT_TRUE(s.hasPath());
    // The point (25, 5) lies right on the open contour from (20, 0) to (30, 10), yet only closed
    // contours can contain a point.
    EXPECT_FALSE(s.contains(QPointF(25, 5)));
    EXPECT_EQ(s.closedPath().fillRule(), Qt::WindingFill);
    EXPECT_EQ(s.openedPath().boundingRect(), QRectF(20, 0, 10, 10));
    EXPECT_DOUBLE_EQ(s.area(), 100) << "open contours have no area";

    // A contour's pending transformation moves the content's box.
    const ovContour c = s.contours()->first();
    // The square moves to y 50..60 while the open contour stays at x 20..30 and y 0..10, so the
    // united box is 30 wide and 60 high.
    c.setTransform(QTransform::fromTranslate(0, 50), false);
    s.shapeData().shapeData()->resetCaches();
    EXPECT_EQ(s.shapeData().boundingBox(), QRectF(0, 0, 30, 60));

    // A line stays cached; a single point (width and height 0) is measured on every request.
    ts::Shape lineShape;
    lineShape.addContour(polygon({{0, 0}, {10, 0}}, true));
    ovShapeData line(lineShape);
    EXPECT_EQ(line.boundingBox(), QRectF(0, 0, 10, 0));
    // Editing the node directly does not clear the cached box, so the new end at 99 goes unnoticed
    // until resetCaches.
    line.contours()->first().tsContourEdit()->nodes.back().point = ts::Point(99, 0);
    EXPECT_EQ(line.boundingBox(), QRectF(0, 0, 10, 0)) << "cached until the content changes";
    line.contours()->first().tsContourEdit()->nodes.back().point = ts::Point(0, 0);
    line.shapeData()->resetCaches();
    EXPECT_TRUE(line.boundingBox().isNull());
    line.contours()->first().tsContourEdit()->nodes.back().point = ts::Point(0, 7);
    EXPECT_EQ(line.boundingBox(), QRectF(0, 0, 0, 7)) << "a box of size 0 is measured again";

    // Without content every answer is empty.
    ovShape none;
    EXPECT_TRUE(none.inkBox(QTransform(), false, false).isNull());
    EXPECT_TRUE(none.contourRect().isNull());
    EXPECT_FALSE(none.contains(QPointF()));
    // Content that exists but holds no contours answers a fixed square around the origin, unlike
    // the shape without content above.
    EXPECT_EQ(ovShape::createInstance().contourRect(), QRectF(-1, -1, 2, 2));
}

} // namespace
