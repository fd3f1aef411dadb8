// Transformations of shared shape content moved into the content: which user becomes the
// reference, what the content and every user hold afterwards, and that every glyph still draws
// the same points.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// Builds a font whose glyphs all draw one shared outline under different transformations, then
// lets optimizeShapeTransformations or compressShapeTransformations move a part of those
// transformations into the outline. placed() makes one glyph, layer and shape per transformation
// and hands back the shapes. drawn() maps the outline's nodes through these shapes before and
// after the call, so content and transformations may both change as long as the mapped points
// agree. The set passed to each call collects what was touched. Glyphs of earlier cases stay in
// the fixture's font while later cases of the same test run.
std::unique_ptr<ts::Package> newPackage() {
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

// Node 0 lies at the origin, so a plain scale or rotation leaves it alone and only an offset shows
// in it. Node 2 at (10, 10) shows a scale as well, which is why the compression test reads that
// one.
ovShapeData square() {
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(0, 10));
    c.addNode(ts::Node::On, ts::Point(10, 10));
    c.addNode(ts::Node::On, ts::Point(10, 0));
    return ovShape(ts::Shape(c)).shapeData();
}

// The content's first node, placed by each user: what the glyphs draw.
QList<QPointF> drawn(const QList<ovShape>& users) {
    // Points go in by user, then contour, then node, so two lists taken from the same users can be
    // compared index by index.
    QList<QPointF> out;
    for (const ovShape& s : users)
        for (const ovContour& c : *s.contours())
            for (const ovNode& n : c.nodes())
                out << s.transform().map(n.point());
    return out;
}

void expectSamePoints(const QList<QPointF>& got, const QList<QPointF>& want) {
    // A size mismatch leaves only this helper, before the loop can index past the shorter list;
    // the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x(), want[i].x(), 1e-6) << i;
        EXPECT_NEAR(got[i].y(), want[i].y(), 1e-6) << i;
    }
}

QPointF firstNode(const ovShapeData& data) {
    // The point is read as stored and not mapped through a transformation, so it shows what was
    // written into the content itself.
    ovShape probe(data, true);
    return probe.contours()->front().nodes().front().point();
}

class PackageShapeTransforms : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory is registered with the one ovModel instance of the process, while SetUp runs
        // for every test, so this block must run only once.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }

    // One glyph per transformation, each drawing the shared content once under it in its only layer.
    QList<ovShape> placed(const ovShapeData& data, const QList<QTransform>& transforms) {
        QList<ovShape> users;
        for (const QTransform& t : transforms) {
            // The number starts again at g0 with each call, so a test that calls this once per
            // case has several glyphs of the same name. The checks therefore go through the glyph
            // handles and not through names.
            auto* tsg = new ts::Glyph("g" + std::to_string(users.size()));
            package->font->addGlyph(tsg);
            ovGlyph g(tsg, package.get());
            ovLayer l = ovLayer::createInstance();
            l.setName("Regular");
            ovShape s(data, true);
            s.setTransform(t);
            l.addShape(s);
            g.addLayer(l, true, false, true);
            // The layer above was filled by hand, so the glyph must not count as still waiting for
            // import from its empty font record.
            g.d()->needImport = false;
            glyphs << g;
            users << s;
        }
        return users;
    }

    // Has to stay declared before font, whose initializer takes the raw pointer. Members are
    // destroyed in reverse order, so the package also outlives the font and glyph handles.
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font{package.get()};
    QList<ovGlyph> glyphs;
};

// All cases share one font. Users left from earlier cases already include one with the identity,
// so they give later calls nothing to move.
TEST_F(PackageShapeTransforms, ReferenceIsTheSimplestUser) {
    struct Case {
        const char* what;
        QList<QTransform> transforms;
        int reference;     // the user that ends with the identity
        QPointF firstNode; // the content's first node afterwards
    };
    // In "shorter offset" the lengths are 50 and 10, so the second user becomes the reference: the
    // content moves by (0, 10) and the first user keeps (30, 30). A pure translation wins over a
    // scale even when it is long, as (300, 400) shows, and a scale wins over a rotation. A user
    // that already has the identity wins over both.
    const Case cases[] = {
        {"identity first",
         {QTransform::fromTranslate(10, 0), QTransform(), QTransform::fromScale(2, 2)},
         1,
         {0, 0}},
        {"shorter offset", {QTransform::fromTranslate(30, 40), QTransform::fromTranslate(0, 10)}, 1, {0, 10}},
        {"translation before scale",
         {QTransform::fromScale(2, 2), QTransform::fromTranslate(300, 400)},
         1,
         {300, 400}},
        {"scale before rotation", {QTransform().rotate(90), QTransform::fromScale(2, 2)}, 1, {0, 0}},
        {"a single user", {QTransform::fromTranslate(5, 7)}, 0, {5, 7}},
    };
    for (const Case& c : cases) {
        const ovShapeData data = square();
        const QList<ovShape> users = placed(data, c.transforms);
        // Must be taken before the call, because the shapes in users are the ones whose
        // transformations it rewrites.
        const QList<QPointF> before = drawn(users);
        QSet<ovObject> changes;
        EXPECT_TRUE(font.optimizeShapeTransformations(changes)) << c.what;
        EXPECT_TRUE(users[c.reference].transform().isIdentity()) << c.what;
        const QPointF first = firstNode(data);
        EXPECT_NEAR(first.x(), c.firstNode.x(), 1e-9) << c.what;
        EXPECT_NEAR(first.y(), c.firstNode.y(), 1e-9) << c.what;
        expectSamePoints(drawn(users), before);
        // Every glyph drawing the content is reported, but a reference that was not moved.
        const int base = int(glyphs.size()) - users.size();
        for (int i = 0; i < users.size(); ++i)
            EXPECT_EQ(changes.contains(glyphs[base + i]),
                      i != c.reference || !c.transforms[i].isIdentity())
                << c.what << " " << i;
    }
}

