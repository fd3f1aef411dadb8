// Contours organised by containment: groups of outer contours with their holes, and the tree of
// direct containers with a shape per filled region.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/contourstree.h"
#include "model/preferences/ovrestoreround.h"
#include "model/shapes/ovshapedata.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class ContoursTreeTest : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

ovContour square(double x, double y, double size, bool ccw)
{
    ovRestoreRound noRound(false);
    QVector<QPointF> p{QPointF(x, y), QPointF(x + size, y), QPointF(x + size, y + size), QPointF(x, y + size)};
    if (!ccw)
        std::reverse(p.begin(), p.end());
    return ovContour(p, ovNode::On, true);
}

TEST_F(ContoursTreeTest, GroupsPairOuterContoursWithTheirHoles)
{
    // A ring inside the hole of a larger ring, and a hole of the outer direction beside them.
    const ovContour outer = square(0, 0, 1000, true), hole = square(100, 100, 800, false);
    const ovContour innerRing = square(200, 200, 400, true), innerHole = square(300, 300, 200, false);
    const ovContour sameWay = square(1200, 0, 100, true);
    QList<QList<ovContour>> groups;
    groupContours({innerHole, sameWay, outer, innerRing, hole}, groups);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0], (QList<ovContour>{outer, hole}));
    EXPECT_EQ(groups[1], (QList<ovContour>{innerRing, innerHole}));
    EXPECT_EQ(groups[2], (QList<ovContour>{sameWay}));
    // A contour inside another of its own direction is no hole of it.
    QList<QList<ovContour>> same;
    groupContours({outer, square(100, 100, 10, true)}, same);
    EXPECT_EQ(same.size(), 2);
    // One contour is appended; more replace.
    QList<QList<ovContour>> kept{{sameWay}};
    groupContours({outer}, kept);
    EXPECT_EQ(kept.size(), 2);
    groupContours({outer, hole}, kept);
    EXPECT_EQ(kept.size(), 1);
}

TEST_F(ContoursTreeTest, TreeKeepsDirectContainersAndDropsCopies)
{
    const ovContour outer = square(0, 0, 1000, true), hole = square(100, 100, 800, false);
    const ovContour island = square(200, 200, 400, true), copy = square(200, 200, 400, true);
    const ContoursTree tree({island, outer, copy, hole});
    EXPECT_EQ(tree.contours.size(), 3);
    using K = unsigned long long;
    const K kOuter = ContoursTree::keyOf(outer), kHole = ContoursTree::keyOf(hole);
    ASSERT_EQ(tree.parents.size(), 2);
    EXPECT_EQ(tree.parents.value(kHole), kOuter);
    const K kIsland = tree.parents.contains(ContoursTree::keyOf(island)) ? ContoursTree::keyOf(island)
                                                                          : ContoursTree::keyOf(copy);
    EXPECT_EQ(tree.parents.value(kIsland), kHole);
    EXPECT_EQ(tree.get_top(12345, tree.parents), 12345u);

    // Regions: the ring (outer and hole) and the island; the hole's inside has winding 0.
    QList<QList<ovContour>> sources;
    tree.getSourceContainers(sources);
    int ring = 0, islands = 0;
    for (const QList<ovContour>& s : sources) {
        if (s == QList<ovContour>{outer, hole})
            ++ring;
        else if (s.size() == 1 && ContoursTree::keyOf(s[0]) == kIsland)
            ++islands;
    }
    EXPECT_EQ(ring, 1);
    // The hole is a container and a top of its own: from winding 0 it fills, so its island
    // comes once from the ring's walk and once as the hole's own region.
    EXPECT_GE(islands, 1);

    ovContour found;
    EXPECT_TRUE(tree.getContained(QPointF(50, 50), found));
    EXPECT_EQ(found, outer);
    ovContour inIsland;
    EXPECT_TRUE(tree.getContained(QPointF(400, 400), inIsland));
    EXPECT_EQ(ContoursTree::keyOf(inIsland), kIsland);
    // Between the hole and its island: the hole's own region from winding 0.
    ovContour between;
    EXPECT_TRUE(tree.getContained(QPointF(150, 150), between));
    EXPECT_EQ(between, hole);
}

