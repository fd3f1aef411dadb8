// Decomposition of components, shared content and multicoloured composites into plain shapes of
// the layer (node names, anchors, hinting commands, merging into matching shapes), the shape-tree
// lookups, and every composite glyph of two real fonts decomposed to what fontTools draws.
#include "model/shapes/component_font_fixture.h"
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/layer/ovtthcommand.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <map>
#include <memory>

namespace {

// Both directions start at (x, y) and have the opposite corner at index 2, so code that picks
// nodes 0 and 2 finds the same places either way. Just the nodes at 1 and 3 change places.
ts::Contour box(double x, double y, double w, double h, bool clockwise = false)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    if (clockwise) {
        c.addNode(ts::Node::On, ts::Point(x, y + h));
        c.addNode(ts::Node::On, ts::Point(x + w, y + h));
        c.addNode(ts::Node::On, ts::Point(x + w, y));
    } else {
        c.addNode(ts::Node::On, ts::Point(x + w, y));
        c.addNode(ts::Node::On, ts::Point(x + w, y + h));
        c.addNode(ts::Node::On, ts::Point(x, y + h));
    }
    return c;
}

ovShape boxShape(double x, double y, double w, double h, bool clockwise = false)
{
    return ovShape(ts::Shape(box(x, y, w, h, clockwise)));
}

// Every node name of the layer in stacking and contour order.
QStringList nodeNames(const ovLayer& l)
{
    // Unnamed nodes are left out, and shapes whose contours() is null are passed over. Duplicates
    // are kept, since the tests look for them.
    QStringList names;
    for (const ovShape& s : l.shapes())
        if (const QList<ovContour>* cs = s.contours())
            for (const ovContour& c : *cs)
                for (int i = 0; i < c.nodesCount(); ++i)
                    if (!c.at(i).name().isEmpty())
                        names << c.at(i).name();
    return names;
}

// The layer's first-node positions of every contour, placed by their shapes.
QList<QPointF> firstPoints(const ovLayer& l)
{
    // The shape's own transform alone is applied and groups are not entered, so this fits layers
    // whose shapes lie directly on them. Every contour must have at least one node.
    QList<QPointF> out;
    for (const ovShape& s : l.shapes())
        if (const QList<ovContour>* cs = s.contours())
            for (const ovContour& c : *cs)
                out << s.transform().map(c.at(0).point());
    return out;
}

class LayerDecompose : public ComponentFontTest {
protected:
    static ovPinPoint pin(const char* name, double x, double y)
    {
        ovPinPoint p(QPointF(x, y), FreePosition);
        p.setName(QString::fromUtf8(name));
        return p;
    }
    // A base glyph with one box whose first and third nodes carry the names.
    ovLayer namedBase(const QString& glyph, const QString& first, const QString& third)
    {
        // Components find this layer later by the glyph name, so a caller may ignore the returned
        // handle.
        ovLayer base = layerOf(glyph);
        const ovShape s = base.addShape(boxShape(0, 0, 100, 100));
        // Index 0 is the lower left corner and index 2 the upper right one. The names go onto the
        // nodes of the shape already in the layer.
        s.contours()->front().at(0).setName(first);
        s.contours()->front().at(2).setName(third);
        return base;
    }
};

