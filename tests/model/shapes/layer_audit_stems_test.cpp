// The stem checks of the layer audit on bars drawn into a real font's glyph: the autohinter finds
// the stems, nearly equal widths are reported against each other or against the font's stems,
// and the fix's coordinate pairs keep the edge nearer the baseline or the left side.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/package/packagemaster.h"
#include "model/preferences/ovpreferences.h"
#include "model/glyph/sxbasic.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Builds one closed contour of four on-curve nodes, going counter-clockwise in y-up font units
// when x0 < x1 and y0 < y1. The shape is cleared first, so this contour is the only one it holds.
ovShape rectangle(double x0, double y0, double x1, double y1)
{
    QVector<ovNode> nodes;
    for (const QPointF& p : {QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)})
        nodes.append(ovNode(p, ovNode::On));
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(ovContour(nodes, true), false);
    return s;
}

struct Bar {
    double x0, y0, x1, y1;
};

// Opens a fresh copy of the font for each test and lets the test replace one glyph's outline with
// bars. Some tests call TearDown and SetUp themselves between table rows, so the two must stay a
// matching pair that can run repeatedly.
class LayerAuditStems : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        // These preferences are global, so their values are kept for TearDown. They are read
        // before the skip below because GoogleTest still calls TearDown after a skipped SetUp,
        // which would otherwise write back the zeros of the member initialisers.
        savedRound = ovPreferences::_editorRoundCoordinates;
        savedTolerance = ovPreferences::_scrutelStemTolerance;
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
        ovPreferences::_scrutelStemTolerance = savedTolerance;
        // The handle is emptied here while the package it was made from stays alive; the package
        // itself goes when the next SetUp replaces it or the fixture is destroyed.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // "period" is neither upper- nor lowercase, so no measurements join the font's stems.
    ovLayer barsLayer(std::initializer_list<Bar> bars)
    {
        // Works on the glyph's own active layer in the opened font, not on a detached one. Its
        // outline is removed first, so the bars are the only shapes the autohinter can find stems
        // in.
        ovLayer l = ovGlyph(package->font->findName("period"), package.get()).activeLayer();
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        for (const Bar& b : bars)
            l.addShape(rectangle(b.x0, b.y0, b.x1, b.y1));
        // A fixed advance keeps the choice of left or right side independent of the period's own
        // width. The widest bars of these tests end at x = 800, inside it.
        l.setAdvanceWidth(1200);
        return l;
    }
    // Adds a known stem width to the current master of the opened package. It has to follow SetUp,
    // since a reopened font starts without the stems added for an earlier row.
    void addFontStem(double width, bool horizontal)
    {
        ovStem stem;
        stem.width = width;
        PackageMaster& m = packageImplOf(font)->currentMaster();
        (horizontal ? m.fontStemsH : m.fontStemsV).append(stem);
    }
    // Picks the two stem findings, 25 (irregular) and 26 (uncommon), out of the whole audit. The
    // id test has to come before the cast, because only these records are SxStems. The pointers
    // are borrowed from the layer's audit list, so they are used only until the next updateAudit.
    static QList<const SxStems*> stems(const ovLayer& l)
    {
        QList<const SxStems*> out;
        for (const ovAuditInfo& a : *l.getAuditInfo())
            if (a.check()->id() == 25 || a.check()->id() == 26)
                out << static_cast<const SxStems*>(a.check());
        return out;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    int savedRound = 0;
    double savedTolerance = 0;
};

