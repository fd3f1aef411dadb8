// SVG and image content of shapes: stored code (gzip, minified, the view box taken out), the
// renderer, the image accessors, and drawings turned into contours, checked against fontTools'
// path reading and rsvg-convert's rendering.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"
#include "model/storage/qcompressor.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// initStorage() runs before each test body, so no test below creates a shape ahead of it.
class ShapeSvg : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

// Gives a shape that holds exactly one contour, clearing first so the count doesn't depend on what
// createInstance() returns. The single contour is what lets the tests tell setSvg(), which empties
// the list, from setImage(), which leaves it alone.
ovShape contourShape()
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(ovContour(QRectF(0, 0, 10, 10)), false);
    return s;
}

TEST_F(ShapeSvg, StoredCodeLosesItsViewBoxWhoseTopIsTheAnswer)
{
    // The tail uses single quotes and closes each row's code, so the endsWith() check below shows
    // that taking the view box out cuts nothing after it.
    const QByteArray rect = "<rect width='5' height='5'/></svg>";
    // A width of 100 digits stretches the attribute past what the view box search accepts. The
    // answer is then 0 although the box names a top of 7.
    const QByteArray longBox = "<svg viewBox=\"0 7 " + QByteArray(100, '1') + " 5\">";
    // The two expectations are independent: top is what setSvg() answers, boxKept is whether the
    // attribute is still in the stored code. A box can be removed and still answer 0.
    struct Row {
        const char* name;
        QByteArray code;
        int top;
        bool boxKept;
    };
    // The rows fall into three groups. A box of four whole numbers separated by spaces is removed
    // and its second value answered, as with -800. A box that opens the code, or is too short or
    // too long, stays and gives 0. A box that is found but not readable that way is removed and
    // gives 0, so "0 12.5 100 100" answers 0 and not 12.
    const Row rows[] = {
        {"plain", "<svg viewBox=\"0 -800 1000 1000\" xmlns=\"http://www.w3.org/2000/svg\">" + rect, -800, false},
        {"positive", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 250 1000 1000\">" + rect, 250, false},
        {"at the start", "viewBox=\"0 12 100 100\" <svg>" + rect, 0, true},
        {"too short", "<svg viewBox=\"1 2\" >" + rect, 0, true},
        {"too long", longBox + rect, 0, true},
        {"commas", "<svg viewBox=\"0,-800,1000,1000\">" + rect, 0, false},
        {"not whole", "<svg viewBox=\"0 12.5 100 100\">" + rect, 0, false},
        {"three values", "<svg viewBox=\"0 12 100 \">" + rect, 0, false},
        {"none", "<svg width=\"10\">" + rect, 0, false},
    };
    for (const Row& r : rows) {
        ovShape s = contourShape();
        // The image is there to be lost: without it the isNull() check below would pass even if
        // setSvg() left images alone.
        s.setImage(QImage(4, 4, QImage::Format_ARGB32));
        QByteArray code = r.code;
        EXPECT_EQ(s.shapeData().setSvg(code, false), r.top) << r.name;
        EXPECT_EQ(s.svgCode().contains("viewBox"), r.boxKept) << r.name;
        EXPECT_EQ(s.shapeType(), int(ShapeImage)) << r.name;
        EXPECT_EQ(s.contoursCount(), 0) << r.name;
        EXPECT_TRUE(s.image().isNull()) << r.name;
        EXPECT_TRUE(s.svgCode().endsWith(rect)) << r.name;
    }
    // Through the shape the top moves the drawing: the placement gains a translation.
    ovShape s = contourShape();
    // The scale shows the order of composing. QTransform applies the left factor first, so (1, 1)
    // goes to (2, 2) and then to (2, -798). With the translation applied first it would land at y
    // = 2 * (1 - 800) = -1598.
    s.setTransform(QTransform::fromScale(2, 2));
    QByteArray code = rows[0].code;
    s.setSvg(code);
    EXPECT_EQ(s.transform(), QTransform::fromScale(2, 2) * QTransform::fromTranslate(0, -800));
    EXPECT_TRUE(s.hasSvg());
    // With false a drawing counts as an image too; with true only a raster image does.
    EXPECT_TRUE(s.hasImage(false));
    EXPECT_FALSE(s.hasImage(true));
}

