// Advances, side-bearings and boxes of application glyphs opened from real TrueType fonts,
// against fontTools' hmtx advances and recomputed glyf bounds.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include "model/opened_font.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

struct Expected {
    double advance = 0;
    bool empty = true;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // The curves' own extent, where side-bearings are measured.
    double inkMin = 0, inkMax = 0;
};

std::map<int, Expected> fontToolsMetrics(const char* path)
{
    QByteArray out;
    std::map<int, Expected> result;
    if (modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/glyph_metrics.py"), QString::fromUtf8(path)},
                             &out) != 0)
        return result;
    std::istringstream in(out.toStdString());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        int index = 0;
        Expected e;
        std::string first;
        row >> index >> e.advance >> first;
        if (first != "-") {
            e.empty = false;
            e.xMin = std::stod(first);
            double inkBottom = 0, inkTop = 0;
            row >> e.yMin >> e.xMax >> e.yMax >> e.inkMin >> inkBottom >> e.inkMax >> inkTop;
        }
        result[index] = e;
    }
    return result;
}

class GlyphMetrics : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    // Instances hold their font-data glyphs and a pointer to the package: they go first.
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(GlyphMetrics, AdvancesSideBearingsAndBoxesEqualFontTools)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    const std::map<int, Expected> expected = fontToolsMetrics(path);
    ASSERT_GT(expected.size(), 100u) << "fontTools gave no metrics for " << path;
    std::unique_ptr<ts::Package> package = modeltest::readFontData(path);
    ASSERT_TRUE(package);

    int checked = 0, outlined = 0;
    for (ts::Glyph* tsg : package->font->glyphs) {
        auto it = expected.find(tsg->index);
        ASSERT_NE(it, expected.end()) << tsg->name;
        const Expected& e = it->second;
        ovGlyph g(tsg, package.get());
        ASSERT_TRUE(g.isValid());
        EXPECT_TRUE(g.needCompleteImport()) << "opening a glyph must not convert its layers";
        const std::string name = tsg->name;
        EXPECT_EQ(g.advanceWidth(), e.advance) << name;
        double l = 0, r = 0;
        g.getSB(l, r, nullptr, QTransform());
        ++checked;
        if (e.empty) {
            EXPECT_TRUE(g.boundingBox().isNull() || g.boundingBox().isEmpty()) << name;
            continue;
        }
        ++outlined;
        const QRectF box = g.boundingBox();
        // Scaled components put points off the integer grid; the two sides multiply in another
        // order, so only rounding noise may differ.
        const double eps = 1e-9;
        EXPECT_NEAR(box.left(), e.xMin, eps) << name;
        EXPECT_NEAR(box.top(), e.yMin, eps) << name;
        EXPECT_NEAR(box.right(), e.xMax, eps) << name;
        EXPECT_NEAR(box.bottom(), e.yMax, eps) << name;
        // Side-bearings are measured on the curves, which an off-curve point past the extremes
        // does not reach.
        EXPECT_NEAR(l, e.inkMin, 1e-6) << name;
        EXPECT_NEAR(r, e.advance - e.inkMax, 1e-6) << name;
    }
    EXPECT_EQ(size_t(checked), expected.size());
    EXPECT_GT(outlined, 100);
}

TEST_P(GlyphMetrics, SideBearingAndAdvanceEditsShowInTheFontData)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = modeltest::readFontData(path);
    ASSERT_TRUE(package);
    package->font->rebuildMaps();
    // A simple glyph, a composite whose base is "a", and one whose box comes from components only.
    for (const char* name : {"a", "aacute", "H"}) {
        ts::Glyph* tsg = package->font->findName(name);
        ASSERT_NE(tsg, nullptr) << name;
        ovGlyph g(tsg, package.get());
        const double advance = g.advanceWidth();
        const double lsb = g.getLSB(nullptr, QTransform());
        const double rsb = g.getRSB(nullptr, QTransform());

        ASSERT_TRUE(g.setLSB(lsb + 12, false, false, nullptr, QTransform())) << name;
        EXPECT_DOUBLE_EQ(g.getLSB(nullptr, QTransform()), lsb + 12) << name;
        EXPECT_DOUBLE_EQ(g.getRSB(nullptr, QTransform()), rsb) << name;
        EXPECT_DOUBLE_EQ(g.advanceWidth(), advance + 12) << name;
        EXPECT_DOUBLE_EQ(tsg->layerAdvanceWidth(std::string()), advance + 12) << name;

        ASSERT_TRUE(g.setRSB(rsb - 5, false, nullptr, QTransform())) << name;
        EXPECT_DOUBLE_EQ(tsg->layerAdvanceWidth(std::string()), advance + 7) << name;

        g.setAdvanceWidth(700);
        EXPECT_DOUBLE_EQ(g.advanceWidth(), 700) << name;
        EXPECT_DOUBLE_EQ(tsg->layerAdvanceWidth(std::string()), 700) << name;
    }
    // The composite follows its base glyph's edit without any write-back: "aacute" holds "a".
    ts::Glyph* base = package->font->findName("a");
    ts::Glyph* composite = package->font->findName("aacute");
    ovGlyph a(base, package.get());
    ovGlyph aacute(composite, package.get());
    const double before = aacute.boundingBox().left();
    a.setLSB(a.getLSB(nullptr, QTransform()) + 30, false, false, nullptr, QTransform());
    EXPECT_DOUBLE_EQ(aacute.boundingBox().left(), before + 30);
}

INSTANTIATE_TEST_SUITE_P(RealFonts, GlyphMetrics,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

} // namespace
