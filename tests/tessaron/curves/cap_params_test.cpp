// Cap records: the values that matter per kind, and the arithmetic of master interpolation.
#include "tessaron/geometry/CapParams.h"

#include <gtest/gtest.h>

namespace {

using ts::CapParams;

CapParams cap(int kind, double offset, double shaping, double rotation, double curvature)
{
    CapParams c(kind);
    c.offset = offset;
    c.shaping = shaping;
    c.rotation = rotation;
    c.curvature = curvature;
    return c;
}

TEST(CapParams, ComplexityAndEqualityAtTheToleranceEdge)
{
    EXPECT_FALSE(CapParams().isComplex());
    EXPECT_FALSE(cap(2, 0, 0, 0, 0.554).isComplex());
    EXPECT_TRUE(cap(2, 0, 0, 0, 0.6).isComplex());
    // Within 1e-5 is still plain and equal; beyond it is not.
    EXPECT_FALSE(cap(0, 1e-5, 0, 0, 0.554).isComplex());
    EXPECT_TRUE(cap(0, 2e-5, 0, 0, 0.554).isComplex());
    EXPECT_TRUE(cap(1, 0.5, 0, 0, 0) == cap(1, 0.5 + 0.9e-5, 0, 0, 7));
    EXPECT_FALSE(cap(1, 0.5, 0, 0, 0) == cap(1, 0.5 + 2e-5, 0, 0, 0));
    // Cutting kinds ignore offset and curvature.
    EXPECT_TRUE(cap(5, 1, 0.2, 30, 0) == cap(5, 9, 0.2, 30, 3));
    EXPECT_FALSE(cap(5, 1, 0.2, 30, 0) == cap(5, 1, 0.2, 31, 0));
    EXPECT_FALSE(cap(0, 0, 0, 0, 0.554) == cap(2, 0, 0, 0, 0.554));
}

TEST(CapParams, ArithmeticForInterpolation)
{
    const CapParams a = cap(0, 0.2, 0.4, 10, 0.5), b = cap(2, 0.6, 0.0, 30, 0.7);
    const CapParams s = a + b;
    EXPECT_EQ(s.kind, 2);
    EXPECT_DOUBLE_EQ(s.offset, 0.8);
    EXPECT_DOUBLE_EQ(s.rotation, 40);
    const CapParams d = a - b;
    EXPECT_EQ(d.kind, 2);
    EXPECT_DOUBLE_EQ(d.shaping, 0.4);
    EXPECT_DOUBLE_EQ(d.curvature, 0.5 - 0.7);
    // a + (b − a)·0.5, the midpoint master.
    const CapParams m = a + (b - a) * 0.5;
    EXPECT_DOUBLE_EQ(m.offset, 0.4);
    EXPECT_DOUBLE_EQ(m.rotation, 20);
    const CapParams one = b * 1.0;
    EXPECT_TRUE(one == b);
    EXPECT_EQ(one.kind, 2);
    CapParams r = b;
    r.setAngle(45);
    EXPECT_EQ(r.rotation, 45);
}

} // namespace
