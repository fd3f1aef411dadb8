// Stem disconnection on the letters of fonts Debian ships, cubic and quadratic: every glyph keeps
// the silhouette FreeType's font draws (each layer compared with its own state before), the
// letters whose stems meet at sharp junctions split, and a second pass changes nothing more.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovdecomposer.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"

#include <QFile>
#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

double polygonArea(const QPainterPath& path)
{
    double sum = 0;
    for (const QPolygonF& poly : path.toFillPolygons())
        for (int i = 0; i + 1 < poly.size(); ++i)
            sum += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
    return std::fabs(sum) / 2;
}

QPainterPath filled(const ovLayer& l)
{
    QPainterPath all;
    for (const ovShape& s : l.shapes())
        if (s.isValid() && s.contours())
            for (const ovContour& c : *s.contours()) {
                QPainterPath p = c.path();
                p.closeSubpath();
                all.addPath(s.transform().map(p));
            }
    all.setFillRule(Qt::WindingFill);
    return all.simplified();
}

int contourCount(const ovLayer& l)
{
    int n = 0;
    for (const ovShape& s : l.shapes())
        n += s.contoursCount();
    return n;
}

struct FontCase {
    const char* name;
    const char* path;
    const char* split;
};

class DisconnectFonts : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        rounding = ovPreferences::editorStrongRound();
    }
    void TearDown() override
    {
        ovPreferences::setEditorStrongRound(rounding);
        ovGlyph::destroyStaticData();
    }
    bool rounding = false;
};

TEST_P(DisconnectFonts, LettersKeepTheirSilhouette)
{
    const FontCase& c = GetParam();
    if (!QFile::exists(QString::fromUtf8(c.path)))
        GTEST_SKIP() << c.path;
    std::unique_ptr<ts::Package> package = shapestest::openFont(c.path);
    ASSERT_TRUE(package);
    package->font->rebuildMaps();
    const ovPackage font(package.get());
    const QString letters = QStringLiteral("EFHIKLNTXYZkxtfA147+#");
    const QString split = QString::fromUtf8(c.split);
    QString changed;
    for (const QChar ch : letters) {
        SCOPED_TRACE(QString(ch).toStdString());
        const ovGlyph g = font.findUnicode(ch.unicode());
        ASSERT_TRUE(g.isValid());
        const ovLayer l = g.activeLayer();
        ASSERT_TRUE(l.isValid());
        const QPainterPath before = filled(l);
        const int contours = contourCount(l);
        if (!ovDecomposer::disconnect(l, true, true)) {
            EXPECT_EQ(contourCount(l), contours);
            continue;
        }
        changed += ch;
        // A junction between an outline and its counter rejoins into as many contours as before.
        EXPECT_GE(contourCount(l), contours);
        const QPainterPath after = filled(l);
        // The rendering check allows a thousandth of the 100-pixel silhouette; in font units the
        // outline stays the same filled area within a few square units.
        const double moved = polygonArea(after.subtracted(before)) + polygonArea(before.subtracted(after));
        EXPECT_LT(moved, 1e-3 * polygonArea(before) + 1) << moved;
        // Nothing is left to split where every junction already overlaps.
        const int split = contourCount(l);
        ovDecomposer::disconnect(l, true, true);
        EXPECT_EQ(contourCount(l), split);
    }
    for (const QChar ch : split)
        EXPECT_TRUE(changed.contains(ch)) << "not split: " << QString(ch).toStdString() << " (split: "
                                          << changed.toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Fonts, DisconnectFonts,
                         ::testing::Values(FontCase{"NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                                    "EFHKTkt+"},
                                           FontCase{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "EFHKTkt+"}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

} // namespace
