// Optical separation: a picture drawn by the test from a Debian font's letters splits into one
// cell per letter that Tesseract names; an outline splits into shapes holding the contours of each
// piece of ink, small marks joining their letter and specks coming out last.
// The tracer declares a member named emit, which Qt's headers would define away.
#include "tessaron/curves/Tracer.h"

#include "model/shapes/shapes_helpers.h"

#include "model/shapes/celllist.h"
#include "model/shapes/imageprocessor.h"
#include "model/contour/ovcontour.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <cmath>

namespace {

constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kEnglish = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

// Called from each SetUp, yet creates one application at most: an existing instance makes it
// return at once. The object is never deleted, so it lives until the process ends.
void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    // Has to be set before the QGuiApplication is constructed, because the constructor picks and
    // loads the platform plugin. With "offscreen" the tests run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv for the application's whole life, so these are static
    // rather than locals that would die when the function returns.
    static int argc = 1;
    static char name[] = "shape_optical_separation_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// Builds a shape from closed contours of on-curve nodes, one per point list. The contours are
// cleared first so that contoursCount() equals the number of lists; an empty list gives a shape
// without contours, which NothingToSeparate relies on.
ovShape polygonShape(const QList<QList<QPointF>>& contours)
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    for (const QList<QPointF>& points : contours) {
        QVector<ovNode> nodes;
        for (const QPointF& p : points)
            nodes.append(ovNode(p, ovNode::On));
        s.addContour(ovContour(nodes, true), false);
    }
    return s;
}

