// An opened font written back from the font object, every glyph through the outline record the
// model makes: fontTools reads the same glyphs, points, advances and vertical metrics (the hhea
// line spacing too, which the master keeps) in it as in the original file.
#include "model/model_test_helpers.h"
#include "model/opened_font.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Writer.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

class PackageWriteBack : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// The opened font written back, every glyph compiled from the model's outline record as it is for
// every glyph that was edited (the file's TrueType records dropped); empty when the writer fails.
QString writeBack(modeltest::OpenedFont& f, const char* kind)
{
    f.handle.ensureQuenariData();
    f.handle.prepareTessaronData(false);
    for (ts::Glyph* g : f.package->font->glyphs)
        g->modified(ts::dtTessaron);
    std::stringstream bytes;
    ot::Writer w(*f.package, &bytes);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    if (!w.go(s, false))
        return QString();
    const QString file = modeltest::tempDir() + QStringLiteral("/write_back_%1_%2.ttf").arg(kind).arg(::getpid());
    std::ofstream os(file.toStdString(), std::ios::binary);
    os << bytes.str();
    return os ? file : QString();
}

// ascent, descent and lineGap of the font's hhea as fontTools reads them.
QList<double> fontToolsHhea(const QString& font)
{
    QByteArray out;
    if (modeltest::runPython({QStringLiteral("-c"),
                              QStringLiteral("import sys; from fontTools.ttLib import TTFont; "
                                             "h = TTFont(sys.argv[1])['hhea']; print(h.ascent, h.descent, h.lineGap)"),
                              font},
                             &out) != 0)
        return {};
    QList<double> values;
    for (const QString& v : QString::fromLatin1(out).simplified().split(QLatin1Char(' ')))
        values << v.toDouble();
    return values;
}

TEST_P(PackageWriteBack, FontToolsReadsTheOriginalGlyphsAndMetrics)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    modeltest::OpenedFont f;
    ASSERT_TRUE(modeltest::openFont(path, f));
    const QString file = writeBack(f, "glyphs");
    ASSERT_FALSE(file.isEmpty());
    QByteArray got;
    ASSERT_EQ(modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/write_back.py"),
                                    QString::fromUtf8(path), file},
                                   &got),
              0)
        << got.toStdString();
    EXPECT_TRUE(got.contains(" bad 0")) << got.toStdString();
    QFile::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PackageWriteBack,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));

class PackageWriteBackHhea : public PackageWriteBack {};

// The file's own hhea line spacing (other than the typographic one in DejaVu and Liberation, the
// same in Noto) reaches the master, where previews read it, and the font written back keeps it.
TEST_P(PackageWriteBackHhea, TheFontsOwnLineSpacingIsKept)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    const QList<double> want = fontToolsHhea(QString::fromUtf8(path));
    ASSERT_EQ(want.size(), 3);
    modeltest::OpenedFont f;
    ASSERT_TRUE(modeltest::openFont(path, f));
    EXPECT_EQ(f.handle.getMetricsValue(25), want[0]) << "hhea_ascender";
    EXPECT_EQ(f.handle.getMetricsValue(26), want[1]) << "hhea_descender";
    EXPECT_EQ(f.handle.getMetricsValue(24), want[2]) << "hhea_line_gap";
    const QString file = writeBack(f, "hhea");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(fontToolsHhea(file), want);
    QFile::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PackageWriteBackHhea,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));

} // namespace
