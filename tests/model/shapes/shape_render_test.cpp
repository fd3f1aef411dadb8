// Shapes rendered as silhouettes and compared: a shape with itself, shifted and scaled copies,
// stretched proportions, open outlines, and renderings of unequal size or format.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

ovShape shapeOf(const QList<QRectF>& rects, bool closed = true)
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    for (const QRectF& r : rects) {
        ovContour c(r);
        c.setClosed(closed, false);
        s.addContour(c, false);
    }
    return s;
}

class ShapeRender : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(ShapeRender, CopiesCompareAsTheirSilhouettes)
{
    const ovShape l = shapeOf({QRectF(0, 0, 20, 100), QRectF(0, 0, 80, 20)});
    const ovShape shifted = shapeOf({QRectF(300, 50, 20, 100), QRectF(300, 50, 80, 20)});
    const ovShape scaled = shapeOf({QRectF(0, 0, 40, 200), QRectF(0, 0, 160, 40)});
    const ovShape other = shapeOf({QRectF(0, 80, 80, 20), QRectF(60, 0, 20, 100)});
    EXPECT_EQ(l.compareRender(l, 100, false), 0);
    EXPECT_EQ(l.compareRender(shifted, 100, false), 0);
    // The unit margin around the outline does not scale with it.
    EXPECT_LT(l.compareRender(scaled, 100, false), 0.1);
    EXPECT_GT(l.compareRender(other, 100, false), 0.3);

    // A tall and a wide bar differ by more than 2 pixels in width: comparable only stretched.
    const ovShape tall = shapeOf({QRectF(0, 0, 100, 1000)});
    const ovShape wide = shapeOf({QRectF(0, 0, 1000, 100)});
    EXPECT_EQ(tall.compareRender(wide, 100, false), -1);
    EXPECT_LT(tall.compareRender(wide, 100, true), 0.05);
    EXPECT_GE(tall.compareRender(wide, 100, true), 0);

    // Open contours paint nothing.
    EXPECT_EQ(shapeOf({QRectF(0, 0, 10, 10)}, false).compareRender(l, 100, false), -1);
    EXPECT_EQ(ovShape().compareRender(l, 100, false), -1);
}

TEST_F(ShapeRender, RenderingsOfUnequalSizeOrFormatAreNotCompared)
{
    QImage a(64, 64, QImage::Format_Mono), small(16, 16, QImage::Format_Mono), rgb(64, 64, QImage::Format_RGB32);
    a.fill(0);
    small.fill(0);
    rgb.fill(0);
    const QRect r(0, 0, 64, 64), rs(0, 0, 16, 16);
    EXPECT_EQ(ovShape::compareRenders(a, a, r, r, false), 0);
    // The second being smaller, reading as many rows from it as from the first would run past it.
    EXPECT_EQ(ovShape::compareRenders(a, small, r, rs, true), -1);
    EXPECT_EQ(ovShape::compareRenders(a, rgb, r, r, false), -1);
    // Painted rectangles 3 pixels apart in width: not without stretch.
    EXPECT_EQ(ovShape::compareRenders(a, a, QRect(0, 0, 30, 30), QRect(0, 0, 33, 30), false), -1);
    EXPECT_EQ(ovShape::compareRenders(a, a, QRect(0, 0, 30, 30), QRect(0, 0, 33, 30), true), 0);
    QImage b = a;
    b.setPixel(3, 3, 1);
    EXPECT_EQ(ovShape::compareRenders(a, b, r, r, false), 1);
}

} // namespace