TEST_F(ShapeSvg, PackedCodeIsStoredUnpackedAndShortCodeKeepsTheOld)
{
    const QByteArray plain = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
                             "<rect width=\"5\" height=\"5\"/></svg>";
    QByteArray packed;
    ASSERT_TRUE(QCompressor::gzipCompress(plain, packed));
    ovShape s = contourShape();
    s.setSvg(packed);
    EXPECT_EQ(s.svgCode(), plain);
    // This one is an ASSERT because the lines after it go through the renderer pointer.
    ASSERT_NE(s.svgPtr(), nullptr);
    EXPECT_TRUE(s.svg()->isValid());
    EXPECT_EQ(s.svg()->defaultSize(), QSize(20, 20));

    // Fewer than 5 bytes: the kind changes and the image goes, the code stays.
    s.setImage(QImage(4, 4, QImage::Format_ARGB32));
    QByteArray tiny = "<sv";
    EXPECT_EQ(s.shapeData().setSvg(tiny, false), 0);
    EXPECT_EQ(s.svgCode(), plain);
    EXPECT_TRUE(s.image().isNull());
    EXPECT_EQ(s.shapeType(), int(ShapeImage));

    // A renderer follows the code it serves.
    QByteArray other = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"7\" height=\"9\"/>";
    s.setSvg(other);
    // The 20 x 20 renderer was already asked for above, so a size of 7 x 9 shows that new code
    // doesn't keep being served by the old renderer.
    EXPECT_EQ(s.svg()->defaultSize(), QSize(7, 9));
    QByteArray broken = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect";
    s.setSvg(broken);
    // Code that doesn't parse is still stored. hasSvg() therefore depends on the drawing being
    // readable, while hasImage(false) stays true for the same shape.
    EXPECT_FALSE(s.hasSvg());
    EXPECT_TRUE(s.hasImage(false));
}

TEST_F(ShapeSvg, MinifiedCodeDropsCommentsMetadataAndTheDocumentType)
{
    const QByteArray code = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<!-- made by hand -->\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "width=\"20\" height=\"20\">\n  <metadata><title>t</title></metadata>\n"
                            "  <defs><path id=\"p\" d=\"M0 0L5 0L5 5Z\"/></defs>\n  <use xlink:href=\"#p\"/>\n"
                            "  <text>a &amp; b</text>\n</svg>\n";
    ovShape s = contourShape();
    QByteArray c = code;
    // The second argument asks for minifying; the view box test passes false and gets its code
    // back otherwise untouched.
    s.shapeData().setSvg(c, true);
    const QByteArray& m = s.svgCode();
    // The title sits inside the metadata element and goes with it, so this says nothing about a
    // title standing elsewhere. The line breaks in this code all lie between elements or after the
    // prolog, never inside text that has to survive.
    for (const char* gone : {"<!--", "DOCTYPE", "metadata", "<title", "\n"})
        EXPECT_FALSE(m.contains(gone)) << gone << " in " << m.toStdString();
    // These are what a rewrite of the XML could easily lose: the namespace prefix that xlink:href
    // needs, the reference to the path, the path data itself, and the ampersand, which must be
    // escaped again or the stored code would no longer be XML.
    for (const char* kept : {"xmlns:xlink", "xlink:href=\"#p\"", "d=\"M0 0L5 0L5 5Z\"", "a &amp; b"})
        EXPECT_TRUE(m.contains(kept)) << kept << " not in " << m.toStdString();
    EXPECT_LT(m.size(), code.size());
    EXPECT_TRUE(s.hasSvg());
    // Text that is no XML is stored as it came.
    QByteArray notXml = "<svg><unclosed></svg>";
    s.shapeData().setSvg(notXml, true);
    // The expectation is a fresh literal, because notXml itself was handed to setSvg().
    EXPECT_EQ(s.svgCode(), QByteArray("<svg><unclosed></svg>"));
}

TEST_F(ShapeSvg, ImageAccessors)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ovShape s = contourShape();
    EXPECT_FALSE(s.hasImage(true));
    s.setImage(img);
    // QImage shares its pixels until one copy is written to. Filling the local image after the
    // call shows that the shape keeps the red it was given.
    img.fill(Qt::blue);
    EXPECT_EQ(s.shapeType(), int(ShapeImage));
    EXPECT_EQ(s.image().pixel(0, 0), QColor(Qt::red).rgba());
    ASSERT_NE(s.imagePtr(), nullptr);
    EXPECT_EQ(s.imagePtr()->size(), QSize(3, 2));
    EXPECT_TRUE(s.hasImage(true));
    EXPECT_FALSE(s.hasSvg());
    // Contours stay where they were: only the kind changes.
    EXPECT_EQ(s.shapeData().contours()->size(), 1);

    // A default-constructed shape has no content to ask, so each accessor must answer with null,
    // false or empty. The setImage() call further down has to return without doing anything.
    const ovShape none;
    EXPECT_TRUE(none.image().isNull());
    EXPECT_EQ(none.imagePtr(), nullptr);
    EXPECT_EQ(none.svgPtr(), nullptr);
    EXPECT_FALSE(none.hasSvg());
    EXPECT_TRUE(none.svgCode().isEmpty());
    none.setImage(img);
    QList<ovShape> out;
    EXPECT_FALSE(none.interpreteSvg(out));
    // Contours without any SVG code are refused as well, and neither refusal may add to the list.
    EXPECT_FALSE(contourShape().interpreteSvg(out));
    EXPECT_TRUE(out.isEmpty());
}

