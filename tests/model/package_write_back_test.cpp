// An opened font written back from the font object, every glyph through the outline record the
// model makes: fontTools reads the same glyphs, points, advances and vertical metrics in it as in
// the original file.
#include "model_test_helpers.h"
#include "opened_font.h"

#include "model/ovglyph.h"
#include "model/ovpackage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Writer.h"

#include <QFile>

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

TEST_P(PackageWriteBack, FontToolsReadsTheOriginalGlyphsAndMetrics)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    modeltest::OpenedFont f;
    ASSERT_TRUE(modeltest::openFont(path, f));
    f.handle.ensureQuenariData();
    f.handle.prepareTessaronData(false);
    // Without its TrueType record the writer compiles each glyph from the model's outline record,
    // as it does for every glyph that was edited.
    for (ts::Glyph* g : f.package->font->glyphs)
        g->modified(ts::dtTessaron);
    std::stringstream bytes;
    ot::Writer w(*f.package, &bytes);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, false));
    const QString file = modeltest::tempDir() + QStringLiteral("/write_back_%1.ttf").arg(::getpid());
    {
        std::ofstream os(file.toStdString(), std::ios::binary);
        os << bytes.str();
        ASSERT_TRUE(bool(os));
    }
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

} // namespace
