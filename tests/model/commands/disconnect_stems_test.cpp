// Stem disconnection of glyph layers autohinted for real: junctions of T and H outlines become
// overlapping stems that render as before and keep the layer's node names; the distance and
// position limits of the corner search; and the snapshot command built on it, undone to the
// glyph's very bytes.
#include "command_fixture.h"

#include "model/commands/commsnapshots.h"
#include "model/contour/ovcontour.h"
#include "model/contour/ovdecomposer.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Glyph.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace commtest;

namespace {

ovShape outline(const QVector<QPointF>& points)
{
    ts::Contour c;
    for (const QPointF& p : points)
        c.addNode(c.nodes.empty() ? ts::Node::Move : ts::Node::On, ts::Point(p.x(), p.y()));
    return ovShape(ts::Shape(c));
}

// Counter-clockwise, 1000 units per em.
QVector<QPointF> tOutline(double stem = 100)
{
    const double l = 300 - stem / 2, r = 300 + stem / 2;
    return {{l, 0}, {r, 0}, {r, 600}, {550, 600}, {550, 700}, {50, 700}, {50, 600}, {l, 600}};
}

QVector<QPointF> hOutline(double barLow = 300, double barHigh = 400, double shift = 0)
{
    return {{50, 0},    {150, 0},    {150, barLow}, {450, barLow}, {450, 0},           {550, 0},
            {550, 700}, {450, 700}, {450, barHigh}, {150 + shift, barHigh}, {150, 700}, {50, 700}};
}

QByteArray glyphBytes(const ovGlyph& g)
{
    QByteArray out;
    StorageInfo storage(3);
    BlockWriterYKC w(&out, &storage, nullptr);
    w.dictCreate(999);
    g.impl()->writeDataBlock(w);
    w.dictClose();
    return out;
}

double polygonArea(const QPainterPath& path)
{
    double sum = 0;
    for (const QPolygonF& poly : path.toFillPolygons())
        for (int i = 0; i + 1 < poly.size(); ++i)
            sum += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
    return std::fabs(sum) / 2;
}

QPainterPath filled(const ovShape& s)
{
    QPainterPath united;
    for (const ovContour& c : *s.contours()) {
        QPainterPath p = c.path();
        p.closeSubpath();
        united = united.united(p);
    }
    return united;
}

class DisconnectStemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rounding = ovPreferences::editorStrongRound();
        ovPreferences::setEditorStrongRound(false);
        f = std::make_unique<CommandFont>();
        f->font.addGlyph(new ts::Glyph("H"));
    }
    void TearDown() override
    {
        f.reset();
        ovPreferences::setEditorStrongRound(rounding);
    }

    ovLayer layerOf(const char* glyph, const QVector<QPointF>& points)
    {
        const ovGlyph g = f->glyph(glyph);
        EXPECT_TRUE(g.isValid());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        if (!points.isEmpty())
            l.addShape(outline(points));
        return l;
    }

    std::unique_ptr<CommandFont> f;
    bool rounding = false;
};