// The answer is true and glyphs are reported even though no transformation and no node changes, so
// a true result does not prove that the content was rewritten.
TEST_F(PackageShapeTransforms, TheIdentityUserMovesNothing) {
    const ovShapeData data = square();
    const QList<QTransform> transforms = {QTransform(), QTransform::fromTranslate(10, 0),
                                          QTransform::fromScale(2, 2)};
    const QList<ovShape> users = placed(data, transforms);
    QSet<ovObject> changes;
    EXPECT_TRUE(font.optimizeShapeTransformations(changes));
    for (int i = 0; i < users.size(); ++i)
        EXPECT_EQ(users[i].transform(), transforms[i]) << i;
    // Compared exactly, without the tolerance used elsewhere, since the content must not be
    // recomputed at all.
    EXPECT_EQ(firstNode(data), QPointF(0, 0));
    // The two compensated users' glyphs; the reference stayed as it was.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes.contains(glyphs.front()));
}

TEST_F(PackageShapeTransforms, CallersChangesAloneMakeTheAnswerTrue) {
    const ovShapeData data = square();
    placed(data, {QTransform()});
    QSet<ovObject> changes;
    // One identity user leaves nothing to move, so the true answer below can come only from this
    // entry put in beforehand.
    changes.insert(glyphs.front());
    EXPECT_TRUE(font.optimizeShapeTransformations(changes));
    QSet<ovObject> none;
    EXPECT_FALSE(font.optimizeShapeTransformations(none)); // nothing to move
    // A handle without a font answers false.
    EXPECT_FALSE(ovPackage().optimizeShapeTransformations(none));
}

// Only a linear part common to all users moves, and each user keeps its own offset. Two users
// scaled by 2 turn node (10, 10) into (20, 20) and become translations by 100 and 300, whereas
// scales 2 and 3 have nothing in common and everything stays.
TEST_F(PackageShapeTransforms, CompressionMovesASharedLinearPart) {
    struct Case {
        const char* what;
        QList<QTransform> transforms;
        bool moved;
        QPointF farNode; // the content's node at (10, 10) afterwards
    };
    const Case cases[] = {
        {"same scale", {QTransform(2, 0, 0, 2, 100, 0), QTransform(2, 0, 0, 2, 300, 0)}, true, {20, 20}},
        {"different scales", {QTransform::fromScale(2, 2), QTransform::fromScale(3, 3)}, false, {10, 10}},
        {"one halved user", {QTransform::fromScale(0.5, 0.5)}, true, {5, 5}},
        {"offsets only", {QTransform::fromTranslate(4, 0), QTransform::fromTranslate(0, 4)}, false, {10, 10}},
    };
    for (const Case& c : cases) {
        const ovShapeData data = square();
        const QList<ovShape> users = placed(data, c.transforms);
        const QList<QPointF> before = drawn(users);
        QSet<ovObject> changes;
        EXPECT_EQ(font.compressShapeTransformations(changes), c.moved) << c.what;
        // Here the set is asked for the content object, not for the glyphs as in the tests above.
        EXPECT_EQ(changes.contains(data), c.moved) << c.what;
        ovShape probe(data, true);
        EXPECT_EQ(probe.contours()->front().nodes()[2].point(), c.farNode) << c.what;
        for (int i = 0; i < users.size(); ++i) {
            const QTransform t = users[i].transform();
            // QTransform applies the linear part before the offset, so dx and dy stay unscaled
            // when the linear part goes into the content: x = 10 was drawn at 2 * 10 + 100 = 120,
            // and is now stored as 20 and drawn at 20 + 100.
            if (c.moved)
                EXPECT_EQ(t, QTransform::fromTranslate(c.transforms[i].dx(), c.transforms[i].dy())) << c.what;
            else
                EXPECT_EQ(t, c.transforms[i]) << c.what;
        }
        expectSamePoints(drawn(users), before);
    }
}

} // namespace
