// Layer metrics: side-bearings measured on real fonts against fontTools (upright, under the
// italic shear, and at a measuring height), setting them, the advance's storage rules, and the
// metric expressions with their rewriting after a manual change.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// The measuring test runs on both fonts, while the expression tests use this one alone. Either is
// skipped if its font file is absent.
constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kItalic = "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf";
// Between integer coordinates: no node and no flat segment lies on the line.
constexpr double kHeight = 300.5;

// Joins the points in the given order with straight segments. The first point is not repeated at
// the end.
ts::Contour polygon(std::initializer_list<std::pair<double, double>> points)
{
    ts::Contour c;
    for (const auto& p : points)
        c.addNode(ts::Node::On, ts::Point(p.first, p.second));
    return c;
}

ovShape shapeOf(const ts::Contour& c) { return ovShape(ts::Shape(c)); }

// gtest builds a new fixture object for each test, so every test starts with its own empty layer
// that belongs to no glyph or font.
class LayerMetrics : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
    ovLayer layer = ovLayer::createInstance();
};

TEST_F(LayerMetrics, AnEmptyLayerMeasuresZeroAndRefusesToMove)
{
    layer.setAdvanceWidth(500);
    // Starting from -1 shows that getSB really writes the zeros. The right side is 0 as well, not
    // the advance of 500.
    double l = -1, r = -1;
    layer.getSB(l, r, nullptr, QTransform());
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(layer.setLSB(10, true, nullptr, QTransform()));
    EXPECT_FALSE(layer.setRSB(10, nullptr, QTransform()));
    EXPECT_FALSE(layer.setSB(10, 10, true, nullptr, QTransform()));
    EXPECT_EQ(layer.advanceWidth(), 500);
}

TEST_F(LayerMetrics, SettingSideBearingsMovesTheOutlineAndTheAdvance)
{
    // The box leaves 50 on both sides of the advance of 500.
    ovShape s = shapeOf(polygon({{50, 0}, {450, 0}, {450, 700}, {50, 700}}));
    layer.addShape(s);
    layer.setAdvanceWidth(500);
    EXPECT_FALSE(layer.setLSB(50.005, true, nullptr, QTransform())) << "0.01 or less is no change";
    // The outline moves 30 to the right, to 80..480, and the advance grows by the same 30 to 530,
    // which is why the right side-bearing remains 50.
    ASSERT_TRUE(layer.setLSB(80, true, nullptr, QTransform()));
    EXPECT_EQ(layer.getLSB(nullptr, QTransform()), 80);
    EXPECT_EQ(layer.getRSB(nullptr, QTransform()), 50) << "the right side stays";
    EXPECT_EQ(layer.advanceWidth(), 530);
    // The right side is set through the advance alone: 480 + 20 = 500.
    ASSERT_TRUE(layer.setRSB(20, nullptr, QTransform()));
    EXPECT_EQ(layer.getLSB(nullptr, QTransform()), 80) << "the outline does not move";
    EXPECT_EQ(layer.advanceWidth(), 500);
    // Both sides at once: the 400 wide box moves to 10..410 and the advance becomes 410 + 30 =
    // 440.
    ASSERT_TRUE(layer.setSB(10, 30, true, nullptr, QTransform()));
    EXPECT_EQ(layer.getLSB(nullptr, QTransform()), 10);
    EXPECT_EQ(layer.getRSB(nullptr, QTransform()), 30);
    EXPECT_EQ(layer.advanceWidth(), 440);
    // The left value is already met and the right one is off by 0.004, within the threshold, so
    // nothing changes.
    EXPECT_FALSE(layer.setSB(10, 30.004, true, nullptr, QTransform()));
}