QList<QPointF> square(double x, double y, double size)
{
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

// Maps each contour through the shape's transform before taking its box, so the answer is the same
// whether a piece keeps its position in its nodes or in its transform. The null starting box adds
// nothing, since united() with a null rectangle returns the other one.
QRectF placedBox(const ovShape& s)
{
    QRectF box;
    for (const ovContour& c : *s.contours())
        box = box.united(s.transform().map(c.path()).boundingRect());
    return box;
}

class OpticalSeparation : public ::testing::Test {
protected:
    // The preferences are static and outlive a test, so their values are stored before they are
    // changed. TearDown reads the array by index, so the order here must match the order there.
    void SetUp() override
    {
        ensureGuiApplication();
        shapestest::initStorage();
        saved = {ovPreferences::_operationsOCR, ovPreferences::_operationsSeparateMergeOverlapped,
                 ovPreferences::_operationsSeparateMergeStacked, ovPreferences::_operationsSeparateDetectStrings};
        savedLanguages = ovPreferences::_operationsTesseractLanguages;
        // Recognition stays off unless a test turns it on, so the other tests need no language
        // data and can expect empty names.
        ovPreferences::_operationsOCR = false;
        ovPreferences::_operationsSeparateMergeOverlapped = ovPreferences::_operationsSeparateMergeStacked =
            ovPreferences::_operationsSeparateDetectStrings = true;
    }
    void TearDown() override
    {
        ovPreferences::_operationsOCR = saved[0];
        ovPreferences::_operationsSeparateMergeOverlapped = saved[1];
        ovPreferences::_operationsSeparateMergeStacked = saved[2];
        ovPreferences::_operationsSeparateDetectStrings = saved[3];
        ovPreferences::_operationsTesseractLanguages = savedLanguages;
    }
    // The letters drawn black on white, each glyph's ink box in the picture's pixels.
    static QImage drawText(const QString& text, int pixelSize, QList<QRect>& boxes)
    {
        const QRawFont font(QString::fromUtf8(kBold), pixelSize);
        EXPECT_TRUE(font.isValid());
        const QVector<quint32> glyphs = font.glyphIndexesForString(text);
        const QVector<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        // Room for the letters plus a margin of two letter sizes in width. "KaRe" at 120 gives 0.8
        // * 120 * 4 + 240 = 624 by 240 pixels, with the pen starting at x 60 on a baseline at y
        // 168.
        QImage image(int(pixelSize * 0.8 * text.size() + 2 * pixelSize), pixelSize * 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPointF pen(pixelSize * 0.5, pixelSize * 1.4);
        for (int i = 0; i < glyphs.size(); ++i) {
            const QPainterPath path = font.pathForGlyph(glyphs[i]).translated(pen);
            p.fillPath(path, Qt::black);
            // Rounded outwards to whole pixels, so that pixels which antialiasing inks only in
            // part still lie in the box. The order follows the text, which lets the tests compare
            // box i with piece i.
            boxes << path.boundingRect().toAlignedRect();
            // The extra 0.15 of the letter size, 18 pixels at size 120, widens the gap to the next
            // letter beyond the font's own advance.
            pen += advances[i] + QPointF(pixelSize * 0.15, 0);
        }
        return image;
    }

    std::array<bool, 4> saved{};
    QString savedLanguages;
};

TEST_F(OpticalSeparation, PictureOfLettersSplitsIntoCellsThatTesseractNames)
{
    if (!QFile::exists(QString::fromUtf8(kBold)))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    if (!QFile::exists(QString::fromUtf8(kEnglish)))
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    // Changed after the skips and put back by TearDown, as is the language.
    ovPreferences::_operationsOCR = true;
    ovPreferences::_operationsTesseractLanguages = QStringLiteral("eng");
    QList<QRect> boxes;
    const QString text = QStringLiteral("KaRe");
    const QImage picture = drawText(text, 120, boxes);
    const ovShape source(picture);
    // An offset that is not zero shows whether the pieces take over the source's placement; at the
    // identity a lost transform would go unnoticed.
    source.setTransform(QTransform::fromTranslate(40, -30));

    QList<ovShape> out;
    // Without tracer parameters the pieces remain pictures; the next test passes parameters and
    // gets contours instead.
    ASSERT_TRUE(source.opticallySeparate(out, nullptr));
    // One shape per letter, in reading order.
    ASSERT_EQ(out.size(), text.size());
    for (int i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(out[i].hasImage(true));
        const QImage crop = out[i].image();
        const QRect expected = boxes[i];
        // Where the crop's own corner lands, less the source's offset, is the crop's place in the
        // picture's pixels. Only then can it be compared with the boxes drawText recorded.
        const QPointF at = out[i].transform().map(QPointF(0, 0)) - QPointF(40, -30);
        EXPECT_NEAR(at.x(), expected.x(), 2);
        EXPECT_NEAR(at.y(), expected.y(), 2);
        EXPECT_NEAR(crop.width(), expected.width(), 3);
        EXPECT_NEAR(crop.height(), expected.height(), 3);
        EXPECT_EQ(out[i].shapeData().name(), text.mid(i, 1));
    }
    // The separation leaves the source's picture in place.
    EXPECT_TRUE(source.hasImage(true));
}

TEST_F(OpticalSeparation, PictureTracedIntoOutlinesWithoutRecognition)
{
    if (!QFile::exists(QString::fromUtf8(kBold)))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QList<QRect> boxes;
    const QImage picture = drawText(QStringLiteral("HO"), 100, boxes);
    const ovShape source(picture);
    tracer::Parameters parameters;
    QList<ovShape> out;
    ASSERT_TRUE(source.opticallySeparate(out, &parameters));
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].contoursCount(), 1); // H
    EXPECT_EQ(out[1].contoursCount(), 2); // O and its counter
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Tracing replaces the picture by contours, and with recognition off from SetUp the pieces
        // carry no name.
        EXPECT_FALSE(out[i].hasImage(true));
        EXPECT_TRUE(out[i].shapeData().name().isEmpty());
        // Traced in the picture's pixels, placed where the cell was.
        const QRectF box = placedBox(out[i]);
        EXPECT_NEAR(box.left(), boxes[i].left(), 2);
        EXPECT_NEAR(box.top(), boxes[i].top(), 2);
        EXPECT_NEAR(box.width(), boxes[i].width(), 3);
        EXPECT_NEAR(box.height(), boxes[i].height(), 3);
    }
}

