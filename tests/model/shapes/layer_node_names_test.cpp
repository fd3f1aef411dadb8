// Node names of a layer: unique names, fresh numbered names, systematic names after the hinting
// program, names and values carried across a rebuild, and shapes found by their content's id.
#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"

#include "shapes_helpers.h"

#include <gtest/gtest.h>

namespace {

// A square standing on the baseline with side w, its left edge at x. It has four nodes, the first
// of type Move and the others of type On, which matters where nodes are matched by type.
ts::Shape boxShape(double x, double w)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, w));
    c.addNode(ts::Node::On, ts::Point(x, w));
    return ts::Shape(c);
}

// Lists the nodes by shape, then contour, then position, so in a layer from named() 0 to 3 belong
// to the left square and 4 to 7 to the right one. The returned nodes are handles: naming one or
// setting a property on it changes the layer.
QList<ovNode> nodesOf(const ovLayer& l)
{
    QList<ovNode> out;
    for (const ovShape& s : l.shapes())
        for (const ovContour& c : *s.contours())
            for (const ovNode& n : c.nodes())
                out << n;
    return out;
}

QStringList namesOf(const ovLayer& l)
{
    QStringList out;
    for (const ovNode& n : nodesOf(l))
        out << n.name();
    return out;
}

// A layer of two squares whose eight nodes take the given names in order.
ovLayer named(const QStringList& names)
{
    ovLayer l = ovLayer::createInstance();
    l.addShape(ovShape(boxShape(0, 100)));
    l.addShape(ovShape(boxShape(200, 100)));
    // Fewer than eight names leave the remaining nodes unnamed, and surplus names are ignored.
    const QList<ovNode> nodes = nodesOf(l);
    for (int i = 0; i < names.size() && i < nodes.size(); ++i)
        nodes[i].setName(names[i]);
    return l;
}

ovTTHCommand command(int code, const QStringList& points, const QList<QVariant>& parameters)
{
    ovTTHCommand c;
    c.code = code;
    c.point_names = points;
    c.parameters = parameters;
    return c;
}

class LayerNodeNames : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LayerNodeNames, DuplicatesGetTheFirstFreeTwoDigitCounterAfterTheirBase)
{
    struct Case {
        QStringList in;
        QStringList out;
        bool changed;
    };
    // The first holder keeps its name. A later one loses its trailing digits and takes the first
    // free number from 00: the second "a01" has the base "a" and becomes "a00", and "12" has an
    // empty base and becomes "00". Unnamed nodes are not duplicates of each other.
    const Case cases[] = {
        {{"x", "x", "x"}, {"x", "x00", "x01"}, true},
        {{"a01", "a01"}, {"a01", "a00"}, true},
        {{"12", "12"}, {"12", "00"}, true},
        // The counter skips names already used further up.
        {{"p", "p00", "p"}, {"p", "p00", "p01"}, true},
        // Arabic-Indic digits are decimal digits too.
        {{QString::fromUtf8("n\xd9\xa3"), QString::fromUtf8("n\xd9\xa3")}, {QString::fromUtf8("n\xd9\xa3"), "n00"},
         true},
        {{"a", "b", "", ""}, {"a", "b", "", ""}, false},
    };
    for (const Case& c : cases) {
        const ovLayer l = named(c.in);
        // The layer passed as argument is the one that gets renamed; the fresh instance merely has
        // to be valid for the call to work.
        EXPECT_EQ(ovLayer::createInstance().verifyNodeNames(l), c.changed) << c.in.join(',').toStdString();
        EXPECT_EQ(namesOf(l).mid(0, c.out.size()), c.out) << c.in.join(',').toStdString();
    }
    // A layer without implementation takes no part.
    EXPECT_FALSE(ovLayer().verifyNodeNames(named({"x", "x"})));
}

TEST_F(LayerNodeNames, SetNodeNameAddsTheFirstFreeNumber)
{
    const ovLayer l = named({"a", "b", "b1"});
    const QList<ovNode> nodes = nodesOf(l);
    EXPECT_FALSE(l.setNodeName(nodes[3], QStringLiteral("c")));
    EXPECT_EQ(nodes[3].name(), QStringLiteral("c"));
    // Both "b" and "b1" are taken, so the result is "b2", and true reports that the name had to be
    // altered. Numbers here start at 1 and have no leading zero, unlike those of verifyNodeNames.
    EXPECT_TRUE(l.setNodeName(nodes[4], QStringLiteral("b")));
    EXPECT_EQ(nodes[4].name(), QStringLiteral("b2"));
    // The node's own name counts as taken.
    EXPECT_TRUE(l.setNodeName(nodes[0], QStringLiteral("a")));
    EXPECT_EQ(nodes[0].name(), QStringLiteral("a1"));
    QSet<QString> all;
    l.buildNodeNames(all);
    // Three nodes are still unnamed, and the empty name is not collected.
    EXPECT_EQ(all, (QSet<QString>{"a1", "b", "b1", "c", "b2"}));
}

