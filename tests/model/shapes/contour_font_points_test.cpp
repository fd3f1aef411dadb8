// Contours of one point and closed contours of off-curve points only, as TrueType fonts hold them:
// opened into application layers they keep the file's points (none dropped, no on-curve point
// added), and written again through the layers fontTools reads the same points.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// For each simple glyph that has a contour of one point or of off-curve points only: the glyph's
// name, a tab and its contours, each as "x,y,on" points joined by spaces, contours by " | ".
constexpr const char* kPoints = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
glyf = f['glyf']
names = sys.argv[2].split(',') if len(sys.argv) > 2 else f.getGlyphOrder()
for name in names:
    g = glyf[name]
    if g.isComposite() or g.numberOfContours <= 0:
        continue
    coords, ends, flags = g.getCoordinates(glyf)
    contours, start = [], 0
    for end in ends:
        contours.append([(coords[i][0], coords[i][1], flags[i] & 1) for i in range(start, end + 1)])
        start = end + 1
    if len(sys.argv) > 2 or any(len(c) == 1 or not any(p[2] for p in c) for c in contours):
        print(name + '\t' + ' | '.join(' '.join('%d,%d,%d' % p for p in c) for c in contours))
)";

// A closed contour may start anywhere: the text of the rotation that sorts first.
QString canonical(const QStringList& points)
{
    QString best;
    for (int k = 0; k < points.size(); ++k) {
        const QString text = (points.mid(k) + points.mid(0, k)).join(' ');
        if (best.isEmpty() || text < best)
            best = text;
    }
    return best;
}

QStringList canonicalContours(const QString& line)
{
    QStringList out;
    for (const QString& c : line.split(QStringLiteral(" | ")))
        out.append(canonical(c.split(' ', Qt::SkipEmptyParts)));
    return out;
}

QMap<QString, QStringList> readOracle(const QByteArray& report)
{
    QMap<QString, QStringList> out;
    for (const QByteArray& line : report.split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            out.insert(QString::fromUtf8(line.left(tab)), canonicalContours(QString::fromUtf8(line.mid(tab + 1))));
    }
    return out;
}

QStringList modelContours(const ovLayer& layer)
{
    QStringList out;
    for (const ovShape& s : layer.shapes())
        for (const ovContour& c : *s.contours()) {
            QStringList points;
            for (const ovNode& n : c.nodes())
                points.append(QStringLiteral("%1,%2,%3")
                                  .arg(qRound(n.x()))
                                  .arg(qRound(n.y()))
                                  .arg(n.isOn() ? 1 : 0));
            out.append(canonical(points));
        }
    return out;
}

class ContourFontPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_F(ContourFontPoints, LonePointsAndOffCurveRunsKeepTheFilesPointsInAndOut)
{
    if (!QFile::exists(QString::fromUtf8(kFont)))
        GTEST_SKIP() << kFont << " missing";
    QByteArray report;
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromUtf8(kPoints), QString::fromUtf8(kFont)}, &report),
              0)
        << report.toStdString();
    const QMap<QString, QStringList> source = readOracle(report);
    // DejaVu Sans has both kinds: "u" and the combining accents hold a lone point, uni0652 a
    // ring of off-curve points.
    ASSERT_TRUE(source.contains(QStringLiteral("u")));
    ASSERT_TRUE(source.contains(QStringLiteral("uni0652")));
    ASSERT_GT(source.size(), 50);

    std::unique_ptr<ts::Package> package = shapestest::openFont(kFont);
    ASSERT_TRUE(package);
    int compared = 0;
    for (ts::Glyph* tsg : package->font->glyphs) {
        const QString name = QString::fromStdString(tsg->name);
        ovGlyph g(tsg, package.get());
        g.completeImport();
        const bool special = source.contains(name);
        if (special) {
            const ovLayer layer = g.activeLayer();
            ASSERT_TRUE(layer.isValid()) << tsg->name;
            EXPECT_EQ(modelContours(layer), source.value(name)) << tsg->name;
            ++compared;
        }
        // Every glyph goes out through its layers, as a font is generated.
        auto* record = new ts::TessaronData(nullptr);
        record->init();
        for (const ovLayer& l : *g.layers(true)) {
            record->layers.emplace_back(l.name().toStdString());
            l.fillTsData(&record->layers.back(), 0x44F);
        }
        record->updated();
        const ovLayer active = g.activeLayer();
        for (ts::Layer& l : record->layers)
            l.active = active.isValid() && l.name == active.nameNoLocation().toStdString();
        tsg->setData(record);
        tsg->modified(ts::dtTessaron);
    }
    EXPECT_EQ(compared, source.size());

    std::stringstream out;
    ot::Writer w(*package, &out);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, false));
    const QString file = QDir::tempPath() + QStringLiteral("/contour_font_points_%1.ttf").arg(::getpid());
    {
        std::ofstream os(file.toStdString(), std::ios::binary);
        os << out.str();
    }
    QByteArray written;
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromUtf8(kPoints), file, source.keys().join(',')},
                                    &written),
              0)
        << written.toStdString();
    const QMap<QString, QStringList> back = readOracle(written);
    EXPECT_EQ(back.size(), source.size());
    for (auto it = source.begin(); it != source.end(); ++it)
        EXPECT_EQ(back.value(it.key()), it.value()) << it.key().toStdString();
    QFile::remove(file);
}

} // namespace