TEST_F(LayerAuditStems, NearlyEqualVerticalStemsGiveOneIrregularFinding)
{
    // The widths 80 and 81 differ by 1, which is within the tolerance of 2, and the font has no
    // stems of its own here. The pair therefore gives one finding, on the narrower bar with the
    // wider one as its target, not one finding per bar.
    ovPreferences::_scrutelStemTolerance = 2;
    const ovLayer l = barsLayer({{100, 0, 180, 700}, {400, 0, 481, 700}});
    l.updateAudit({});
    const QList<const SxStems*> found = stems(l);
    ASSERT_EQ(found.size(), 1);
    const SxStems* s = found.front();
    EXPECT_EQ(s->id(), 25);
    EXPECT_EQ(s->title(), QStringLiteral("Irregular stem"));
    EXPECT_FALSE(s->horizontal);
    EXPECT_DOUBLE_EQ(s->width, 80);
    EXPECT_DOUBLE_EQ(s->target, 81);
    EXPECT_TRUE(s->sameShape);
    EXPECT_TRUE(s->valid());
    // Its nodes are the 80 bar's edges.
    EXPECT_NEAR(std::min(s->location1().x(), s->location2().x()), 100, 1e-9);
    EXPECT_NEAR(std::max(s->location1().x(), s->location2().x()), 180, 1e-9);
    // The left of the advance keeps its low edge: 180 goes to 181, the other bar stays.
    ASSERT_EQ(s->pairs.size(), 4u);
    // Every edge of both bars has a pair, including those that do not move: a pair with equal ends
    // pins its edge, so that widening the first bar leaves the second at 400 to 481.
    const double expect[4][2] = {{100, 100}, {180, 181}, {400, 400}, {481, 481}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(s->pairs[size_t(i)].from, expect[i][0]) << i;
        EXPECT_DOUBLE_EQ(s->pairs[size_t(i)].to, expect[i][1]) << i;
    }

    // Fixing it makes the stems equal, and the audit then finds nothing.
    ovGlyph g = l.glyph();
    // The list hands out const records while fix() changes state, hence the cast. The record is
    // not used again after this call, because the following updateAudit replaces the findings.
    ASSERT_TRUE(const_cast<SxStems*>(s)->fix(g, l));
    l.updateAudit({});
    EXPECT_TRUE(stems(l).isEmpty());
}

TEST_F(LayerAuditStems, KnownWidthsToleranceAndLeftOutChecks)
{
    // The bar lists are initializer_lists, which do not own their elements. They stay valid here
    // because the rows are brace-initialised in place, so the backing arrays live as long as the
    // table; a Row copied out of it would not keep them.
    struct Row {
        const char* what;
        double tolerance;
        std::vector<double> fontStems;
        std::initializer_list<Bar> bars;
        QList<int> excluded;
        int expectedId; // 0: nothing
        double width, target;
    } rows[] = {
        {"both widths known", 2, {80, 81}, {{100, 0, 180, 700}, {400, 0, 481, 700}}, {}, 0, 0, 0},
        {"farther apart than the tolerance", 0.5, {}, {{100, 0, 180, 700}, {400, 0, 481, 700}}, {}, 0, 0, 0},
        {"the same width twice", 2, {}, {{100, 0, 180, 700}, {400, 0, 480, 700}}, {}, 0, 0, 0},
        {"irregular left out", 2, {}, {{100, 0, 180, 700}, {400, 0, 481, 700}}, {25, 26}, 0, 0, 0},
        {"uncommon against the font", 3, {80}, {{100, 0, 182, 700}}, {}, 26, 82, 80},
        {"uncommon beyond the tolerance", 1, {80}, {{100, 0, 182, 700}}, {}, 0, 0, 0},
        {"exactly the font's stem", 3, {80}, {{100, 0, 180, 700}}, {}, 0, 0, 0},
        {"uncommon left out", 3, {80}, {{100, 0, 182, 700}}, {26}, 0, 0, 0},
        {"one known, one off by one", 2, {81}, {{100, 0, 180, 700}, {400, 0, 481, 700}}, {26}, 25, 80, 81},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // TearDown must come first: it restores the preferences, so that SetUp saves the original
        // values again and not those of the previous row. The row's tolerance is set after both
        // for the same reason.
        TearDown();
        SetUp();
        ovPreferences::_scrutelStemTolerance = r.tolerance;
        for (double w : r.fontStems)
            addFontStem(w, false);
        const ovLayer l = barsLayer(r.bars);
        l.updateAudit(r.excluded);
        const QList<const SxStems*> found = stems(l);
        if (r.expectedId == 0) {
            // The streamed text is evaluated only when the expectation fails, that is when the
            // list has an entry, so value(0) is not dereferenced on an empty list.
            EXPECT_TRUE(found.isEmpty()) << found.size() << " found, first width " << found.value(0)->width;
            continue;
        }
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.front()->id(), r.expectedId);
        EXPECT_DOUBLE_EQ(found.front()->width, r.width);
        EXPECT_DOUBLE_EQ(found.front()->target, r.target);
    }
}