TEST_F(OpticalSeparation, OutlineContoursGoToTheirPieceOfInk)
{
    // An "i" (stem and dot), an "o" (outer contour and counter) and a speck too small for a cell.
    ovShape source = polygonShape({
        {{0, 0}, {80, 0}, {80, 500}, {0, 500}},              // i stem
        {{0, 580}, {80, 580}, {80, 660}, {0, 660}},          // i dot
        {{300, 0}, {700, 0}, {700, 500}, {300, 500}},        // o
        {{400, 100}, {400, 400}, {600, 400}, {600, 100}},    // its counter
        square(1000, 0, 3),                                  // speck
    });
    // Contours per piece, in output order. When stacked ink merges, the dot joins the stem: 2 for
    // the i, 2 for the o with its counter, 1 for the speck. Otherwise stem and dot come out as two
    // pieces of 1. The counter stays with the o either way.
    struct Row {
        bool stacked;
        std::vector<int> counts;
    } rows[] = {{true, {2, 2, 1}}, {false, {1, 1, 2, 1}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stacked);
        ovPreferences::_operationsSeparateMergeStacked = r.stacked;
        QList<ovShape> out;
        ASSERT_TRUE(source.opticallySeparate(out, nullptr));
        std::vector<int> counts;
        for (const ovShape& s : out)
            counts.push_back(s.contoursCount());
        EXPECT_EQ(counts, r.counts);
        // The pieces keep the source's coordinates; the speck comes last.
        EXPECT_NEAR(placedBox(out.back()).left(), 1000, 1e-9);
        // Stem and dot both start at x 0, so this holds whichever of them comes first when they
        // are not merged.
        EXPECT_NEAR(placedBox(out.front()).left(), 0, 1e-9);
    }
    // Both runs read the same source, so it must still hold all its contours afterwards.
    EXPECT_EQ(source.contoursCount(), 5);
}

TEST_F(OpticalSeparation, WideOutlinesAreDrawnSmallerSoTheirSpecksFormNoCell)
{
    // A 5-unit square has 25 pixels at one pixel per unit, a quarter of that when the outline is
    // 6000 units wide and drawn at half scale: then it forms no cell and the leftover pass takes
    // it last, after the two squares.
    struct Row {
        double width;
        // Left edge of the last piece. At width 300 the small square forms a cell of its own and
        // is read between the others, so the right square at 200 is last. At 6000 its 25 pixels
        // shrink to about 6, and it comes out last, at 150.
        double lastLeft;
    } rows[] = {{300, 200}, {6000, 150}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        const ovShape source = polygonShape({square(0, 0, 100), square(r.width - 100, 0, 100), square(150, 50, 5)});
        QList<ovShape> out;
        ASSERT_TRUE(source.opticallySeparate(out, nullptr));
        ASSERT_EQ(out.size(), 3);
        EXPECT_NEAR(placedBox(out.back()).left(), r.lastLeft, 1e-9);
    }
}

TEST_F(OpticalSeparation, IncludedShapesComeOutAsOneShapePerCell)
{
    ovShape group = ovShape::createInstance();
    group.clearContours();
    group.setShapeBuilder(ovGroupShapesBuilder());
    const ovShape left = polygonShape({square(0, 0, 100)});
    const ovShape right = polygonShape({square(0, 0, 100)});
    // Both squares have the same nodes, so only their transforms tell them apart. The right one
    // must come out at 400 + 0 across and 0 + 50 down, which needs both its own offset and the
    // group's.
    right.setTransform(QTransform::fromTranslate(400, 0));
    group.include(left, 1100);
    group.include(right, 1100);
    group.setTransform(QTransform::fromTranslate(0, 50));
    QList<ovShape> out;
    ASSERT_TRUE(group.opticallySeparate(out, nullptr));
    ASSERT_EQ(out.size(), 2);
    EXPECT_NEAR(placedBox(out[0]).left(), 0, 1e-9);
    EXPECT_NEAR(placedBox(out[0]).top(), 50, 1e-9);
    EXPECT_NEAR(placedBox(out[1]).left(), 400, 1e-9);
    EXPECT_NEAR(placedBox(out[1]).top(), 50, 1e-9);
}

