// Matrices of placed shapes: composing or baking, baking into content, moving the users' matrices
// into shared content, normalising to a translation, and the style that follows a matrix.
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include <QLinearGradient>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The node order matters to the tests: the first node is (x, y) and the third is the opposite
// corner (x + w, y + w). The start isn't repeated at the end.
ts::Contour square(double x, double y, double w)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + w));
    c.addNode(ts::Node::On, ts::Point(x, y + w));
    return c;
}

ovShapeData squareData(double x = 0, double y = 0, double w = 100)
{
    ovShapeData d;
    d.addContour(ovContour(square(x, y, w)));
    return d;
}

// The outline as it stands on the layer: every node under the shape's matrix.
std::vector<QPointF> placed(const ovShape& s)
{
    // Since the matrix is included, two results are equal whenever the visible outline is, no
    // matter how the move is split between matrix and content.
    ts::Shape t;
    s.copyToTsShape(t);
    std::vector<QPointF> out;
    for (const ts::Contour& c : t.contours)
        for (const ts::Node& n : c.nodes)
            out.emplace_back(n.point.x, n.point.y);
    return out;
}

// Compares node by node, so order counts. The size check leaves this helper before the loop can
// run past the shorter list, but the calling test carries on.
void expectSamePoints(const std::vector<QPointF>& a, const std::vector<QPointF>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x(), b[i].x(), 1e-9) << i;
        EXPECT_NEAR(a[i].y(), b[i].y(), 1e-9) << i;
    }
}

// Reads the content itself, without any shape's matrix. The data must have a contour with at least
// one node.
QPointF firstNode(const ovShapeData& d)
{
    const ts::Point p = d.contours()->front().tsContour()->nodes.front().point;
    return QPointF(p.x, p.y);
}

// Strong rounding is a global preference that several tests switch off. It is set again both
// before and after each test, so one that stops early can't change the next.
class ShapeTransform : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovPreferences::setEditorStrongRound(true);
    }
    void TearDown() override { ovPreferences::setEditorStrongRound(true); }
};