TEST_F(LayerMetrics, AdvanceWidthStorage)
{
    // This fixture does not look after the preferences, so the test saves them and puts them back
    // at its end. The checks in between are EXPECT, not ASSERT, because an ASSERT would return
    // early and leak the changed settings into later tests.
    const bool strong = ovPreferences::_editorStrongRound, metrics = ovPreferences::_editorRoundMetrics;
    const auto coordinates = ovPreferences::_editorRoundCoordinates;
    ovPreferences::_editorStrongRound = ovPreferences::_editorRoundMetrics = false;
    ovPreferences::_editorRoundCoordinates = 0;
    struct Row {
        double given, stored;
    };
    // A negative width becomes 0 and so does NaN. 499.999995 lies 0.000005 from a whole number and
    // snaps to 500, while 499.99 is too far off and is stored as given.
    for (const Row& r : {Row{-5, 0}, Row{499.999995, 500}, Row{499.99, 499.99}, Row{NAN, 0}}) {
        layer.setAdvanceWidth(r.given);
        EXPECT_TRUE(layer.hasAdvanceWidth());
        EXPECT_EQ(layer.advanceWidth(), r.stored) << r.given;
    }
    // The height counts as absent until it is first set, and a negative value is raised to 0 just
    // like the width.
    EXPECT_FALSE(layer.hasAdvanceHeight());
    layer.setAdvanceHeight(-3);
    EXPECT_TRUE(layer.hasAdvanceHeight());
    EXPECT_EQ(layer.advanceHeight(), 0);
    layer.setAdvanceWidth(500);
    EXPECT_FALSE(layer.setMetricValue(7, 499.995, nullptr, QTransform())) << "within 0.01 of its own advance";
    EXPECT_TRUE(layer.setMetricValue(7, 600, nullptr, QTransform()));
    EXPECT_EQ(layer.getMetricValue(7, nullptr, QTransform()), 600);
    // The same 12.4 is given twice, first with rounding off and then with it on, so the preference
    // is what turns it into 12.
    layer.setAdvanceWidth(12.4);
    ovPreferences::_editorRoundMetrics = true;
    layer.setAdvanceWidth(12.4);
    EXPECT_EQ(layer.advanceWidth(), 12) << "rounding preferences round the advance";
    ovPreferences::_editorStrongRound = strong;
    ovPreferences::_editorRoundMetrics = metrics;
    ovPreferences::_editorRoundCoordinates = coordinates;
}

TEST_F(LayerMetrics, AMeasuringHeightTakesTheOutermostCrossings)
{
    // A diamond: 0..100 wide, its crossings at y = 75 are 25 and 75.
    layer.addShape(shapeOf(polygon({{50, 0}, {100, 50}, {50, 100}, {0, 50}})));
    layer.setAdvanceWidth(120);
    // At this height the upper left edge, from (0, 50) to (50, 100), is crossed at x = 25 and the
    // upper right one at x = 75.
    double y = 75;
    double l = 0, r = 0;
    layer.getSB(l, r, &y, QTransform());
    EXPECT_DOUBLE_EQ(l, 25);
    EXPECT_DOUBLE_EQ(r, 120 - 75);
    // Lies above the diamond's top at 100, so the box 0..100 is measured instead, which leaves 120
    // - 100 = 20 on the right.
    y = 500;
    layer.getSB(l, r, &y, QTransform());
    EXPECT_DOUBLE_EQ(l, 0) << "a height that crosses nothing falls back to the box";
    EXPECT_DOUBLE_EQ(r, 20);
    // Code 34 gives the diamond's extent without the side-bearings: 100, not the advance of 120.
    EXPECT_DOUBLE_EQ(layer.getMetricValue(34, nullptr, QTransform()), 100);
    EXPECT_EQ(layer.getMetricValue(21, nullptr, QTransform()), 0) << "21 is an expression code only";
}

TEST_F(LayerMetrics, ExpressionCodesAndResets)
{
    // The setters report whether the stored expression changed, so clearing an empty one or
    // repeating the same text gives false.
    EXPECT_FALSE(layer.setMetricsLeft(QString())) << "nothing to clear";
    EXPECT_TRUE(layer.setMetricsLeft(QStringLiteral("n")));
    EXPECT_FALSE(layer.setMetricsLeft(QStringLiteral("n")));
    struct Row {
        int code, twin;
    };
    // Each metric has two codes that reach one and the same expression: 9 and 21 for the left
    // side, 10 and 22 for the right, 7 and 23 for the width. Writing through one and reading
    // through the other proves it, and the code inside the text, as in "o+9", keeps the rows
    // apart.
    for (const Row& r : {Row{9, 21}, Row{10, 22}, Row{7, 23}}) {
        EXPECT_TRUE(layer.setMetricCode(r.twin, QStringLiteral("o+%1").arg(r.code)));
        EXPECT_EQ(layer.getMetricCode(r.code), QStringLiteral("o+%1").arg(r.code));
        EXPECT_TRUE(layer.resetMetricCode(r.twin));
        EXPECT_TRUE(layer.getMetricCode(r.code).isEmpty());
        EXPECT_TRUE(layer.setMetricCode(r.code, QStringLiteral("=50")));
        // Resetting removes "o+9" but leaves text that starts with "=". To remove a locked value,
        // set an empty expression, as the next test does for the width.
        EXPECT_FALSE(layer.resetMetricCode(r.code)) << "a locked value survives";
        EXPECT_EQ(layer.getMetricCode(r.twin), QStringLiteral("=50"));
    }
    // Metric 34 can be measured but holds no expression, and code 8 is no metric at all.
    EXPECT_FALSE(layer.setMetricCode(34, QStringLiteral("n")));
    EXPECT_TRUE(layer.getMetricCode(34).isEmpty());
    EXPECT_FALSE(layer.resetMetricCode(8));
}

