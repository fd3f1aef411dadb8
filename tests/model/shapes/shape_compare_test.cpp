// Shapes compared as drawings, interpolation compatibility against fontTools, matching across
// masters, node names and values carried by position, the text form and node lookups.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/glyph/ovsticker.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

ts::Contour poly(const std::vector<std::pair<double, double>>& pts, ts::Node::NodeType type = ts::Node::On)
{
    ts::Contour c;
    for (const auto& p : pts)
        c.addNode(type, ts::Point(p.first, p.second));
    return c;
}

// Nodes run from the (x, y) corner along the bottom edge first: index 0 is (x, y), 1 is (x + w,
// y), 2 is (x + w, y + h), 3 is (x, y + h). Tests below pick nodes by these indices.
ts::Contour box(double x, double y, double w, double h)
{
    return poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

ovShape shapeOf(const std::vector<ts::Contour>& contours)
{
    ts::Shape s;
    for (const ts::Contour& c : contours)
        s.contours.push_back(c);
    return ovShape(s);
}

// Fills the content by hand: the type and the sticker are set separately, and the type is what
// marks the content as a sticker rather than contours.
ovShapeData stickerData(const QString& text)
{
    ovShapeData data{ovObject(new ShapeDataImpl)};
    data.shapeData()->shapeType = ShapeSticker;
    data.shapeData()->sticker = ovSticker(text);
    return data;
}

class ShapeCompare : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(ShapeCompare, ShiftedContentComparesOnlyWithAShiftAndBoxesWithinTolerance)
{
    const ovShape a = shapeOf({box(0, 0, 100, 50)});
    const ovShape moved = shapeOf({box(10, 0, 100, 50)});
    EXPECT_TRUE(a.compare(a, 0));
    EXPECT_FALSE(a.compare(moved, 0.5));
    // Passing a shift pointer turns a pure move from a difference into a result. The shift runs
    // from the content asked to the one given: 0 to 10 along x gives (10, 0).
    QPointF shift;
    EXPECT_TRUE(a.shapeData().compare(moved.shapeData(), 0.5, &shift));
    EXPECT_EQ(shift, QPointF(10, 0));

    // Width tolerance: exactly the tolerance still counts as equal, more does not.
    struct Row {
        double width;
        double tolerance;
        bool equal;
    };
    // The reference box is 100 wide, so 102 differs by exactly the tolerance of 2 and passes,
    // while 102.5 differs by 2.5 and fails. With tolerance 0 even 0.001 counts.
    for (const Row& r : {Row{102, 2, true}, Row{102.5, 2, false}, Row{100, 0, true}, Row{100.001, 0, false}}) {
        const ovShape b = shapeOf({box(0, 0, r.width, 50)});
        EXPECT_EQ(a.shapeData().compare(b.shapeData(), r.tolerance, &shift), r.equal) << r.width << " " << r.tolerance;
    }
    // A node moved inside the box (same box) is caught by the node pass.
    const ovShape inner = shapeOf({poly({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {50, 25}})});
    // The fifth node goes from (50, 25) to (50, 30), 5 units, while both bounding boxes stay 100
    // by 50. Tolerance 1 therefore fails and tolerance 5 passes.
    const ovShape inner2 = shapeOf({poly({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {50, 30}})});
    EXPECT_FALSE(inner.compare(inner2, 1));
    EXPECT_TRUE(inner.compare(inner2, 5));
}

TEST_F(ShapeCompare, PlacementStyleAndNodeValuesMustAgree)
{
    const ovShape a = shapeOf({box(0, 0, 100, 50)});
    struct Row {
        const char* what;
        // The setters can be called on a const ovShape, because the handle stays the same and the
        // object behind it changes. That is why a const reference is enough to alter b.
        std::function<void(const ovShape&)> change;
    };
    const std::vector<Row> rows = {
        {"transform", [](const ovShape& s) { s.setTransform(QTransform::fromTranslate(1, 0)); }},
        {"pen", [](const ovShape& s) { s.setPen(QPen(Qt::red)); }},
        {"brush", [](const ovShape& s) { s.setBrush(QBrush(Qt::green)); }},
        {"opacity", [](const ovShape& s) { s.setOpacity(0.5); }},
        {"lock", [](const ovShape& s) { s.setContentLocked(true); }},
        {"data name", [](const ovShape& s) { s.shapeData().setName("other"); }},
        {"thickness", [](const ovShape& s) { s.contours()->front().at(1).setProperty("thickness", 12.0); }},
        {"node type", [](const ovShape& s) { s.contours()->front().at(1).setNodeType(ovNode::Off); }},
        {"contour count", [](const ovShape& s) { s.addContour(ovContour(QRectF(200, 0, 10, 10)), false); }},
    };
    for (const Row& r : rows) {
        // Each row starts from a fresh shape that is first proved equal to a, so the later
        // inequality can only come from the one change made in that row.
        const ovShape b = shapeOf({box(0, 0, 100, 50)});
        ASSERT_TRUE(a.compare(b, 0.01)) << r.what;
        r.change(b);
        EXPECT_FALSE(a.compare(b, 0.01)) << r.what;
    }
    // Equal thickness values compare equal.
    const ovShape t1 = shapeOf({box(0, 0, 100, 50)}), t2 = shapeOf({box(0, 0, 100, 50)});
    t1.contours()->front().at(0).setProperty("thickness", 7.0);
    t2.contours()->front().at(0).setProperty("thickness", 7.0);
    EXPECT_TRUE(t1.compare(t2, 0));
}

TEST_F(ShapeCompare, ImagesNeverCompareEqualAndStickersCompareByContent)
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::black);
    const ovShape picture(img);
    EXPECT_TRUE(picture.hasImage(true));
    // Even the same object on both sides gives false, so a caller cannot use compare as an
    // identity test once a picture is involved.
    EXPECT_FALSE(picture.compare(picture, 1));
    // Included in a group, the picture still makes the group unlike itself.
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(QList<ovShape>{ovShape(img)}, 0);
    EXPECT_TRUE(g.hasImage(false));
    EXPECT_FALSE(g.compare(g, 1));
    EXPECT_FALSE(shapeOf({box(0, 0, 1, 1)}).hasImage(false));

    // Contents of different kinds differ; a sticker's text decides between stickers.
    ovShapeData s1 = stickerData("a");
    ovShapeData s2 = stickerData("a");
    ovShapeData s3 = stickerData("b");
    EXPECT_TRUE(s1.compare(s2, 0));
    EXPECT_FALSE(s1.compare(s3, 0));
    EXPECT_FALSE(s1.compare(shapeOf({box(0, 0, 1, 1)}).shapeData(), 0));
    // Null content on the left side must answer false rather than reach into an object that is not
    // there.
    EXPECT_FALSE(ovShapeData(ovObject()).compare(s1, 0));
}