TEST_F(LayerNodeNames, ReassignNamesTheProgramsNodesAfterTheirFirstCommand)
{
    const ovLayer l = named({"a", "b", "c", "d", "e"});
    QList<ovTTHCommand> program;
    // The prefix follows the code of the first command that uses a node: .sh for 3, .at for 1, .dh
    // for 5, with a counter for each. Node "a" returns under code 7 but keeps its .sh01. "lsb" and
    // "ghost" match no node and stay as written, and "e", which no command mentions, loses its
    // name.
    program << command(3, {"a", "b"}, {".none", 0}) << command(7, {"a"}, {1}) << command(1, {"c"}, {"top"})
            << command(5, {"lsb", "d"}, {".round"}) << command(22, {"ghost"}, {10, 12, 1, 0});
    l.setTthProgram(program);
    l.reassignNodeNames();
    const QList<ovTTHCommand>& p = *l.tthProgram();
    EXPECT_EQ(p[0].point_names, (QStringList{".sh01", ".sh02"}));
    EXPECT_EQ(p[1].point_names, QStringList{".sh01"});
    EXPECT_EQ(p[2].point_names, QStringList{".at01"});
    EXPECT_EQ(p[3].point_names, (QStringList{"lsb", ".dh01"}));
    EXPECT_EQ(p[4].point_names, QStringList{"ghost"});
    EXPECT_EQ(namesOf(l), (QStringList{".sh01", ".sh02", ".at01", ".dh01", "", "", "", ""}));

    // An empty program leaves every node unnamed.
    const ovLayer empty = named({"a", "b"});
    empty.reassignNodeNames();
    EXPECT_EQ(namesOf(empty), (QStringList{"", "", "", "", "", "", "", ""}));
}

TEST_F(LayerNodeNames, NamedNodesComeBackOnTheNearestNodeOfTheirType)
{
    const ovLayer l = named({"a", "", "c"});
    // The second node has a value but no name, which is enough to be recorded, hence three
    // records.
    nodesOf(l)[1].setProperty("thickness", 12.0);
    QList<NamedNodeData> records;
    l.getNamedNodes(records);
    ASSERT_EQ(records.size(), 3);
    // Moved a little: names and values follow; moved far: nothing comes back.
    for (NamedNodeData& r : records)
        r.position += QPointF(3, -2);
    NamedNodeData far = records[0];
    far.name = QStringLiteral("far");
    // The closest corner is (100, 100), 400 units below, so this record finds no node and "far"
    // must not appear.
    far.position = QPointF(100, 500);
    records << far;
    l.setNamedNodes(records);
    EXPECT_EQ(namesOf(l), (QStringList{"a", "", "c", "", "", "", "", ""}));
    double thickness = 0;
    nodesOf(l)[1].getProperty("thickness", thickness, 0);
    EXPECT_DOUBLE_EQ(thickness, 12);
}

TEST_F(LayerNodeNames, ShapeDataIdsAreFoundInsideVaricoloredShapesFirst)
{
    ovShape inner(boxShape(0, 10));
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include({inner}, 0);
    ASSERT_TRUE(g.isVaricolored());
    ovShape plain(boxShape(50, 10));
    // The inner shape is not in the list itself and can only be found by looking inside the group,
    // while the group's own id still leads to the group.
    const QList<ovShape> list{plain, g};
    EXPECT_EQ(ovLayer::findShapeDataId(list, inner.shapeData().identity()), inner);
    EXPECT_EQ(ovLayer::findShapeDataId(list, g.shapeData().identity()), g);
    EXPECT_EQ(ovLayer::findShapeDataId(list, plain.shapeData().identity()), plain);
    EXPECT_FALSE(ovLayer::findShapeDataId(list, 0xfffffffULL).isValid());

    const ovLayer l = ovLayer::createInstance();
    EXPECT_FALSE(l.processLoops());
    l.setProcessLoops(true);
    EXPECT_TRUE(l.processLoops());
    EXPECT_FALSE(ovLayer().processLoops());
}

} // namespace