TEST_F(OpticalSeparation, NothingToSeparate)
{
    QList<ovShape> out;
    const ovShape empty = polygonShape({});
    EXPECT_FALSE(empty.opticallySeparate(out, nullptr));
    EXPECT_TRUE(out.isEmpty());
    // Only a speck: no cell, so no answer, even though out already holds a shape.
    out << polygonShape({square(0, 0, 10)});
    // The result tells whether this call found something, not whether the list is filled. Pieces
    // are appended: the failing call leaves the one shape there, and the next call brings the
    // count to 2.
    EXPECT_FALSE(polygonShape({square(0, 0, 3)}).opticallySeparate(out, nullptr));
    EXPECT_EQ(out.size(), 1);
    EXPECT_TRUE(polygonShape({square(0, 0, 50)}).opticallySeparate(out, nullptr));
    EXPECT_EQ(out.size(), 2);
}

TEST(ImageThreshold, LightnessRampsAroundTheLevel)
{
    // Level 97: threshold 247, ramp 239..255.
    struct Row {
        // The result is black with the darkness in its alpha. Level 247 lies halfway along the
        // ramp, (255 - 247) / 16 = 0.5, hence alpha 128; 239 is the full end and 255 the empty
        // one. The last row is black at alpha 127 and still comes out fully transparent.
        QRgb in;
        QRgb out;
    } rows[] = {
        {qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255)},     {qRgba(239, 239, 239, 255), qRgba(0, 0, 0, 255)},
        {qRgba(247, 247, 247, 255), qRgba(0, 0, 0, 128)}, {qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 0)},
        {qRgba(0, 0, 0, 127), 0},
    };
    // One pixel per row of the table, so the x position is the row's index.
    QImage image(int(std::size(rows)), 1, QImage::Format_ARGB32);
    for (int i = 0; i < int(std::size(rows)); ++i)
        image.setPixel(i, 0, rows[i].in);
    ImageThresholdParameters p;
    p.level = 97;
    ASSERT_TRUE(ImageProcessor(&image).threshold(p));
    for (int i = 0; i < int(std::size(rows)); ++i)
        EXPECT_EQ(image.pixel(i, 0), rows[i].out) << i;
    // A mode that threshold() refuses. The picture was already converted by the first call, so
    // only the return value is looked at.
    p.mode = 2;
    EXPECT_FALSE(ImageProcessor(&image).threshold(p));
}

TEST(CellListOrder, RowsReadTopDownAndLeftToRight)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(0);
    auto fill = [&](int x, int y, int w, int h) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                image.setPixel(i, j, 0xff000000u);
    };
    // This letter starts at y 10, above its left neighbour at 15, so sorting by top edge alone
    // would put it first. The two overlap in height, both ending at y 40, and must be taken as one
    // line before they are ordered by x.
    fill(100, 10, 20, 30); // first line, second letter
    fill(10, 15, 20, 25);  // first line, first letter
    fill(10, 120, 20, 30); // second line
    QList<CellItem> items;
    ASSERT_EQ(ImageProcessor(&image).separateShapes(20, 0xff000000u, 0, items), 3);
    CellList cells(&image);
    cells.setupCells(items);
    // The order and the rows checked below are read after this step, which works on the cells that
    // setupCells took over.
    cells.processCells(true, true, true);
    ASSERT_EQ(cells.cells().size(), 3);
    EXPECT_EQ(cells.cells()[0].x1, 10);
    EXPECT_EQ(cells.cells()[1].x1, 100);
    EXPECT_EQ(cells.cells()[2].y1, 120);
    ASSERT_EQ(cells.rows().size(), 2);
    EXPECT_EQ(cells.cells()[0].mask.width(), 20);
    // Mask coordinates count from the cell's own corner: pixel (0, 0) of the picture is blank,
    // while the corner of the first letter at (10, 15) is inked.
    EXPECT_TRUE(cells.cells()[0].inMask(0, 0));
    cells.clearCells();
    EXPECT_TRUE(cells.cells().isEmpty());
}

} // namespace