TEST_F(ShapeCompare, CompatibilityAgreesWithFontToolsOnTwoMasters)
{
    const char* regular = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    const char* bold = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
    if (!QFile::exists(regular) || !QFile::exists(bold))
        GTEST_SKIP() << "fonts-urw-base35 missing";
    auto pa = shapestest::openFont(regular), pb = shapestest::openFont(bold);
    ASSERT_TRUE(pa && pb);
    // Flattens each glyph to one shape holding the contours of all its layers and shapes, in
    // order, since compatibility is judged on the whole outline. Contours are cloned so the
    // collected shape does not share them with the temporary part.
    auto shapesByName = [](ts::Package& p) {
        QMap<QString, ovShape> out;
        for (ts::Glyph* g : p.font->glyphs) {
            ovShape all = ovShape::createInstance();
            // Starts from a known empty contour list, so the counts compared later come from the
            // font alone.
            all.clearContours();
            if (ts::TessaronData* record = g->tsData())
                for (const ts::Layer& layer : record->layers)
                    for (const ts::Shape& source : layer.shapes) {
                        const ovShape part(source);
                        for (const ovContour& c : *part.contours())
                            all.addContour(c.clone(), false);
                    }
            // Inserted even when the glyph has no record, so a blank glyph is found by name as an
            // empty shape.
            out.insert(QString::fromStdString(g->name), all);
        }
        return out;
    };
    const QMap<QString, ovShape> a = shapesByName(*pa), b = shapesByName(*pb);
    QStringList names;
    // Adding 32 to an ASCII capital gives its small letter: 'A' is 65 and 'a' is 97. With the 8
    // names added below, 60 glyphs are asked for.
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QString(QChar(c)) << QString(QChar(c + 32));
    for (const char* n : {"zero", "one", "two", "three", "eight", "ampersand", "at", "percent"})
        names << n;
    QByteArray out;
    // The script gets both font paths and then the glyph names. It must exit with 0 and print one
    // line per answer, a name and a flag separated by a space, where "1" means compatible.
    ASSERT_EQ(shapestest::runPython(QStringList{QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/interpolatable.py"),
                                                regular, bold} +
                                        names,
                                    &out),
              0)
        << out.toStdString();
    int compatible = 0, incompatible = 0;
    for (const QByteArray& line : out.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        ASSERT_EQ(f.size(), 2) << line.toStdString();
        const QString name = QString::fromUtf8(f[0]);
        // operator[] on a const map yields a default shape for a missing key, so presence is
        // checked first; otherwise a name mismatch would look like a wrong answer.
        ASSERT_TRUE(a.contains(name) && b.contains(name)) << name.toStdString();
        const bool expected = f[1] == "1";
        EXPECT_EQ(a[name].isCompatible(b[name], true), expected) << name.toStdString();
        (expected ? compatible : incompatible)++;
    }
    // The table has both answers, so a constant answer fails.
    EXPECT_GT(compatible, 3);
    EXPECT_GT(incompatible, 3);
    EXPECT_TRUE(ovShape::createEmptyInstance().isCompatible(ovShape::createEmptyInstance(), true));
    // Two empty shapes are compatible, while two contours against three are not, even though the
    // first two match.
    EXPECT_FALSE(shapeOf({box(0, 0, 1, 1), box(5, 0, 1, 1)})
                     .isCompatible(shapeOf({box(0, 0, 1, 1), box(5, 0, 1, 1), box(9, 0, 1, 1)}), false));
}