TEST_F(LayerDecompose, ComponentsBecomePlacedContoursWithUniqueNodeNames)
{
    namedBase(QStringLiteral("base"), QStringLiteral("top"), QStringLiteral("bottom"));
    ovLayer l = layerOf(QStringLiteral("composed"));
    // A red shape keeps the base's plain shapes from merging into it.
    const ovShape own = l.addShape(boxShape(500, 0, 10, 10));
    own.setBrush(QBrush(Qt::red));
    own.contours()->front().at(0).setName(QStringLiteral("top"));
    // Set beforehand so that the check after decomposing shows the flag being cleared.
    l.setAutoLayer(true);

    // The left factor applies first: the corner (100, 100) is scaled to (200, 100) and then moved
    // to (230, 140). In the other order the offset would be scaled too and the box would start at
    // x = 60.
    const QTransform place = QTransform::fromScale(2, 1) * QTransform::fromTranslate(30, 40);
    const ovShape first = l.addShape(component(QStringLiteral("base"), place));
    ASSERT_TRUE(l.decompose({first}));
    EXPECT_FALSE(l.isAutoLayer()) << "a decomposed layer is drawn by hand";
    ASSERT_EQ(l.shapesCount(), 2);
    EXPECT_FALSE(l.shapes()[1].isComponent());
    // The layer's own "top" keeps its name and the incoming one yields with ".1", while "bottom"
    // is still free and comes in unchanged.
    EXPECT_EQ(nodeNames(l), (QStringList{"top", "top.1", "bottom"}));
    EXPECT_EQ(firstPoints(l)[1], QPointF(30, 40));
    EXPECT_EQ(l.inkBox(QTransform(), false), QRectF(30, 40, 200, 100).united(QRectF(500, 0, 10, 10)));

    // Again: the second copy counts on.
    const ovShape second = l.addShape(component(QStringLiteral("base"), QTransform::fromTranslate(0, 300)));
    ASSERT_TRUE(l.decompose({second}));
    // Now "top" and "top.1" are both taken, so the next copy gets "top.2", and "bottom" becomes
    // "bottom.1". Sorting frees the check from the order in which the contours are stacked.
    QStringList names = nodeNames(l);
    names.sort();
    EXPECT_EQ(names, (QStringList{"bottom", "bottom.1", "top", "top.1", "top.2"}));
    EXPECT_EQ(names.removeDuplicates(), 0);
    // QRectF::bottom() is the larger y, here the upper edge of the second box: 300 + 100.
    EXPECT_EQ(l.inkBox(QTransform(), false).bottom(), 400);
}

TEST_F(LayerDecompose, NumberedNamesCountOnAndHintingCommandsFollowTheirNodes)
{
    // Both names already end in a number, one after a dot and one after an underscore.
    ovLayer base = namedBase(QStringLiteral("stem"), QStringLiteral("stem.3"), QStringLiteral("side_7"));
    ovTTHCommand align;
    align.code = 1;
    align.point_names = QStringList{QStringLiteral("stem.3")};
    ovTTHCommand link;
    link.code = 3;
    // No node of the base is called "gone", so this command carries one name that can be
    // translated and one that cannot.
    link.point_names = QStringList{QStringLiteral("side_7"), QStringLiteral("gone")};
    base.setTthProgram({align, link});

    ovLayer l = layerOf(QStringLiteral("composed"));
    const ovShape own = l.addShape(boxShape(500, 0, 10, 10));
    own.setBrush(QBrush(Qt::red));
    // The layer takes both names first, which forces both incoming nodes to be renamed.
    own.contours()->front().at(0).setName(QStringLiteral("stem.3"));
    own.contours()->front().at(1).setName(QStringLiteral("side_7"));
    ovTTHCommand old;
    old.code = 2;
    old.point_names = QStringList{QStringLiteral("stem.3")};
    l.setTthProgram({old});

    ASSERT_TRUE(l.decompose({l.addShape(component(QStringLiteral("stem"), QTransform()))}));
    // A trailing number is counted up instead of getting a second suffix: "stem.3" turns into
    // "stem.4". The underscore of "side_7" gives way to a dot in "side.8".
    EXPECT_EQ(nodeNames(l), (QStringList{"stem.3", "side_7", "stem.4", "side.8"}));
    const QList<ovTTHCommand> program = *l.tthProgram();
    ASSERT_EQ(program.size(), 2) << "the base's commands replace the layer's";
    // The commands have to follow the renaming. Left at "stem.3", the first would point at the
    // layer's own box instead of the decomposed one.
    EXPECT_EQ(program[0].point_names, QStringList{"stem.4"});
    // The list keeps its length, so the remaining names stay at their positions in the command.
    EXPECT_EQ(program[1].point_names, (QStringList{"side.8", ""})) << "a name the base lacks is emptied";
    // Names are translated in a copy of the program; otherwise decomposing one composite would
    // break the hinting of the base glyph.
    EXPECT_EQ(base.tthProgram()->at(0).point_names, QStringList{"stem.3"}) << "the base keeps its own";
}