TEST_F(ShapeTransform, ComposingBakesOnlyUnsharedUnlockedUnplacedContent)
{
    const QTransform move = QTransform::fromTranslate(30, 40);
    // The prepare step gets a list as well as the shape, because a second user must outlive the
    // lambda. If it died there, the content would have a single user again and would be baked.
    struct Case {
        const char* name;
        std::function<void(ovShape&, std::vector<ovShape>&)> prepare;
        bool baked;
    };
    const std::vector<Case> cases = {
        {"plain", [](ovShape&, std::vector<ovShape>&) {}, true},
        {"shared by two shapes",
         [](ovShape& s, std::vector<ovShape>& keep) { keep.emplace_back(s.shapeData(), true); }, false},
        {"shape locked", [](ovShape& s, std::vector<ovShape>&) { s.setContentLocked(true); }, false},
        {"content locked", [](ovShape& s, std::vector<ovShape>&) { s.shapeData().setDataLocked(true); }, false},
        {"already placed", [](ovShape& s, std::vector<ovShape>&) { s.setTransform(QTransform::fromScale(2, 2)); },
         false},
        {"component builder",
         [](ovShape& s, std::vector<ovShape>&) { s.setShapeBuilder(ovCompositeShapesBuilder()); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovShape s(squareData(), false);
        std::vector<ovShape> keep;
        c.prepare(s, keep);
        const QTransform before = s.transform();
        // Worked out before the call and without regard to baking: wherever the matrix ends up,
        // the outline must stand at its old place moved by (30, 40). For the shape already scaled
        // by 2, the corner (100, 100) goes to (200, 200) and then to (230, 240).
        const std::vector<QPointF> expected = [&] {
            std::vector<QPointF> p = placed(s);
            for (QPointF& q : p)
                q = move.map(q);
            return p;
        }();
        // With true the matrix is added after the present one; without it, as in the cases above,
        // setTransform() replaces what was there.
        s.setTransform(move, true);
        if (c.baked) {
            EXPECT_TRUE(s.transform().isIdentity());
            EXPECT_EQ(firstNode(s.shapeData()), QPointF(30, 40));
        } else {
            // Content that may not be baked keeps its nodes, and the whole move stays in the
            // shape's matrix.
            EXPECT_EQ(s.transform(), before * move);
            EXPECT_EQ(firstNode(s.shapeData()), QPointF(0, 0));
        }
        expectSamePoints(placed(s), expected);
    }
}

TEST_F(ShapeTransform, ComposedOffsetsAreRoundedAsThePreferenceAsks)
{
    ovShapeData shared = squareData();
    // The second user keeps the content from being baked, so the rounded offsets can be read from
    // the matrix: 0.4 becomes 0 and 2.6 becomes 3.
    ovShape a(shared, false), b(shared, true);
    a.setTransform(QTransform::fromTranslate(0.4, 2.6), true);
    EXPECT_EQ(a.transform(), QTransform::fromTranslate(0, 3));
    ovPreferences::setEditorStrongRound(false);
    b.setTransform(QTransform::fromTranslate(0.4, 2.6), true);
    EXPECT_EQ(b.transform(), QTransform::fromTranslate(0.4, 2.6));
    // A rotation keeps its exact offsets either way: rounding them would move the outline.
    ovPreferences::setEditorStrongRound(true);
    // translate() acts before the rotation, so the offsets come out near (0.11, 0.41). Rounding
    // would turn both into 0.
    QTransform r;
    r.rotate(30);
    r.translate(0.3, 0.3);
    // The earlier offset has to go first, or the rotation would be composed onto it.
    b.setTransform(QTransform());
    b.setTransform(r, true);
    EXPECT_EQ(b.transform(), r);
}

TEST_F(ShapeTransform, BakingCarriesNodesGradientsAndPenWidth)
{
    ovShape s(squareData(), false);
    QPen pen(Qt::black, 10);
    s.setPen(pen);
    // The width is held in two places, the QPen and the pen parameters, and both are checked after
    // baking.
    s.accessPenParameters()->thickness = 10;
    QLinearGradient g(QPointF(0, 0), QPointF(100, 0));
    g.setColorAt(0, Qt::red);
    g.setColorAt(1, Qt::blue);
    s.setBrush(QBrush(g), true);
    // Baking takes the shape's own matrix together with the one passed in: the corner (100, 100)
    // ends at (205, 200) and the shape is left with the identity.
    s.setTransform(QTransform::fromScale(2, 2));
    const std::vector<QPointF> before = placed(s);

    s.applyTransform(QTransform::fromTranslate(5, 0), false);
    EXPECT_TRUE(s.transform().isIdentity());
    expectSamePoints(placed(s), [&] {
        std::vector<QPointF> p = before;
        for (QPointF& q : p)
            q += QPointF(5, 0);
        return p;
    }());
    // Only the scale reaches the pen, 10 * 2 = 20; the translation adds nothing.
    EXPECT_DOUBLE_EQ(s.pen().widthF(), 20);
    EXPECT_DOUBLE_EQ(s.accessPenParameters()->thickness, 20);
    // The gradient follows through a matrix of its own, and the brush and the stored gradient data
    // must agree on it.
    const QTransform expected = QTransform::fromScale(2, 2) * QTransform::fromTranslate(5, 0);
    EXPECT_EQ(s.brush().transform(), expected);
    EXPECT_EQ(s.gradientData(true)->transform, expected);
}

TEST_F(ShapeTransform, BakingImageContentOnlyMovesTheMatrix)
{
    // An image has no nodes to carry the matrix, so it is composed instead. The scale comes second
    // and multiplies the offset too, from (1, 2) to (3, 6).
    ovShape s(QImage(4, 4, QImage::Format_ARGB32));
    s.setTransform(QTransform::fromTranslate(1, 2));
    s.applyTransform(QTransform::fromScale(3, 3), true);
    EXPECT_EQ(s.transform(), QTransform::fromTranslate(1, 2) * QTransform::fromScale(3, 3));
}

TEST_F(ShapeTransform, ContentTransformDropsShortContoursAndRoundsOnAsk)
{
    ovShapeData d = squareData(0.2, 0.2, 10);
    // A contour of one node encloses nothing. It survives the identity, which returns the content
    // untouched, and is dropped by the first matrix that really moves something.
    ts::Contour dot;
    dot.addNode(ts::Node::On, ts::Point(5, 5));
    d.addContour(ovContour(dot));
    ASSERT_EQ(d.contours()->size(), 2);
    d.applyTransform(QTransform(), true);
    EXPECT_EQ(d.contours()->size(), 2) << "the identity changes nothing";

    // From 0.2 the offsets lead to 0.3 and -0.3 unrounded. The next step adds 0.2 and -0.2, which
    // puts both values exactly on a half for the rounding check.
    d.applyTransform(QTransform::fromTranslate(0.1, -0.5), false);
    ASSERT_EQ(d.contours()->size(), 1);
    EXPECT_NEAR(firstNode(d).x(), 0.3, 1e-12);
    EXPECT_NEAR(firstNode(d).y(), -0.3, 1e-12);
    d.applyTransform(QTransform::fromTranslate(0.2, -0.2), true);
    EXPECT_EQ(firstNode(d), QPointF(1, -1)) << "0.5 and -0.5 round away from zero";
    ovPreferences::setEditorStrongRound(false);
    // Rounding is asked for here as well, but with the preference off the quarter survives: 1 +
    // 0.25 = 1.25.
    d.applyTransform(QTransform::fromTranslate(0.25, 0), true);
    EXPECT_DOUBLE_EQ(firstNode(d).x(), 1.25);
}

TEST_F(ShapeTransform, UsersMatricesMoveIntoSharedContent)
{
    QTransform rot;
    rot.rotate(90);
    // The answer and the change are separate expectations: users that differ only in their offsets
    // get true although there is nothing to move into the content.
    struct Case {
        const char* name;
        std::vector<QTransform> matrices;
        bool answer;
        bool contentChanged;
    };
    // What the users have in common goes into the content and each keeps its own offset. With the
    // scale 2 and offsets (10, 0) and (0, 30), the nodes double and the users are left as
    // translations. A rotation that only one user has can't be shared, so nothing changes.
    const std::vector<Case> cases = {
        {"one user, placed", {QTransform::fromTranslate(5, 6)}, true, true},
        {"one user, identity", {QTransform()}, false, false},
        {"equal matrices", {QTransform::fromScale(2, 3), QTransform::fromScale(2, 3)}, true, true},
        {"same scale, other offsets",
         {QTransform(2, 0, 0, 2, 10, 0), QTransform(2, 0, 0, 2, 0, 30)},
         true,
         true},
        {"offsets only", {QTransform::fromTranslate(1, 0), QTransform::fromTranslate(0, 1)}, true, false},
        {"rotations differ", {rot, QTransform()}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovShapeData data = squareData();
        std::vector<ovShape> users;
        for (const QTransform& m : c.matrices) {
            users.emplace_back(data, !users.empty());
            users.back().setTransform(m);
        }
        std::vector<std::vector<QPointF>> before;
        for (const ovShape& s : users)
            before.push_back(placed(s));
        EXPECT_EQ(data.applyTransformToShapes(), c.answer);
        // The third node starts at (100, 100) and shows a scale as well as a move, to (200, 300)
        // under the scale (2, 3). The first node lies at the origin, where no scale would show.
        const ts::Point corner = std::next(data.contours()->front().tsContour()->nodes.begin(), 2)->point;
        EXPECT_EQ(corner.x != 100 || corner.y != 100, c.contentChanged);
        for (size_t i = 0; i < users.size(); ++i) {
            expectSamePoints(placed(users[i]), before[i]);
            if (c.contentChanged) {
                const QTransform m = users[i].transform();
                // QTransform's types rise from none through translation to scale, so this allows
                // the identity or a pure offset.
                EXPECT_TRUE(m.type() <= QTransform::TxTranslate) << "a user keeps only its offset";
            }
        }
    }
    ovShapeData none = squareData();
    EXPECT_FALSE(none.applyTransformToShapes()) << "content no shape uses";
}

TEST_F(ShapeTransform, UsersOnGeneratedLayersAreMovedButNotConsulted)
{
    ovShapeData data = squareData();
    ovLayer generated = ovLayer::createInstance();
    // This flag marks the layer as generated; the shape that is given this owner has no say in
    // whether the matrices can be merged.
    generated.d()->automatic = true;
    ovShape own(data, false);
    own.setTransform(QTransform(2, 0, 0, 2, 7, 0));
    ovShape other(data, true);
    other.setTransform(QTransform(2, 0, 0, 2, 0, 9));
    QTransform rot;
    rot.rotate(45);
    ovShape onGenerated(data, true);
    // The translation comes last, so the offset is exactly (3, 3). On an ordinary layer this
    // rotation would stop the merge, as in the case of differing rotations above.
    onGenerated.setTransform(rot * QTransform::fromTranslate(3, 3));
    onGenerated.setOwner(generated);
    EXPECT_TRUE(data.applyTransformToShapes());
    EXPECT_EQ(own.transform(), QTransform::fromTranslate(7, 0));
    EXPECT_EQ(other.transform(), QTransform::fromTranslate(0, 9));
    // The rotation is gone and only the offset is left. Its outline isn't preserved, as it now
    // shows the scaled content unrotated.
    EXPECT_EQ(onGenerated.transform(), QTransform::fromTranslate(3, 3)) << "changed like the others";
}

TEST_F(ShapeTransform, NormalisingLeavesARoundedTranslationToTheInkBox)
{
    for (bool round : {true, false}) {
        SCOPED_TRACE(round);
        ovPreferences::setEditorStrongRound(round);
        // Content and matrix both carry the offset, so the outline stands at (10.4, -3.6), the sum
        // that normalising has to leave in the matrix alone.
        ovShape s(squareData(5.2, -1.8, 50), false);
        s.setTransform(QTransform::fromTranslate(5.2, -1.8));
        const std::vector<QPointF> before = placed(s);
        s.makeTransform();
        const QRectF box = s.inkBox(QTransform(), false);
        // The content starts at the origin; the placed box starts where the matrix puts it.
        if (round) {
            // 10.4 rounds to 10 and -3.6 to -4. The outline shifts by that fraction, which is why
            // the earlier points are compared only in the unrounded branch.
            EXPECT_EQ(s.transform(), QTransform::fromTranslate(10, -4));
            EXPECT_EQ(box.topLeft(), QPointF(10, -4));
            EXPECT_EQ(firstNode(s.shapeData()), QPointF(0, 0));
        } else {
            EXPECT_NEAR(s.transform().dx(), 10.4, 1e-12);
            EXPECT_NEAR(s.transform().dy(), -3.6, 1e-12);
            EXPECT_NEAR(firstNode(s.shapeData()).x(), 0, 1e-12);
            EXPECT_NEAR(firstNode(s.shapeData()).y(), 0, 1e-12);
            EXPECT_NEAR(box.left(), 10.4, 1e-12);
            expectSamePoints(placed(s), before);
        }
    }
}

TEST_F(ShapeTransform, PreparedMatricesAreRecordedAndReset)
{
    ovShape s(squareData(), false);
    s.setTransform(QTransform::fromScale(2, 2));
    EXPECT_TRUE(s.prepareTransformationData());
    EXPECT_EQ(s.preparedTransform(), QTransform::fromScale(2, 2));
    // Set by hand so that the reset has something to remove.
    s.impl()->setProperty("before_process", 1);
    s.resetTransformationData(false);
    EXPECT_TRUE(s.preparedTransform().isIdentity());
    EXPECT_FALSE(s.impl()->hasProperty("before_process"));
    EXPECT_FALSE(ovShape::createEmptyInstance().prepareTransformationData()) << "no content";
}

TEST_F(ShapeTransform, StyleCopiesAppearanceNameMatrixAndLocks)
{
    ovShape from(squareData(), false);
    from.setName("part");
    from.setOpacity(0.4);
    // Only the pen is set here, yet the copy's separate thickness must also come out as 7.
    from.setPen(QPen(Qt::red, 7));
    from.setTransform(QTransform::fromTranslate(3, 4));
    from.shapeData().setDataLocked(true);
    // The target has content of its own that was never locked, so the lock checked below can't
    // arrive through shared data.
    ovShape to(squareData(), false);
    to.assignStyle(from);
    EXPECT_EQ(to.name(), QStringLiteral("part"));
    EXPECT_DOUBLE_EQ(to.opacity(), 0.4);
    EXPECT_EQ(to.pen(), from.pen());
    EXPECT_DOUBLE_EQ(to.accessPenParameters()->thickness, 7);
    EXPECT_EQ(to.transform(), from.transform());
    EXPECT_TRUE(to.isContentLocked()) << "the source's content lock becomes the shape's own";
    EXPECT_TRUE(to.d()->contentLocked);
}

} // namespace