TEST_F(ShapeCompare, NamedNodesAndValuesFollowPositions)
{
    ovShape s = shapeOf({box(0, 0, 100, 100)});
    // The offset makes the coordinate space visible: recorded positions must include the
    // transformation, so node (0, 0) is listed at (1000, 0).
    s.setTransform(QTransform::fromTranslate(1000, 0));
    const QVector<ovNode>& nodes = s.contours()->front().nodes();
    nodes[0].setName("corner");
    nodes[2].setProperty("thickness", 12.0);
    nodes[3].setProperty("proportion", 0.25);
    QList<NamedNodeData> list;
    s.getNamedNodes(list);
    // Only nodes carrying a name, a thickness or a proportion are recorded. Node 1 has none of
    // them, so the list holds nodes 0, 2 and 3 and its indices no longer match the node indices.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, "corner");
    EXPECT_EQ(list[0].position, QPointF(1000, 0));
    EXPECT_EQ(list[0].flags & 7, ovNode::On);
    EXPECT_EQ(list[1].name, QString());
    EXPECT_EQ(list[1].thickness, 12);
    // A missing proportion is recorded as -1 and a missing thickness as 0, so 0 remains usable as
    // a real proportion.
    EXPECT_EQ(list[1].proportion, -1);
    EXPECT_EQ(list[2].thickness, 0);
    EXPECT_EQ(list[2].proportion, 0.25);

    // Rebuilt contours: nodes moved a little and one stray name that no record reaches.
    ovShape rebuilt = shapeOf({poly({{3, 2}, {101, -1}, {99, 98}, {0, 140}, {50, 50}})});
    rebuilt.setTransform(QTransform::fromTranslate(1000, 0));
    rebuilt.contours()->front().at(4).setName("stray");
    rebuilt.setNamedNodes(list);
    const QVector<ovNode>& r = rebuilt.contours()->front().nodes();
    EXPECT_EQ(r[0].name(), "corner");
    // Applying the records also clears names that none of them supplies, so old names do not
    // survive next to the new ones.
    EXPECT_EQ(r[4].name(), QString());
    double t = 0;
    EXPECT_TRUE(r[2].getProperty("thickness", t, 0));
    EXPECT_EQ(t, 12);
    // The record for this node held -1 for the proportion, which must be read as absent and not be
    // stored as a value.
    EXPECT_FALSE(r[2].hasProperty("proportion"));
    // (0, 100) lies 40 units from (0, 140): beyond the 32-unit reach.
    EXPECT_FALSE(r[3].hasProperty("proportion"));

    // Name transfer maps through both transformations and keeps to the node type.
    ovShape other = shapeOf({box(0, 0, 100, 100)});
    other.setTransform(QTransform::fromTranslate(990, 0));
    s.transferNames(other);
    // (1000, 0) in layer space is (10, 0) in other's content: nearest on-curve node (0, 0).
    EXPECT_EQ(other.contours()->front().at(0).name(), "corner");
}