TEST_F(LayerDecompose, AnchorsComeAlongOnceAndMarksFromTheFirstComponentOnly)
{
    ovLayer base = layerOf(QStringLiteral("a"));
    base.addShape(boxShape(0, 0, 100, 100));
    base.addAnchor(pin("top", 50, 100));
    base.addAnchor(pin("bottom", 50, 0));
    ovLayer accent = layerOf(QStringLiteral("acute"));
    accent.addShape(boxShape(40, 120, 20, 20));
    accent.addAnchor(pin("_top", 50, 100));
    accent.addAnchor(pin("top", 50, 150));
    // This glyph has no anchors of its own. Its "top" has to be found through its components, the
    // accent being moved up by 10.
    ovLayer nested = layerOf(QStringLiteral("aacute"));
    nested.addShape(component(QStringLiteral("a"), QTransform()));
    nested.addShape(component(QStringLiteral("acute"), QTransform::fromTranslate(0, 10)));

    ovLayer l = layerOf(QStringLiteral("composed"));
    l.addAnchor(pin("bottom", 1, 2));
    // The mark anchor "_top" lies at x = 50 in the accent and the component is moved by 5, hence
    // the 55 expected below.
    const ovShape first = l.addShape(component(QStringLiteral("acute"), QTransform::fromTranslate(5, 0)));
    const ovShape second = l.addShape(component(QStringLiteral("a"), QTransform::fromTranslate(0, 7)));
    QTransform turn;
    turn.rotate(30);
    const ovShape third = l.addShape(component(QStringLiteral("aacute"), turn));
    ASSERT_TRUE(l.decompose(l.shapes()));
    EXPECT_EQ(l.findAnchor(QStringLiteral("bottom")).point(), QPointF(1, 2)) << "the layer's own anchor stays";
    EXPECT_EQ(l.findAnchor(QStringLiteral("_top")).point(), QPointF(55, 100)) << "the first component's mark";
    // "top" came with the accent, then moved with each later component that offers it: the last
    // one is the nested base's "top", rotated with its component.
    EXPECT_EQ(l.countAnchors(), 3);
    const QPointF top = l.findAnchor(QStringLiteral("top")).point();
    // The accent's own offset applies before the rotation of the outer component: (50, 150) goes
    // to (50, 160) and then, turned by 30 degrees, to about (-36.7, 163.6).
    const QPointF expected = (QTransform::fromTranslate(0, 10) * turn).map(QPointF(50, 150));
    // The rotation brings in rounding, so the coordinates are compared with a tolerance.
    EXPECT_NEAR(top.x(), expected.x(), 1e-9);
    EXPECT_NEAR(top.y(), expected.y(), 1e-9);
    for (const ovShape& s : l.shapes())
        EXPECT_FALSE(s.isComponent());
    // The handle outlives the decomposition, but the component behind it is either dead or no
    // longer belongs to this layer.
    EXPECT_TRUE(!first.isLive() || first.owner() != l);
    (void)second;
    (void)third;
}