// Writes a "|" before each contour and then every node as " x,y" with three decimals, control
// points included. The Python script below prints the same layout, so both sides can be compared
// as plain text; change one format and the other must follow.
QString pointsOf(const QList<ovShape>& shapes)
{
    QString text;
    for (const ovShape& s : shapes)
        for (const ovContour& c : *s.contours()) {
            text += QStringLiteral("|");
            for (const ovNode& n : c.nodes())
                text += QString::asprintf(" %.3f,%.3f", n.x(), n.y());
        }
    return text;
}

TEST_F(ShapeSvg, DrawingsBecomeTheContoursFontToolsReads)
{
    // Four paths give four shapes but five contours, since the last path has two subpaths. The
    // third keeps its curve quadratic: fontTools reports one control point and an end point, and a
    // conversion to cubic would add a node. Its matrix takes the start from (20, 20) to (10, 40).
    const QByteArray code =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
        "<path d=\"M10 10L90 10L90 60L10 60L10 10Z\"/>"
        "<path transform=\"matrix(1 0 0 1 100 0)\" d=\"M0 100C20 80 60 80 80 100L40 150Z\"/>"
        "<path transform=\"matrix(0.5 0 0 2 0 0)\" d=\"M20 20Q60 0 100 20L60 60Z\"/>"
        "<path d=\"M120 10l30 0l0 30l-30 0z M130 20h10v10h-10z\" fill-rule=\"evenodd\"/>"
        "</svg>";
    // fontTools reads the same drawing; a closing point that repeats the start is dropped once,
    // as the shapes do.
    const QByteArray script =
        "import sys\n"
        "from fontTools.svgLib import SVGPath\n"
        "from fontTools.pens.recordingPen import RecordingPen\n"
        "from fontTools.pens.transformPen import TransformPen\n"
        "a, b, c, d, e, f = [float(v) for v in sys.argv[1:7]]\n"
        "pen = RecordingPen()\n"
        "SVGPath.fromstring(sys.stdin.buffer.read()).draw(TransformPen(pen, (a, b, c, d, e, f)))\n"
        "out, cur = '', []\n"
        "for op, pts in pen.value:\n"
        "    if op == 'moveTo': cur = [pts[0]]\n"
        "    elif op in ('lineTo', 'curveTo', 'qCurveTo'): cur += list(pts)\n"
        "    elif op in ('closePath', 'endPath'):\n"
        "        if len(cur) > 2 and abs(cur[0][0]-cur[-1][0]) + abs(cur[0][1]-cur[-1][1]) < 0.01: cur.pop()\n"
        "        out += '|' + ''.join(' %.3f,%.3f' % (x + 0.0, y + 0.0) for x, y in cur)\n"
        "print(out)\n";
    // The identity, a scale with an offset, and a rotation whose results aren't whole numbers.
    // Under the second, the node (10, 10) lands at (30, 5).
    for (const QTransform& t : {QTransform(), QTransform(2, 0, 0, 1, 10, -5), QTransform().rotate(30)}) {
        ovShape s = contourShape();
        QByteArray c = code;
        s.setSvg(c);
        s.setTransform(t);
        QList<ovShape> out;
        ASSERT_TRUE(s.interpreteSvg(out));
        // The placement has gone into the nodes of the new shapes. If the source or the parts kept
        // the matrix too, it would be applied twice.
        EXPECT_EQ(s.transform(), QTransform());
        ASSERT_EQ(out.size(), 4);
        QByteArray oracle;
        // Seventeen significant digits carry a double through text unchanged, so Python works with
        // the same matrix. The order m11, m12, m21, m22, dx, dy is the one TransformPen expects,
        // and the drawing arrives on standard input.
        ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromLatin1(script),
                                         QString::number(t.m11(), 'g', 17), QString::number(t.m12(), 'g', 17),
                                         QString::number(t.m21(), 'g', 17), QString::number(t.m22(), 'g', 17),
                                         QString::number(t.dx(), 'g', 17), QString::number(t.dy(), 'g', 17)},
                                        &oracle, code),
                  0)
            << oracle.toStdString();
        // A value such as -0.0001 prints as "-0.000" on one side and may print as "0.000" on the
        // other, so the sign is dropped on both before comparing.
        EXPECT_EQ(pointsOf(out).replace(QStringLiteral("-0.000"), QStringLiteral("0.000")).toStdString(),
                  QString::fromLatin1(oracle.trimmed()).replace(QStringLiteral("-0.000"), QStringLiteral("0.000")).toStdString());
        for (const ovShape& p : out)
            EXPECT_EQ(p.transform(), QTransform());
    }
    // A drawing the reader rejects gives nothing, and the placement is reset all the same.
    ovShape bad = contourShape();
    QByteArray broken = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0L1 1\"></svg>";
    bad.setSvg(broken);
    bad.setTransform(QTransform::fromTranslate(5, 5));
    QList<ovShape> none;
    EXPECT_FALSE(bad.interpreteSvg(none));
    EXPECT_EQ(bad.transform(), QTransform());
}

