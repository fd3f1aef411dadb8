// Overlap removal of shapes: merged glyph outlines against booleanOperations' union, and what the
// merge must keep: start points, orientation, stacked nodes, names, the contour order and the
// pass that drops nodes rounding made coincide.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"
#include "model/shapes/shapeoverlap.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

namespace {

ovContour contour(const std::vector<QPointF>& pts, bool closed = true)
{
    QVector<ovNode> nodes;
    for (const QPointF& p : pts)
        nodes.append(ovNode(p, ovNode::On, 0));
    return ovContour(nodes, closed);
}

ovContour square(double x, double y, double w) { return contour({{x, y}, {x + w, y}, {x + w, y + w}, {x, y + w}}); }

// Clears whatever the new instance holds, so that the contour counts and indices in the tests
// refer to the given contours alone.
ovShape shapeWith(const QList<ovContour>& contours)
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    for (const ovContour& c : contours)
        s.addContour(c, false);
    return s;
}

// Contour areas are signed, positive for counter-clockwise, so holes subtract from the sum and the
// sign shows the direction. Taking absolute values here would hide a reversed merge.
double totalArea(const ovShape& s)
{
    double a = 0;
    for (const ovContour& c : *s.contours())
        a += c.area();
    return a;
}

class ShapeOverlap : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        // The setting outlives a test, so it is saved before it is switched off, and TearDown puts
        // it back.
        m_strong = ovPreferences::editorStrongRound();
        ovPreferences::setEditorStrongRound(false);
    }
    void TearDown() override { ovPreferences::setEditorStrongRound(m_strong); }
    bool m_strong = true;
};

class GlyphOverlap : public ShapeOverlap, public ::testing::WithParamInterface<const char*> {};

// Merges each glyph's contours, writes its index, signed area and ink box to a text file, and lets
// a Python script check those lines against the same font.
TEST_P(GlyphOverlap, MergedGlyphsMatchBooleanOperationsUnion)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    auto package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    // The process id keeps test processes running side by side from sharing a file. The two fonts
    // of one process use the same name in turn, which is why the file is opened with Truncate.
    const QString dumpPath = QString::fromStdString(testing::TempDir()) + QString::number(::getpid()) + "_overlap.txt";
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    int merged = 0;
    for (ts::Glyph* g : package->font->glyphs) {
        // Ends the loop rather than skipping the glyph, so whatever follows in the list is not
        // visited either.
        if (g->index >= 400)
            break;
        ovShape all = ovShape::createInstance();
        all.clearContours();
        // The first layer is the default outline; a variable font's other masters follow it.
        ts::TessaronData* record = g->tsData();
        if (record && !record->layers.empty())
            for (const ts::Shape& source : record->layers.front().shapes) {
                const ovShape part(source);
                for (const ovContour& c : *part.contours())
                    all.addContour(c.clone(), false);
            }
        // Glyphs without ink, such as the space, have nothing to merge and write no line. The
        // index at the start of a line therefore identifies the glyph, not the line's position.
        if (all.contoursCount() == 0)
            continue;
        ASSERT_TRUE(all.removeOverlap(false)) << g->name;
        const QRectF box = all.inkBox(QTransform(), false, false);
        dump.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(g->index)
                       .arg(totalArea(all), 0, 'f', 4)
                       .arg(box.left(), 0, 'f', 4)
                       .arg(box.top(), 0, 'f', 4)
                       .arg(box.right(), 0, 'f', 4)
                       .arg(box.bottom(), 0, 'f', 4)
                       .toUtf8());
        ++merged;
    }
    // Closing flushes the buffered lines; the script opens the file by name and would otherwise
    // miss the end of it.
    dump.close();
    // Guards against a run that passes because no glyph had an outline.
    EXPECT_GT(merged, 50);
    QByteArray out;
    ASSERT_EQ(shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/overlap_oracle.py"),
                                     QString::fromUtf8(path), dumpPath},
                                    &out),
              0)
        << out.toStdString();
    // Success is a single line starting with "checked ". Further lines fail the test even when the
    // script's exit code is 0.
    EXPECT_TRUE(out.startsWith("checked ")) << out.left(3000).toStdString();
    EXPECT_EQ(out.trimmed().split('\n').size(), 1) << out.left(3000).toStdString();
    QFile::remove(dumpPath);
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphOverlap,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

