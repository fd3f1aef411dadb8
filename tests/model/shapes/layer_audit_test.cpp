// The font audit of a layer on a real font's glyph: every shape's contour checks with their
// placement, left-out checks, components that lost their glyph, and the order by priority.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"
#include "model/glyph/sxbasic.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Joins on-curve points into a single contour. Passing false for closed is how the tests provoke
// finding 24, the open contour.
ovShape polyline(std::initializer_list<QPointF> points, bool closed)
{
    QVector<ovNode> nodes;
    for (const QPointF& p : points)
        nodes.append(ovNode(p, ovNode::On));
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(ovContour(nodes, closed), false);
    return s;
}

// Lists the ids in the audit's own order and keeps repeats, so the tests can use first() for the
// ranking and count() for the number of findings of one kind.
QList<int> ids(const ovLayer& l)
{
    QList<int> out;
    for (const ovAuditInfo& a : *l.getAuditInfo())
        out << a.check()->id();
    return out;
}

class LayerAuditRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        // Kept before the possible skip, since TearDown runs after a skipped SetUp too and writes
        // this value back.
        savedRound = ovPreferences::_editorRoundCoordinates;
        ovPreferences::_editorRoundCoordinates = 0;
        if (!QFile::exists(QString::fromUtf8(kRegular)))
            GTEST_SKIP();
        package = shapestest::openFont(kRegular);
        ASSERT_TRUE(package);
        package->font->rebuildMaps();
        font = ovPackage(package.get());
    }
    void TearDown() override
    {
        ovPreferences::_editorRoundCoordinates = savedRound;
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Strips the outline of a real glyph's active layer. The layer still belongs to its glyph and
    // font, so component names can be looked up, while shape findings come only from what the test
    // adds.
    ovLayer emptyLayerOf(const char* name)
    {
        ovLayer l = ovGlyph(package->font->findName(name), package.get()).activeLayer();
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        return l;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    int savedRound = 0;
};

TEST_F(LayerAuditRun, ShapesAreAuditedWhereTheyArePlaced)
{
    ovLayer l = emptyLayerOf("H");
    ovShape open = polyline({{0, 0}, {100, 0}, {50, 50}}, false);
    // The contour's own points stay at the origin and only the shape is moved. The finding must
    // carry this transform, so that its node positions can be shown where the shape really lies.
    open.setTransform(QTransform::fromTranslate(30, 40));
    l.addShape(open);
    l.updateAudit({});
    ASSERT_TRUE(l.hasScrutel());
    const QList<ovAuditInfo>& found = *l.getAuditInfo();
    ASSERT_TRUE(ids(l).contains(24)) << "an open contour";
    for (const ovAuditInfo& a : found)
        if (a.check()->id() == 24)
            EXPECT_EQ(a.transform(), QTransform::fromTranslate(30, 40));
    // A record is known by its finding: copies of it too, a record of the last run no longer.
    const ovAuditInfo first = found.first();
    // The record was copied by value above, so its identity can still be asked for after the next
    // run. Identity 0 belongs to no record, and an empty layer handle answers false instead of
    // failing.
    EXPECT_TRUE(l.hasAuditInfoId(first.identity()));
    EXPECT_FALSE(l.hasAuditInfoId(0));
    EXPECT_FALSE(ovLayer().hasAuditInfoId(first.identity()));
    // A new run replaces the list even for findings that would come out the same, so the old
    // identity is gone whichever check it belonged to.
    l.updateAudit({24});
    EXPECT_FALSE(l.hasAuditInfoId(first.identity()));
    EXPECT_FALSE(ids(l).contains(24)) << "left out";
    // After clearing, the list pointer can still be followed; it leads to an empty list.
    l.clearAudit();
    EXPECT_FALSE(l.hasScrutel());
    EXPECT_TRUE(l.getAuditInfo()->isEmpty());
}

TEST_F(LayerAuditRun, AComponentWithoutItsGlyphIsReportedFirst)
{
    ovLayer l = emptyLayerOf("H");
    // Lower findings: an open contour (10) and a nearly horizontal line (7).
    l.addShape(polyline({{0, 0}, {100, 2}, {100, 100}}, false));
    ovCompositeShapesBuilder missing;
    missing.setGlyphName(QStringLiteral("nosuchglyph"));
    l.addShape(ovShape(missing), false);
    // A second component, pointing to a glyph the font does have, shows that the check looks the
    // name up and does not report components as such.
    ovCompositeShapesBuilder fine;
    fine.setGlyphName(QStringLiteral("I"));
    l.addShape(ovShape(fine), false);
    l.updateAudit({});
    const QList<int> found = ids(l);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.count(27), 1) << "only the component that does not resolve";
    EXPECT_EQ(found.first(), 27);
    // Starts above the priorities met here, so the first record passes and each later one is held
    // against its predecessor.
    int last = 1000;
    for (const ovAuditInfo& a : *l.getAuditInfo()) {
        EXPECT_LE(a.priority(), last) << "highest priority first";
        last = a.priority();
    }
    const auto* record = static_cast<const SxMissingComponent*>(l.getAuditInfo()->first().check());
    EXPECT_EQ(record->report(), QStringLiteral("This component points to a non-existing glyph 'nosuchglyph'. Fix "
                                               "will use a suitable glyph or will remove it."));
    // The name has no part before a dot that leads to a glyph, so there is no replacement to
    // offer, in contrast to the dotted name in the next test.
    EXPECT_FALSE(record->canBeFixed()) << "no character to stand in";
    l.updateAudit({27});
    EXPECT_EQ(ids(l).count(27), 0);
}

TEST_F(LayerAuditRun, ADottedNameFallsBackToItsCharacter)
{
    ovLayer l = emptyLayerOf("H");
    ovCompositeShapesBuilder b;
    b.setGlyphName(QStringLiteral("A.nosuchsuffix"));
    // The returned shape is the one in the layer, so after the fix this handle shows whether the
    // builder was changed in place.
    ovShape component = l.addShape(ovShape(b), false);
    l.updateAudit({});
    ASSERT_EQ(ids(l).count(27), 1);
    SxBasic* record = l.getAuditInfo()->first().check();
    auto* missing = static_cast<SxMissingComponent*>(record);
    // The suffix is dropped: "A.nosuchsuffix" is not in the font, but "A" is, and it becomes the
    // replacement.
    EXPECT_EQ(missing->replacementGlyph().name(), QStringLiteral("A"));
    EXPECT_TRUE(missing->canBeFixed());
    // An empty glyph handle is enough, as this fix works through the layer alone. It points the
    // existing component at "A" and the audit run afterwards has nothing left to report.
    EXPECT_TRUE(missing->fix(ovGlyph(), l));
    EXPECT_EQ(ovCompositeShapesBuilder(component.shapeBuilder()).glyphName(), QStringLiteral("A"));
    l.updateAudit({});
    EXPECT_EQ(ids(l).count(27), 0);
}

TEST_F(LayerAuditRun, OneMasterGivesNoKinks)
{
    // The glyph keeps its real outline here, unlike in the other tests. Finding 28 compares
    // masters, and with a single one there is nothing to compare, however curved the outline is.
    ovLayer l = ovGlyph(package->font->findName("o"), package.get()).activeLayer();
    l.updateAudit({});
    EXPECT_EQ(ids(l).count(28), 0);
}

} // namespace