TEST_F(ContoursTreeTest, PointInAChildlessHoleFindsNothing)
{
    const ovContour outer = square(0, 0, 1000, true), hole = square(100, 100, 800, false);
    const ContoursTree tree({outer, hole});
    ovContour found;
    EXPECT_FALSE(tree.getContained(QPointF(500, 500), found));
    EXPECT_FALSE(found.isValid());
    QList<ovShape> shapes;
    tree.createContainer(shapes);
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes[0].contoursCount(), 2);
    // The hole's copy runs against the outer contour's.
    EXPECT_NE(shapes[0].contours()->at(0).isCW(), shapes[0].contours()->at(1).isCW());
}

// Glyphs with holes and nested counters, checked against a brute-force test of fontTools.
TEST_F(ContoursTreeTest, DejaVuGlyphsAgreeWithPointInsidePen)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    const QStringList names{"B", "eight", "at", "percent", "registered", "Theta", "uni25CE"};
    QByteArray out;
    QStringList args{QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/containment_oracle.py"), QString::fromUtf8(path)};
    args << names;
    ASSERT_EQ(shapestest::runPython(args, &out), 0) << out.toStdString();
    const QJsonObject oracle = QJsonDocument::fromJson(out).object();
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    int checked = 0;
    for (ts::Glyph* g : package->font->glyphs) {
        const QString name = QString::fromStdString(g->name);
        if (!names.contains(name) || !g->tsData() || g->tsData()->layers.empty())
            continue;
        QList<ovContour> contours;
        QList<ovShapeData> keep;
        for (const ts::Shape& s : g->tsData()->layers.front().shapes) {
            keep << ovShapeData(s);
            contours << *keep.last().contours();
        }
        const QJsonArray expected = oracle.value(name).toArray();
        ASSERT_EQ(contours.size(), expected.size()) << name.toStdString();
        // Each contour of ours is the oracle's contour with the same control box.
        QVector<int> match(contours.size(), -1);
        for (int i = 0; i < contours.size(); ++i) {
            const QRectF b = contours[i].boundingBox();
            for (int k = 0; k < expected.size(); ++k) {
                const QJsonArray box = expected[k].toObject().value("box").toArray();
                if (std::fabs(b.left() - box[0].toDouble()) < 1e-6 && std::fabs(b.top() - box[1].toDouble()) < 1e-6 &&
                    std::fabs(b.right() - box[2].toDouble()) < 1e-6 && std::fabs(b.bottom() - box[3].toDouble()) < 1e-6)
                    match[i] = k;
            }
            ASSERT_GE(match[i], 0) << name.toStdString() << " contour " << i;
        }
        const ContoursTree tree(contours);
        ASSERT_EQ(tree.contours.size(), contours.size()) << name.toStdString();
        for (int i = 0; i < contours.size(); ++i) {
            const int want = expected[match[i]].toObject().value("parent").toInt();
            const unsigned long long key = ContoursTree::keyOf(contours[i]);
            if (want < 0) {
                EXPECT_FALSE(tree.parents.contains(key)) << name.toStdString() << " " << i;
                continue;
            }
            const int parent = int(std::find(match.begin(), match.end(), want) - match.begin());
            ASSERT_LT(parent, contours.size());
            EXPECT_EQ(tree.parents.value(key), ContoursTree::keyOf(contours[parent])) << name.toStdString() << " " << i;
        }
        // Groups: every contour at an even depth with its direct children.
        QList<QList<ovContour>> groups;
        groupContours(contours, groups);
        int outers = 0;
        for (int i = 0; i < contours.size(); ++i)
            outers += expected[match[i]].toObject().value("depth").toInt() % 2 == 0;
        EXPECT_EQ(groups.size(), outers) << name.toStdString();
        for (const QList<ovContour>& group : groups) {
            const int head = match[contours.indexOf(group[0])];
            EXPECT_EQ(expected[head].toObject().value("depth").toInt() % 2, 0) << name.toStdString();
            for (int k = 1; k < group.size(); ++k)
                EXPECT_EQ(expected[match[contours.indexOf(group[k])]].toObject().value("parent").toInt(), head)
                    << name.toStdString();
        }
        ++checked;
    }
    EXPECT_EQ(checked, names.size());
}

} // namespace