TEST_F(ShapeCompare, TextFormWalksRelativeSteps)
{
    struct Row {
        std::vector<std::pair<double, double>> pts;
        bool skipFirst;
        double scale;
        const char* text;
    };
    // Steps are differences between neighbouring nodes divided by the scale: 100 at scale 2 gives
    // 50. Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Without skipFirst the
    // first node adds a zero step, and its position (5, 5) does not appear in the text.
    const std::vector<Row> rows = {
        {{{0, 0}, {100, 0}, {100, 50}}, true, 1, "l100,0l0,50"},
        {{{0, 0}, {100, 0}, {100, 50}}, true, 2, "l50,0l0,25"},
        {{{0, 0}, {2.5, -2.5}}, true, 1, "l3,-3"},
        {{{5, 5}, {6, 5}}, false, 1, "l0,0l1,0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ovShape::toString(*shapeOf({poly(r.pts)}).contours(), r.skipFirst, r.scale), r.text) << r.text;
    // The letter follows the type of the node stepped to: f for Off, c for Curve, l for On. From
    // (10, 0) to (20, 10) the step is 10,10, hence "c10,10".
    ovShape mixed = shapeOf({poly({{0, 0}, {10, 0}, {20, 10}, {20, 20}})});
    mixed.contours()->front().at(1).setNodeType(ovNode::Off);
    mixed.contours()->front().at(2).setNodeType(ovNode::Curve);
    EXPECT_EQ(mixed.shapeData().toString(true, 1), "f10,0c10,10l0,10");
    EXPECT_EQ(ovShape::toString({}, true, 1), QString());
}

TEST_F(ShapeCompare, NodeLookupsRunOverAllContours)
{
    ovShape s = shapeOf({box(0, 0, 10, 10), box(100, 0, 10, 10)});
    // Node 3 of the second box lies at (100, 10). Counted over all contours its index is 4 + 3 =
    // 7, which makes 8 the first index past the end.
    const ovNode last = s.contours()->at(1).at(3);
    last.setName("far");
    EXPECT_EQ(s.findNode("far"), last);
    EXPECT_TRUE(s.findNode("none").isNull());
    ovNode n;
    EXPECT_FALSE(s.getNodeAt(-1, n, ovNode::AnyNodeMask));
    EXPECT_FALSE(s.getNodeAt(8, n, ovNode::AnyNodeMask));
    ASSERT_TRUE(s.getNodeAt(7, n, ovNode::AnyNodeMask));
    EXPECT_EQ(n, last);
    EXPECT_TRUE(s.hasNodeId(last.identity()));
    EXPECT_TRUE(s.hasNode(last));
    EXPECT_TRUE(s.containsNode(last));
    // Membership goes by the node itself, so a shape with no part in s must not claim it.
    EXPECT_FALSE(shapeOf({box(0, 0, 1, 1)}).hasNode(last));
    // The distance goes in as the search limit. From (108, 9) to (110, 10) is about 2.2, inside
    // the limit of 5.
    double dist = 5;
    ovNode near;
    EXPECT_TRUE(s.findNearestNode(QPointF(108, 9), near, ovNode::On, dist));
    EXPECT_EQ(near.point(), QPointF(110, 10));
    QImage img(2, 2, QImage::Format_ARGB32);
    // A picture has no contours to search, and the lookup must still answer false.
    EXPECT_FALSE(ovShape(img).containsNode(last));
}

TEST_F(ShapeCompare, MatchingTakesTheSameStackPositionOnOtherMasters)
{
    ovGlyph g = ovGlyph::createInstance();
    ovLayer a = ovLayer::createInstance(), b = ovLayer::createInstance(), mask = ovLayer::createInstance();
    a.setName("Regular");
    b.setName("Bold");
    mask.setName("mask.Regular");
    for (const ovLayer& l : {a, b, mask})
        g.addLayer(l, false, false, false);
    const ovShape sa = shapeOf({box(0, 0, 1, 1)});
    // The sticker comes first in this layer, so sa is its second shape but its first with
    // contours. The match with sb0, the first shape of the other layer, shows that the position is
    // counted among contour shapes.
    a.addShape(ovShape(stickerData("note"), false));
    a.addShape(sa);
    const ovShape sb0 = shapeOf({box(0, 0, 1, 1)}), sb1 = shapeOf({box(0, 0, 2, 2)});
    b.addShapes({sb0, sb1});
    const ovShape sm = shapeOf({box(0, 0, 1, 1)});
    mask.addShape(sm);
    QList<ovShape> list;
    // The rest depends on both layers being accepted as masters; without that the test is skipped
    // rather than failed.
    if (!a.isMasterLayer(true, true) || !b.isMasterLayer(true, true))
        GTEST_SKIP() << "style names do not make master layers without a font";
    ASSERT_TRUE(sa.prepareMatch(list, false));
    // The list opens with the shape asked, followed by its counterpart on the other master. The
    // mask layer adds nothing, although it too holds a contour shape.
    EXPECT_EQ(list, (QList<ovShape>{sa, sb0}));
    list.clear();
    // With the second argument true a hidden layer is left out, so only the shape itself remains
    // and the call still succeeds.
    b.setVisible(false);
    ASSERT_TRUE(sa.prepareMatch(list, true));
    EXPECT_EQ(list, (QList<ovShape>{sa}));
    list.clear();
    // A shape on a mask layer and a shape on no layer at all are both refused, and the list stays
    // empty.
    EXPECT_FALSE(sm.prepareMatch(list, false));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(shapeOf({box(0, 0, 1, 1)}).prepareMatch(list, false));
}

} // namespace