TEST_F(ShapeOverlap, TheMergeKeepsStartsOrientationNamesAndOrder)
{
    // Two overlapping squares counter-clockwise, one clockwise square apart, an open line.
    ovContour a = square(0, 0, 100), b = square(50, 50, 100);
    // Starts the contour at the corner (100, 0), which lies outside the other square and so
    // survives in the union. The corner (100, 100) is covered by that square and could not be kept
    // as a start.
    a.setStartPoint(1);
    const QPointF startA = a.at(0).point();
    // (150, 50) of the other square stays a corner of the union.
    b.at(1).setName("keep");
    const QPointF named = b.at(1).point();
    const ovContour line = contour({{300, 0}, {400, 0}}, false);
    ovShape s = shapeWith({a, b, line});
    ASSERT_TRUE(s.removeOverlap(false));
    ASSERT_EQ(s.contoursCount(), 2);
    const ovContour merged = s.contours()->at(0);
    EXPECT_TRUE(merged.isClosed());
    EXPECT_GT(merged.area(), 0);
    // Two squares of 10000 less the shared 50 by 50 corner: 17500.
    EXPECT_NEAR(merged.area(), 100 * 100 * 2 - 50 * 50, 1e-6);
    EXPECT_EQ(merged.at(0).point(), startA);
    // Open contours take no part in the merge and follow the closed ones unchanged.
    EXPECT_EQ(s.contours()->at(1), line);
    ovNode n = s.findNode("keep");
    ASSERT_FALSE(n.isNull());
    EXPECT_EQ(n.point(), named);

    // Clockwise input stays clockwise.
    ovShape cw = shapeWith({square(0, 0, 100).reversed(), square(50, 50, 100).reversed()});
    ASSERT_TRUE(cw.removeOverlap(false));
    EXPECT_LT(totalArea(cw), 0);

    // Selected only, with nothing selected: nothing merges, closed contours come before open ones.
    ovShape sel = shapeWith({contour({{0, 0}, {10, 0}}, false), square(0, 0, 10), square(5, 5, 10)});
    ASSERT_TRUE(sel.removeOverlap(true));
    ASSERT_EQ(sel.contoursCount(), 3);
    EXPECT_TRUE(sel.contours()->at(0).isClosed());
    EXPECT_TRUE(sel.contours()->at(1).isClosed());
    EXPECT_FALSE(sel.contours()->at(2).isClosed());
    // A default-constructed shape has nothing to work on and answers false.
    EXPECT_FALSE(ovShape().removeOverlap(false));
}

TEST_F(ShapeOverlap, StackedNodesComeBackAsTwoNodesAtOnePlace)
{
    // The second and third node lie 0.01 apart on a corner that the other square does not cover,
    // so the union has to return both.
    ovContour a = contour({{0, 0}, {100, 0}, {100.01, 0}, {100, 100}, {0, 100}});
    ovShape s = shapeWith({a, square(50, 50, 100)});
    ASSERT_TRUE(s.removeOverlap(false));
    ASSERT_EQ(s.contoursCount(), 1);
    int near = 0;
    // Counts nodes within 0.02 of (100, 0), adding the distances in x and y: the two stacked nodes
    // give 0 and 0.01.
    for (const ovNode& n : s.contours()->at(0).nodes())
        if (std::fabs(n.x() - 100) + std::fabs(n.y()) <= 0.02)
            ++near;
    EXPECT_EQ(near, 2);

    QList<QList<ovNode> > groups;
    EXPECT_TRUE(collectDuplicates(a, groups, 0.02));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].size(), 2);
    groups.clear();
    EXPECT_FALSE(collectDuplicates(square(0, 0, 10), groups, 0.02));
}

TEST_F(ShapeOverlap, TheCoincidencePassEndsAndRemovesOnlyCoincidentNodes)
{
    struct Row {
        const char* name;
        std::vector<QPointF> pts;
        // Nodes remaining after the pass. In the run of three, (50, 0), (50, 0) and (50, 0.001)
        // lie within 0.01 of each other and collapse to one, leaving 3 of 5. With all nodes at one
        // place a single node must remain, so the pass has to stop there.
        int left;
        // Where the contour must start afterwards. If the last node coincides with the first
        // across the closing side, it is the last one that goes.
        QPointF first;
    };
    const std::vector<Row> rows = {
        {"first coincides with next", {{0, 0}, {0, 0}, {100, 0}, {100, 100}}, 3, {0, 0}},
        {"last coincides with first", {{0, 0}, {100, 0}, {100, 100}, {0, 0.005}}, 3, {0, 0}},
        {"a run of three", {{0, 0}, {50, 0}, {50, 0}, {50, 0.001}, {50, 50}}, 3, {0, 0}},
        {"all at one place", {{5, 5}, {5, 5}, {5, 5}}, 1, {5, 5}},
        {"nothing coincides", {{0, 0}, {100, 0}, {100, 100}}, 3, {0, 0}},
    };
    for (const Row& r : rows) {
        const ovContour c = contour(r.pts);
        // The contour is const yet loses nodes: it is a handle, and the pass edits the nodes it
        // refers to.
        removeCoincidentOnCurve(c, 0.01);
        EXPECT_EQ(c.nodesCount(), r.left) << r.name;
        EXPECT_EQ(c.at(0).point(), r.first) << r.name;
    }
}

} // namespace