TEST_F(LayerDecompose, PlainShapesMergeIntoMatchingShapesAbove)
{
    ovLayer l = layerOf(QStringLiteral("plain"));
    // This box runs clockwise and the one above it counter-clockwise, so the merge has to turn one
    // contour as well as move it.
    const ovShape below = l.addShape(boxShape(0, 0, 50, 50, true));
    const ovShape above = l.addShape(boxShape(100, 0, 50, 50));
    // The offset moves the upper box to 110..160. Contours merged into this shape are stored in
    // its coordinates, so the lower box must be shifted by -10 there to stay at 0..50.
    above.setTransform(QTransform::fromTranslate(10, 0));
    // The return value tells whether something was decomposed, not whether the layer changed: here
    // it is false although two shapes have become one.
    EXPECT_FALSE(l.decompose({below})) << "merging plain shapes is no decomposition";
    ASSERT_EQ(l.shapesCount(), 1);
    EXPECT_EQ(l.shapes()[0], above);
    ASSERT_EQ(above.contoursCount(), 2);
    // Placed where it was and turned to run with its new shape.
    EXPECT_EQ(l.inkBox(QTransform(), false), QRectF(0, 0, 160, 50));
    // Two boxes of 50 by 50 reach 5000 together when both count with the same sign; opposite
    // directions would cancel out.
    EXPECT_NEAR(above.area(), 2 * 2500, 1e-6) << "both run the same way";

    // A differently filled shape is no match; the shape on top matches itself and stays.
    ovLayer other = layerOf(QStringLiteral("coloured"));
    // The brushes differ, so the lower shape finds no partner above it, and the upper one has
    // nothing above it at all.
    const ovShape red = other.addShape(boxShape(0, 0, 10, 10));
    red.setBrush(QBrush(Qt::red));
    const ovShape plain = other.addShape(boxShape(20, 0, 10, 10));
    EXPECT_FALSE(other.decompose({red, plain}));
    EXPECT_EQ(other.shapesCount(), 2);
}

TEST_F(LayerDecompose, SharedContentAndUnresolvedComponents)
{
    ovLayer l = layerOf(QStringLiteral("shared"));
    const ovShape a = l.addShape(boxShape(0, 0, 10, 10));
    a.setBrush(QBrush(Qt::blue));
    // The second shape is built on the content of the first, so both draw the same contours and
    // differ just in their transforms.
    const ovShape b = l.addShape(ovShape(a.shapeData(), true));
    b.setTransform(QTransform::fromTranslate(100, 0));
    // Without shared content there would be nothing to detach, and the test would prove nothing.
    ASSERT_GT(a.shapeData().referenceCount(), 1);
    ASSERT_TRUE(l.decompose({b}));
    ASSERT_EQ(l.shapesCount(), 2);
    // The new shape takes the place of the old one in the stacking order, above the shape it
    // shared its content with.
    const ovShape made = l.shapes()[1];
    EXPECT_NE(made.shapeData(), a.shapeData()) << "the copy owns its content";
    // Detaching must not move anything: the first corner (0, 0) still appears at (100, 0) in the
    // layer.
    EXPECT_EQ(made.transform().map(made.contours()->front().at(0).point()), QPointF(100, 0));

    // No glyph of this name has been made, so the component has nothing it could be decomposed
    // into.
    const ovShape missing = l.addShape(component(QStringLiteral("nowhere"), QTransform()));
    EXPECT_FALSE(l.decompose({missing}));
    EXPECT_TRUE(l.hasShape(missing)) << "an unresolved component stays";
    EXPECT_FALSE(ovLayer().decompose({missing}));
}

