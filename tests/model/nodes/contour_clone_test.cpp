// Partial clones of contours: selected runs and pieces between parameters.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"

#include <QLineF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

class ContourClone : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

const char* kSquareWithCurve = "on 0 0, on 100 0, curve 130 30, curve 130 70, on 100 100, on 0 100";

void select(const ovContour& c, std::initializer_list<int> indexes)
{
    for (int i : indexes)
        c.at(i).setSelected(true);
    c.selectionChanged();
}

TEST_F(ContourClone, SelectedRuns)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        QStringList expected;
    };
    const Case cases[] = {
        {"one segment with its handles", {1, 4}, {"on 100 0, curve 130 30, curve 130 70, on 100 100"}},
        {"a line", {4, 5}, {"on 100 100, on 0 100"}},
        {"wrapping past the start: one run", {5, 0, 1}, {"on 0 100, on 0 0, on 100 0"}},
        {"two runs", {0, 1, 5}, {"on 0 100, on 0 0, on 100 0"}},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(kSquareWithCurve, true);
        select(c, k.selected);
        QList<ovContour> out;
        ASSERT_TRUE(c.cloneSelected(out, true, false)) << k.name;
        QStringList texts;
        for (const ovContour& o : out)
            texts << textOf(o);
        EXPECT_EQ(texts, k.expected) << k.name;
        for (const ovContour& o : out)
            EXPECT_FALSE(o.isClosed()) << k.name;
    }
    // Everything selected: the whole contour, with the source identities kept on request.
    const ovContour all = contourOf(kSquareWithCurve, true);
    all.setSelectedNodes(true);
    QList<ovContour> whole;
    ASSERT_TRUE(all.cloneSelected(whole, true, true));
    ASSERT_EQ(whole.size(), 1);
    EXPECT_TRUE(whole[0].isClosed());
    EXPECT_EQ(textOf(whole[0]), textOf(all));
    EXPECT_TRUE(whole[0].at(2).hasProperty("_oid"));
    EXPECT_NE(whole[0].at(2), all.at(2));
}

TEST_F(ContourClone, LoneSelectedNodeTakesBothSidesAndTheSelectionComesBack)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf(kSquareWithCurve, true);
    select(c, {1, 2});
    QList<ovContour> none;
    EXPECT_FALSE(c.cloneSelected(none, true, false));
    EXPECT_TRUE(none.isEmpty());
    QList<ovContour> out;
    ASSERT_TRUE(c.cloneSelected(out, false, false));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(textOf(out[0]), QStringLiteral("on 0 0, on 100 0, curve 130 30, curve 130 70, on 100 100"));
    // The on-curve node stays selected, the selected handle does not.
    EXPECT_TRUE(c.at(1).isSelected());
    EXPECT_FALSE(c.at(2).isSelected());
    for (int i : {0, 3, 4, 5})
        EXPECT_FALSE(c.at(i).isSelected()) << i;
}

TEST_F(ContourClone, PiecesBetweenParameters)
{
    ovRestoreRound noRound(false);
    // Three line segments: (0.5, 1.5) gives the point at 0.5, the node at 1, the point at 1.5.
    const ovContour lines = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", false);
    QList<ovContour> out;
    ASSERT_TRUE(lines.cloneMappedByIntervalsT(QTransform(), {0.5, 1.5, 2.0}, out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(textOf(out[0]), QStringLiteral("on 50 0, on 100 0, on 100 50"));
    EXPECT_EQ(lines.nodesCount(), 4) << "the source is left alone";
    // Mapped, and from a cubic: the piece is the exact part of the segment.
    const ovContour c = contourOf(kSquareWithCurve, true);
    const ovContour piece = c.cloneMappedByT(QTransform::fromTranslate(0, 10), 1.25, 1.75);
    ASSERT_EQ(piece.nodesCount(), 4);
    const CurveEx cubic(QPointF(100, 0), QPointF(130, 30), QPointF(130, 70), QPointF(100, 100));
    const BezierSolver solver(&cubic);
    EXPECT_NEAR(QLineF(piece.first().point(), solver.calc(0.25) + QPointF(0, 10)).length(), 0, 1e-9);
    EXPECT_NEAR(QLineF(piece.last().point(), solver.calc(0.75) + QPointF(0, 10)).length(), 0, 1e-9);
    // Past the end of a closed contour.
    // Past the end of a closed contour: segment 3 is the closing line.
    const ovContour around = c.cloneMappedByT(QTransform(), 3.5, 0.5);
    EXPECT_EQ(textOf(around), QStringLiteral("on 0 50, on 0 0, on 50 0"));
}

TEST_F(ContourClone, FastCloneCutsWithoutTouchingTheSource)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf(kSquareWithCurve, true);
    EXPECT_TRUE(c.fastClone(1, 1).isNull());
    // Within a line, within the cubic (from node 1: its start index plus the local parameter),
    // and across several segments.
    EXPECT_EQ(textOf(c.fastClone(0.25, 0.75)), QStringLiteral("on 25 0, on 75 0"));
    const ovContour part = c.fastClone(1.25, 1.75);
    ASSERT_EQ(part.nodesCount(), 4);
    const CurveEx cubic(QPointF(100, 0), QPointF(130, 30), QPointF(130, 70), QPointF(100, 100));
    QPointF expected[4];
    int count = 0;
    BezierSolver(&cubic).subSeg(0.25, 0.75, expected, count);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(QLineF(part.at(i).point(), expected[i]).length(), 0, 1e-9) << i;
    const ovContour across = c.fastClone(0.5, 4.5);
    EXPECT_EQ(textOf(across), QStringLiteral("on 50 0, on 100 0, curve 130 30, curve 130 70, on 100 100, on 50 100"));
    // The other way round is the reverse.
    const ovContour back = c.fastClone(4.5, 0.5);
    EXPECT_EQ(textOf(back), QStringLiteral("on 50 100, on 100 100, curve 130 70, curve 130 30, on 100 0, on 50 0"));
    EXPECT_EQ(c.nodesCount(), 6);
}

} // namespace