TEST_F(LayerAuditStems, HorizontalStemKeepsTheEdgeNearerItsSideOfThirtyPercentOfTheEm)
{
    // 0.3 em of 2048 units is 614.4: the low bar keeps its bottom, the high bar its top.
    struct Row {
        std::initializer_list<Bar> bars;
        double reportedLo, reportedHi, target;
        bool keepsLow;
    } rows[] = {
        {{{100, 100, 800, 180}, {100, 1000, 800, 1081}}, 100, 180, 81, true},
        {{{100, 100, 800, 181}, {100, 1000, 800, 1080}}, 1000, 1080, 81, false},
    };
    // In the first row the low bar is 80 high and grows to 81 upwards: 100 stays and 180 goes to
    // 181. In the second the high bar grows downwards: 1080 stays and 1000 goes to 1080 - 81 =
    // 999.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keepsLow);
        TearDown();
        SetUp();
        ovPreferences::_scrutelStemTolerance = 2;
        const ovLayer l = barsLayer(r.bars);
        l.updateAudit({});
        const QList<const SxStems*> found = stems(l);
        ASSERT_EQ(found.size(), 1);
        const SxStems* s = found.front();
        EXPECT_TRUE(s->horizontal);
        EXPECT_DOUBLE_EQ(s->target, r.target);
        // The pairs also hold the other bar's edges, so the reported ones are looked up by their
        // starting coordinate. The two flags make the test fail if an edge has no pair at all,
        // which the loop alone would pass over.
        bool sawLow = false, sawHigh = false;
        for (const MorphPair& p : s->pairs) {
            if (p.from == r.reportedLo) {
                sawLow = true;
                EXPECT_DOUBLE_EQ(p.to, r.keepsLow ? r.reportedLo : r.reportedHi - r.target);
            }
            if (p.from == r.reportedHi) {
                sawHigh = true;
                EXPECT_DOUBLE_EQ(p.to, r.keepsLow ? r.reportedLo + r.target : r.reportedHi);
            }
        }
        EXPECT_TRUE(sawLow && sawHigh);
    }
}

TEST_F(LayerAuditStems, StemFindingsSortBetweenComponentsAndContourChecks)
{
    ovPreferences::_scrutelStemTolerance = 3;
    addFontStem(80, false);
    // An uncommon vertical stem (82 against 80) and an open contour.
    ovLayer l = barsLayer({{100, 0, 182, 700}});
    QVector<ovNode> nodes;
    for (const QPointF& p : {QPointF(600, 0), QPointF(700, 0), QPointF(650, 50)})
        nodes.append(ovNode(p, ovNode::On));
    ovShape open = ovShape::createInstance();
    open.clearContours();
    open.addContour(ovContour(nodes, false), false);
    l.addShape(open);
    l.updateAudit({});
    const QList<ovAuditInfo>* all = l.getAuditInfo();
    // Both start at -1 for "not found". Once openAt is known to be 0 or more, uncommonAt > openAt
    // proves that the stem finding exists as well as that it comes later.
    int openAt = -1, uncommonAt = -1;
    for (int i = 0; i < all->size(); ++i) {
        if (all->at(i).check()->id() == 24)
            openAt = i;
        if (all->at(i).check()->id() == 26)
            uncommonAt = i;
        // Only neighbours are compared, and equal priorities are allowed; together this shows that
        // the whole list never rises.
        if (i > 0)
            EXPECT_GE(all->at(i - 1).priority(), all->at(i).priority());
    }
    // The open contour (priority 10) before the uncommon stem (4).
    ASSERT_GE(openAt, 0);
    ASSERT_GT(uncommonAt, openAt);
}

} // namespace