TEST_F(LayerMetrics, LockedValuesFollowAndApply)
{
    layer.addShape(shapeOf(polygon({{50, 0}, {450, 0}, {450, 700}, {50, 700}})));
    layer.setAdvanceWidth(512);
    layer.setMetricsWidth(QStringLiteral("=512"));
    // The advance now disagrees with the lock of 512. updateMetric settles this in favour of the
    // advance and rewrites the expression.
    layer.setAdvanceWidth(530);
    layer.updateMetric(7, nullptr, QTransform());
    EXPECT_EQ(layer.metricsWidth(), QStringLiteral("=530"));
    layer.setMetricsLeft(QStringLiteral("120"));
    layer.updateMetric(9, nullptr, QTransform());
    EXPECT_TRUE(layer.metricsLeft().isEmpty()) << "a plain number goes";

    layer.setMetricsWidth(QStringLiteral("=600"));
    layer.setAdvanceWidth(600);
    // The advance is already 600, so the true result does not mean that anything moved.
    EXPECT_TRUE(layer.updateSidebearings(true, false)) << "a locked width always counts as applied";
    layer.setMetricsLeft(QStringLiteral("=70"));
    // The width lock has to go first; it would make the result true whatever happened to the left
    // side.
    layer.setMetricsWidth(QString());
    EXPECT_TRUE(layer.updateSidebearings(true, false));
    EXPECT_EQ(layer.getLSB(nullptr, QTransform()), 70);
    // Unlike a locked width, a locked left side counts only when it has to move the outline, and
    // it already measures 70.
    EXPECT_FALSE(layer.updateSidebearings(true, false)) << "already there";
}

// fontTools' answers for every glyph of a font: the sheared extent and the crossings at kHeight.
struct Oracle {
    double angle = 0, caret = 0;
    struct Row {
        double advance, shearMin, shearMax;
        bool crosses;
        // Meaningful only when crosses is set; otherwise they stay 0.
        double crossMin, crossMax;
    };
    // Keyed by glyph index, which is how the test finds the row for a glyph.
    std::map<int, Row> rows;
};

// Runs the Python script and parses its text output. The first line holds a label, the angle and
// the caret offset, and each further line describes one glyph. If the script fails, the result has
// no rows, which the caller must check.
Oracle askFontTools(const char* path)
{
    Oracle o;
    QByteArray out;
    if (shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/layer_metrics.py"),
                               QString::fromUtf8(path), QString::number(kHeight)},
                              &out) != 0)
        return o;
    std::istringstream in(out.toStdString());
    std::string word;
    in >> word >> o.angle >> o.caret;
    std::string line;
    // Consumes the rest of the first line. Without it the loop would begin with an empty remainder
    // and record a bogus row for glyph 0.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        int index = 0;
        Oracle::Row r{};
        std::string first;
        // The last field is read as text because it is either "-", for a glyph that does not cross
        // the height, or the first of two numbers.
        row >> index >> r.advance >> r.shearMin >> r.shearMax >> first;
        r.crosses = first != "-";
        if (r.crosses) {
            r.crossMin = std::stod(first);
            row >> r.crossMax;
        }
        o.rows[index] = r;
    }
    return o;
}

// Takes the font's path as its parameter. It opens no font itself, so that a test can skip when
// the file is absent.
class RealFontMetrics : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(RealFontMetrics, SlantedAndHeightSideBearingsEqualFontTools)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    const Oracle o = askFontTools(path);
    // With no rows the loop below would skip every glyph, so a failed script has to stop the test
    // here.
    ASSERT_GT(o.rows.size(), 100u);
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    // The master's shear as the measuring transformation.
    const QTransform shear(1, 0, std::tan(o.angle * M_PI / 180.0), 1, -o.caret, 0);
    int checked = 0, crossing = 0;
    for (ts::Glyph* tsg : package->font->glyphs) {
        auto it = o.rows.find(tsg->index);
        if (it == o.rows.end())
            continue;
        const Oracle::Row& e = it->second;
        ovGlyph g(tsg, package.get());
        const ovLayer l = g.activeLayer();
        ASSERT_TRUE(l.isValid()) << tsg->name;
        const std::string name = tsg->name;
        double left = 0, right = 0;
        if (o.angle != 0) {
            // The transformation maps x to x + y * tan(angle) - caret. With an angle of -12, for
            // example, a point at height 1000 moves about 213 units to the left, which sets a
            // right-leaning glyph upright before it is measured.
            l.getSB(left, right, nullptr, shear);
            // Extremes of sheared curves are found numerically on both sides.
            EXPECT_NEAR(left, e.shearMin, 1e-4) << name;
            EXPECT_NEAR(right, e.advance - e.shearMax, 1e-4) << name;
        }
        double y = kHeight;
        // The crossings are compared without the shear, for the italic font too.
        l.getSB(left, right, &y, QTransform());
        // Glyphs that miss the height are left out: getSB would fall back to their box, and the
        // script has no numbers for that.
        if (e.crosses) {
            ++crossing;
            EXPECT_NEAR(left, e.crossMin, 1e-6) << name;
            EXPECT_NEAR(right, e.advance - e.crossMax, 1e-6) << name;
        }
        ++checked;
    }
    // These minimums keep the test from passing when hardly any glyph was actually compared.
    EXPECT_GT(checked, 100);
    EXPECT_GT(crossing, 100);
}