// Set pixels of a 100 x 100 mask.
QImage maskOf(const QImage& rgba)
{
    // An alpha of 127 counts as empty and 128 as set, which turns soft edge pixels into a plain
    // yes or no. The loops read fixed coordinates, so the source must be at least 100 x 100.
    QImage m(100, 100, QImage::Format_Grayscale8);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            m.setPixel(x, y, qAlpha(rgba.pixel(x, y)) > 127 ? 255 : 0);
    return m;
}

TEST_F(ShapeSvg, DrawnContoursMatchRsvgConvertsRendering)
{
    if (QProcess::execute(QStringLiteral("rsvg-convert"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    // Without a view box one user unit is one pixel at this size, so contours can be painted
    // without any scaling.
    const QByteArray head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">";
    struct Row {
        const char* name;
        QByteArray body;
        bool packed;
    };
    // In the hole row both squares run the same way round, so only the even-odd rule leaves the
    // middle empty: 80 * 80 - 40 * 40 = 4800 pixels.
    const Row rows[] = {
        {"polygon path", "<path d=\"M10 10L90 20L50 90Z\"/>", false},
        {"curves", "<path d=\"M10 50C10 10 90 10 90 50S10 90 10 50Z\"/>", false},
        {"quadratic", "<path d=\"M5 95Q50 -40 95 95Z\"/>", false},
        {"hole", "<path fill-rule=\"evenodd\" d=\"M10 10H90V90H10Z M30 30H70V70H30Z\"/>", false},
        {"transforms", "<g transform=\"translate(50 50) rotate(30)\"><rect x=\"-30\" y=\"-15\" width=\"60\" "
                       "height=\"30\"/></g><circle transform=\"scale(0.5)\" cx=\"40\" cy=\"160\" r=\"30\"/>",
         false},
        {"packed", "<ellipse cx=\"50\" cy=\"50\" rx=\"40\" ry=\"20\"/>", true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Row& r : rows) {
        QByteArray code = head + r.body + "</svg>";
        if (r.packed) {
            QByteArray packed;
            ASSERT_TRUE(QCompressor::gzipCompress(code, packed));
            code = packed;
        }
        const QString svgFile = dir.filePath(QStringLiteral("in.svg")), pngFile = dir.filePath(QStringLiteral("out.png"));
        QFile f(svgFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(code);
        // Closing flushes the code to disk before the other process reads it.
        f.close();
        ASSERT_EQ(QProcess::execute(QStringLiteral("rsvg-convert"),
                                    {QStringLiteral("-w"), QStringLiteral("100"), QStringLiteral("-h"),
                                     QStringLiteral("100"), QStringLiteral("-o"), pngFile, svgFile}),
                  0)
            << r.name;
        const QImage reference = maskOf(QImage(pngFile).convertToFormat(QImage::Format_ARGB32));

        ovShape s = contourShape();
        s.setSvg(code);
        QList<ovShape> shapes;
        ASSERT_TRUE(s.interpreteSvg(shapes)) << r.name;
        QImage drawn(100, 100, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read. Antialiasing is left off,
            // so a pixel is either painted or not.
            QPainter p(&drawn);
            for (const ovShape& part : shapes) {
                part.ensurePaths();
                QPainterPath path = part.closedPath();
                // The rule comes from the row's text and not from the shape, so this comparison
                // covers geometry only.
                path.setFillRule(QByteArray(r.body).contains("evenodd") ? Qt::OddEvenFill : Qt::WindingFill);
                p.fillPath(path, Qt::black);
            }
        }
        const QImage ours = maskOf(drawn);
        int differ = 0, set = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                differ += (ours.pixel(x, y) != reference.pixel(x, y));
                set += qGray(reference.pixel(x, y)) > 0;
            }
        // Two blank pictures would agree perfectly, so the reference must have real ink before the
        // count of differences means anything.
        EXPECT_GT(set, 500) << r.name;
        // Up to 12 of the 10000 pixels may differ, which leaves room for edge pixels the two
        // rasterisers decide differently.
        EXPECT_LE(differ, 12) << r.name;
    }
}

} // namespace