TEST_F(LayerDecompose, LookupsThroughTheShapeTree)
{
    ovLayer l = layerOf(QStringLiteral("tree"));
    const ovShape a1 = l.addShape(boxShape(0, 0, 10, 10));
    const ovShape a2 = l.addShape(boxShape(20, 0, 10, 10));
    a1.setName(QStringLiteral("A"));
    a2.setName(QStringLiteral("A"));
    struct Row {
        const char* name;
        ovShape expected;
    };
    // A suffix counts the shapes of that name from 1 in stacking order: "A_1" means the same shape
    // as plain "A", and "A_2" the next. A number beyond the last one gives a null shape, as does
    // an unknown name.
    for (const Row& r : {Row{"A", a1}, Row{"A_1", a1}, Row{"A_2", a2}, Row{"A_3", ovShape()}, Row{"B", ovShape()}})
        EXPECT_EQ(l.findShape(QString::fromUtf8(r.name)), r.expected) << r.name;
    EXPECT_EQ(ovLayer().findShape(QStringLiteral("A")), ovShape());

    // inner sits in a group moved (10, 0), which sits in a group moved (0, 20).
    const ovShape inner = boxShape(0, 0, 5, 5);
    // The handles inner, middle and outer keep pointing at the objects in the tree, so the test
    // can ask for their identities and change them later.
    ovShape middle = ovShape::createInstance();
    middle.setShapeBuilder(ovGroupShapesBuilder());
    middle.include(inner, 0);
    middle.setTransform(QTransform::fromTranslate(10, 0));
    ovShape outer = ovShape::createInstance();
    outer.setShapeBuilder(ovGroupShapesBuilder());
    outer.include(middle, 0);
    outer.setTransform(QTransform::fromTranslate(0, 20));
    l.addShape(outer);

    bool found = false;
    // The offsets of the enclosing groups add up: (10, 0) from the inner group and (0, 20) from
    // the outer one.
    EXPECT_EQ(l.shape2layer(inner, false, &found), QTransform::fromTranslate(10, 20));
    EXPECT_TRUE(found);
    // A shape lying directly in the layer gives the identity transform, and so does a shape that
    // is not in the layer at all. The found flag is what tells the two cases apart.
    EXPECT_EQ(l.shape2layer(a1, false, &found), QTransform());
    EXPECT_TRUE(found);
    EXPECT_EQ(l.shape2layer(boxShape(0, 0, 1, 1), false, &found), QTransform());
    EXPECT_FALSE(found);
    QList<unsigned long long> path;
    ASSERT_TRUE(l.find_shape(inner.identity(), path, false));
    // The path lists the enclosing composites from the outermost inwards and leaves out the shape
    // itself.
    EXPECT_EQ(path, (QList<unsigned long long>{outer.identity(), middle.identity()}));
    // Cleared before the next search, so that an empty path afterwards really comes from the
    // lookup of a shape that lies directly in the layer.
    path.clear();
    ASSERT_TRUE(l.find_shape(a2.identity(), path, false));
    EXPECT_TRUE(path.isEmpty());

    // The search goes into the groups: this contour belongs to a shape two levels down.
    ASSERT_TRUE(LayerImpl::hasContour(inner.contours()->front(), l.shapes()));
    EXPECT_FALSE(LayerImpl::hasContour(boxShape(0, 0, 1, 1).contours()->front(), l.shapes()));

    // Removed two composites deep; the composite that held it is marked changed.
    middle.d()->setFlag(ObjectImpl::Changed, false);
    // A local list is passed, yet the shape is taken out of the group itself, which the layer
    // shares. That is why the layer no longer finds it below.
    QList<ovShape> list = l.shapes();
    ASSERT_TRUE(ovLayer::removeShapeFromList(list, inner, true, false));
    // The emptied group stays in the tree; removing its last part does not remove the group.
    EXPECT_EQ(middle.includesCount(), 0);
    EXPECT_TRUE(middle.d()->isChanged());
    EXPECT_FALSE(l.find_shape(inner.identity(), path, false));
}

// Every composite glyph of a real font, its components decomposed on its layer, gives the outline
// that fontTools draws through DecomposingRecordingPen: the same contours point by point, placed
// by the component transforms, start point and direction free.