TEST_F(DisconnectStemsTest, JunctionsBecomeOverlappingStemsThatRenderAsBefore)
{
    struct Case {
        const char* glyph;
        QVector<QPointF> points;
        int contours;
    };
    const Case cases[] = {{"T", tOutline(), 2}, {"H", hOutline(), 3}};
    // The editor rounds new coordinates by default; the overlaps come out the same way on whole
    // units.
    for (const bool round : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glyph << (round ? " rounded" : ""));
        ovPreferences::setEditorStrongRound(round);
        const ovLayer l = layerOf(c.glyph, c.points);
        const ovShape s = l.shapes().front();
        const ovShape before = outline(c.points);
        const QPainterPath area = filled(s);
        // A named node: the layer's names survive the new contours.
        s.contours()->front().at(5).setName(QStringLiteral("corner"));
        const QPointF named = s.contours()->front().at(5).point();

        ASSERT_TRUE(ovDecomposer::disconnect(l, true, true));
        ASSERT_EQ(s.contoursCount(), c.contours);
        double sum = 0;
        for (const ovContour& k : *s.contours()) {
            EXPECT_TRUE(k.isClosed());
            sum += std::fabs(k.area());
        }
        // Overlapping stems: more area than their union, which is the glyph's.
        EXPECT_GT(sum, polygonArea(area) + 1);
        EXPECT_LT(polygonArea(filled(s).subtracted(area)) + polygonArea(area.subtracted(filled(s))), 1e-6);
        EXPECT_EQ(s.compareRender(before, 100, false), 0);
        const ovNode n = s.findNode(QStringLiteral("corner"));
        ASSERT_TRUE(n.isLive());
        EXPECT_EQ(n.point(), named);
        if (round)
            for (const ovContour& k : *s.contours())
                for (const ovNode& m : k.nodes())
                    EXPECT_EQ(m.point(), QPointF(std::round(m.x()), std::round(m.y())));
        l.glyph().removeLayer(l);
    }
}

TEST_F(DisconnectStemsTest, TheStemDirectionsAskedForDecideWhichJunctionsSplit)
{
    struct Case {
        const char* glyph;
        bool horizontal, vertical;
        bool changed;
        int contours;
    };
    // The T's junction lies along the bar's edge; the H's lie along its stems' edges, and across
    // its bar the corners are level with each other.
    const Case cases[] = {
        {"T", true, true, true, 2},  {"T", true, false, true, 2},  {"T", false, true, false, 1},
        {"T", false, false, false, 1}, {"H", true, true, true, 3},   {"H", false, true, true, 3},
        {"H", true, false, false, 1},  {"H", false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glyph << " h " << c.horizontal << " v " << c.vertical);
        const ovLayer l = layerOf(c.glyph, QByteArray(c.glyph) == "T" ? tOutline() : hOutline());
        const ovGlyph g = l.glyph();
        const QByteArray before = glyphBytes(g);
        EXPECT_EQ(ovDecomposer::disconnect(l, c.horizontal, c.vertical), c.changed);
        EXPECT_EQ(l.shapes().front().contoursCount(), c.contours);
        if (!c.changed)
            EXPECT_TRUE(glyphBytes(g) == before);
        g.removeLayer(l);
    }
}