INSTANTIATE_TEST_SUITE_P(Liberation, RealFontMetrics, ::testing::Values(kRegular, kItalic));

// Derives from the parameterised fixture just to reuse its preparation. Its tests are plain TEST_F
// and have no parameter, so they must not call GetParam.
class MetricExpressions : public RealFontMetrics {
protected:
    void SetUp() override
    {
        // Storage and the static glyph data have to be ready before the font is opened. TearDown
        // goes the other way round and drops the font handle before the static data is destroyed.
        RealFontMetrics::SetUp();
        if (!QFile::exists(QString::fromUtf8(kRegular)))
            GTEST_SKIP();
        package = shapestest::openFont(kRegular);
        ASSERT_TRUE(package);
        package->font->rebuildMaps();
        font = ovPackage(package.get());
    }
    void TearDown() override
    {
        font = ovPackage();
        RealFontMetrics::TearDown();
    }
    ovLayer layerOf(const char* name) { return ovGlyph(package->font->findName(name), package.get()).activeLayer(); }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
};

TEST_F(MetricExpressions, RewritingKeepsTheValueTheUserSet)
{
    const ovLayer h = layerOf("H");
    // Taken once, before the loop. Only "H" is changed, so the values of "n" and "o" hold for all
    // rows.
    const double n = layerOf("n").getLSB(nullptr, QTransform());
    const double o = layerOf("o").getLSB(nullptr, QTransform());
    struct Row {
        const char* expression;
        double measured; // the value set by hand
        const char* rewritten;
    };
    // The difference goes into the trailing number: "n+20" measured at n + 25 becomes "n+25", and
    // a number that reaches 0 disappears, as in "n+5" measured at n. An expression without such a
    // number gets one appended, but "n+o" ends in a second glyph and is kept although it is 7 off.
    const Row rows[] = {
        {"n+20", n + 25, "n+25"},
        {"n", n + 5, "n+5"},
        {"n", n - 5, "n-5"},
        {"n+5", n, "n"},
        {"n+20", n + 20, "n+20"},
        {"n+o", n + o + 7, "n+o"},
        {"'n'*2", 2 * n + 3, "'n'*2+3"},
    };
    for (const Row& r : rows) {
        // setLSB returns false when the outline is already in place, so the second condition
        // accepts that case and fails on a real refusal.
        ASSERT_TRUE(h.setLSB(r.measured, true, nullptr, QTransform()) ||
                    std::fabs(h.getLSB(nullptr, QTransform()) - r.measured) < 0.01);
        h.setMetricsLeft(QString::fromUtf8(r.expression));
        h.updateMetric(9, nullptr, QTransform());
        EXPECT_EQ(h.metricsLeft(), QString::fromUtf8(r.rewritten)) << r.expression;
    }
}

TEST_F(MetricExpressions, ApplyingEvaluatesAgainstOtherGlyphs)
{
    const ovLayer h = layerOf("H");
    const double n = layerOf("n").getLSB(nullptr, QTransform());
    const double rsbO = layerOf("o").getRSB(nullptr, QTransform());
    h.setMetricsLeft(QStringLiteral("n+10"));
    h.setMetricsRight(QStringLiteral("o"));
    ASSERT_TRUE(h.updateSidebearings(false, false));
    // Exact equality is intended: the outline is moved to precisely the value the expression
    // gives.
    EXPECT_EQ(h.getLSB(nullptr, QTransform()), n + 10);
    EXPECT_EQ(h.getRSB(nullptr, QTransform()), rsbO);
    EXPECT_FALSE(h.updateSidebearings(false, false)) << "applied twice changes nothing";
    // One expression names an unknown glyph and the other has an unclosed bracket. Neither yields
    // a value, so both sides stay put and the call reports no change.
    h.setMetricsLeft(QStringLiteral("nosuchglyph+3"));
    h.setMetricsRight(QStringLiteral("(o"));
    EXPECT_FALSE(h.updateSidebearings(false, false)) << "what does not evaluate leaves the metric";
}

} // namespace