class LayerDecomposeFont : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Storage and the static glyph data have to exist before a glyph is opened, and TearDown
        // releases the glyph data again after each font.
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(LayerDecomposeFont, CompositeGlyphsDecomposeToTheOutlineFontToolsDraws)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    // The package must outlive the font object and the glyphs, which are built on the bare
    // pointer. Declared first, it is destroyed last.
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    const ovPackage font(package.get());
    QByteArray dump;
    QTextStream out(&dump);
    out.setRealNumberPrecision(10);
    int composites = 0;
    // First every glyph opened, its font-data components made into component shapes (the loader
    // keeps them as font data), so that components of composite base glyphs resolve too.
    QList<QPair<ts::Glyph*, ovLayer>> composed;
    for (ts::Glyph* tsg : package->font->glyphs) {
        ovGlyph g(tsg, package.get());
        ASSERT_TRUE(g.isValid());
        g.completeImport();
        const ovLayer l = g.activeLayer();
        ASSERT_TRUE(l.isValid()) << tsg->name;
        // Glyphs drawn with contours alone have nothing to decompose and do not enter the
        // comparison.
        if (l.tsRest()->components.empty())
            continue;
        // A copy, because the layer is about to be filled from this data and loses its own
        // component list on the way. The count is also needed below.
        const ts::Layer source = *l.tsRest();
        l.assignTsLayer(&source, false, false, false, false, false, true, nullptr);
        // The components must have left the font data, or the glyph would hold them twice, once as
        // data and once as shapes.
        ASSERT_TRUE(l.tsRest()->components.empty()) << tsg->name;
        // A glyph opened on its own knows no font object: its builders are given the font.
        int made = 0;
        for (const ovShape& s : l.shapes())
            if (s.isComponent()) {
                // The builder object here is a temporary handle; setting the font through it
                // reaches the builder the shape keeps.
                ovCompositeShapesBuilder(s.shapeBuilder()).setPackage(font);
                ++made;
            }
        // One shape for every component record: a lost or doubled component shows here, before
        // outlines are compared.
        ASSERT_EQ(made, int(source.components.size())) << tsg->name;
        composed << qMakePair(tsg, l);
    }
    composites = composed.size();
    // A second pass, because decomposing a glyph needs the component shapes of its base glyphs,
    // which may come later in glyph order.
    for (const auto& [tsg, l] : composed) {
        // Decomposed into its own layer: what the glyph shows, not what the base glyphs keep.
        ASSERT_TRUE(l.decompose(l.shapes())) << tsg->name;
        QStringList lines;
        for (const ovShape& s : l.shapes()) {
            ASSERT_FALSE(s.isComponent()) << tsg->name;
            // Nodes are stored in the coordinates of their shape, while the oracle works with
            // finished outlines, so every point is mapped before it is written.
            const QTransform t = s.transform();
            for (const ovContour& c : *s.contours()) {
                // The dump has a line "G name" for a glyph, a line "C" at the start of a contour
                // and then "x y on" for every node, where on is 1 for a point on the curve and 0
                // for a control point.
                lines << QStringLiteral("C");
                for (int i = 0; i < c.nodesCount(); ++i) {
                    const ovNode n = c.at(i);
                    const QPointF p = t.map(n.point());
                    lines << QStringLiteral("%1 %2 %3").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4).arg(n.isOn() ? 1 : 0);
                }
            }
        }
        // Several components may bring the same base glyph and so the same node names; any
        // duplicate shortens the list.
        QStringList names = nodeNames(l);
        const int named = names.size();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), named) << tsg->name << ": node names stay unique";
        out << "G " << QString::fromStdString(tsg->name) << "\n" << lines.join(QLatin1Char('\n')) << "\n";
    }
    // The stream buffers its text, so without the flush the end of the dump could be missing from
    // the byte array.
    out.flush();
    // A font in which hardly any composite was found would let the test pass without checking
    // much.
    ASSERT_GT(composites, 30);
    // The process number keeps test programs running at the same time from overwriting each
    // other's dump.
    const QString file = QStringLiteral("/tmp/layer_decompose_%1.txt").arg(QCoreApplication::applicationPid());
    {
        // The inner block closes the file and so writes it out completely before Python opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dump);
    }
    QByteArray report;
    // The script gets the font first and the dump second. A nonzero exit means that it did not run
    // through, and its output is then shown as the reason.
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromUtf8(shapestest::kDecomposedOutlinesOracle), QString::fromUtf8(path), file},
                                    &report),
              0)
        << report.toStdString();
    EXPECT_TRUE(report.contains(" bad 0")) << report.toStdString();
    // Zero bad glyphs also result when nothing was compared, so the number of checked glyphs is
    // tested as well.
    EXPECT_FALSE(report.contains("checked 0")) << report.toStdString();
    // A failed ASSERT above returns earlier, and the dump then stays in /tmp.
    QFile::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Fonts, LayerDecomposeFont,
                         ::testing::Values("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));

} // namespace