TEST_F(DisconnectStemsTest, CornerSearchLimits)
{
    struct Case {
        const char* what;
        const char* glyph;
        QVector<QPointF> points;
        bool horizontal, vertical;
        int contours;
    };
    const Case cases[] = {
        // Corners on a vertical stem edge, as far apart as the H's bar is high.
        {"149 apart on a vertical edge", "H", hOutline(300, 449), false, true, 3},
        {"150 apart on a vertical edge", "H", hOutline(300, 450), false, true, 1},
        // Corners on a horizontal bar edge, as far apart as the T's stem is wide.
        {"199 apart on a horizontal edge", "T", tOutline(199), true, false, 2},
        {"200 apart on a horizontal edge", "T", tOutline(200), true, false, 1},
        // One corner of the left stem's edge moved off the line of the other: the right stem's
        // junction splits all the same.
        {"0.5 off the edge line", "H", hOutline(300, 400, 0.5), false, true, 3},
        {"0.51 off the edge line", "H", hOutline(300, 400, 0.51), false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ovLayer l = layerOf(c.glyph, c.points);
        EXPECT_EQ(ovDecomposer::disconnect(l, c.horizontal, c.vertical), c.contours > 1);
        EXPECT_EQ(l.shapes().front().contoursCount(), c.contours);
        l.glyph().removeLayer(l);
    }
}

TEST_F(DisconnectStemsTest, ContoursComeOutInTheShapesOwnDirections)
{
    // A T drawn clockwise with a counter-clockwise counter in its bar, as TrueType draws
    // outlines: the split stems come out counter-clockwise, the counter clockwise, and the
    // counter stays empty.
    QVector<QPointF> t = tOutline();
    std::reverse(t.begin(), t.end());
    const ovLayer l = layerOf("T", t);
    ts::Contour counter;
    for (const QPointF& p : QVector<QPointF>{{80, 630}, {180, 630}, {180, 670}, {80, 670}})
        counter.addNode(counter.nodes.empty() ? ts::Node::Move : ts::Node::On, ts::Point(p.x(), p.y()));
    const ovShape s = l.shapes().front();
    s.addContour(ovContour(counter), false);
    const ovShape before = outline(t);
    before.addContour(ovContour(counter), false);
    ASSERT_TRUE(ovDecomposer::disconnect(l, true, true));
    ASSERT_EQ(s.contoursCount(), 3);
    int negative = 0;
    for (const ovContour& k : *s.contours())
        negative += k.area() < 0;
    EXPECT_EQ(negative, 1);
    EXPECT_FALSE(s.contains(QPointF(130, 650)));
    EXPECT_TRUE(s.contains(QPointF(300, 605)));
    EXPECT_EQ(s.compareRender(before, 100, false), 0);
}

TEST_F(DisconnectStemsTest, AShapeWhoseRenderingWouldChangeIsPutBack)
{
    // The stem, lengthened into a bar only 10 units high, would come out above it.
    f->master("Regular").otherData.insert(QStringLiteral("HintingMinH"), 5);
    QVector<QPointF> t = tOutline();
    t[4].setY(610);
    t[5].setY(610);
    const ovLayer l = layerOf("T", t);
    const QByteArray before = glyphBytes(l.glyph());
    EXPECT_FALSE(ovDecomposer::disconnect(l, true, true));
    EXPECT_TRUE(glyphBytes(l.glyph()) == before);
    EXPECT_EQ(l.shapes().front().contoursCount(), 1);

    // With room in the bar the same junction splits.
    t[4].setY(640);
    t[5].setY(640);
    const ovLayer room = layerOf("A", t);
    EXPECT_TRUE(ovDecomposer::disconnect(room, true, true));
    EXPECT_EQ(room.shapes().front().contoursCount(), 2);
}

TEST_F(DisconnectStemsTest, ALayerWithoutContoursIsLeftAlone)
{
    const ovLayer empty = layerOf("T", {});
    const QByteArray before = glyphBytes(empty.glyph());
    EXPECT_FALSE(ovDecomposer::disconnect(empty, true, true));
    EXPECT_TRUE(glyphBytes(empty.glyph()) == before);
    EXPECT_FALSE(ovDecomposer::disconnect(ovLayer(), true, true));

    // A layer of no glyph has no font to hint it with.
    ovLayer loose = ovLayer::createInstance();
    loose.addShape(outline(tOutline()));
    EXPECT_FALSE(ovDecomposer::disconnect(loose, true, true));
    EXPECT_EQ(loose.shapes().front().contoursCount(), 1);
}

TEST_F(DisconnectStemsTest, TheSnapshotCommandUndoesToTheGlyphsBytes)
{
    const ovLayer l = layerOf("H", hOutline());
    const ovGlyph g = l.glyph();
    const QByteArray before = glyphBytes(g);
    commDecomposite command(f->font, g);
    expectUndoRestores(*f, command);
    EXPECT_TRUE(glyphBytes(g) == before);
    EXPECT_EQ(l.shapes().front().contoursCount(), 1);
    command.redo();
    EXPECT_EQ(g.activeLayer(true).shapes().front().contoursCount(), 3);
    const QByteArray after = glyphBytes(g);
    EXPECT_FALSE(after == before);
    command.undo();
    EXPECT_TRUE(glyphBytes(g) == before);
    command.redo();
    EXPECT_TRUE(glyphBytes(g) == after);
}

} // namespace
