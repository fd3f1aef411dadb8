// The feature code a real font's layout gives goes through the features block and back; compiled
// by fontTools' feaLib into that font, the text read back gives the same GSUB and GPOS as the
// text written.
#include "model/package_blocks_helpers.h"
#include "model/opened_font.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <memory>
#include <sstream>

using namespace blocktest;
using modeltest::OpenedFont;
using modeltest::decompilingSettings;
using modeltest::openFont;

namespace {

bool open(const char* path, OpenedFont& out)
{
    return openFont(path, out);
}

// feaLib compiles the text into the font (its own GSUB and GPOS dropped first); the normalised
// TTX of the two tables, or the compiler's complaint.
const char* const kCompile = "import io, sys\n"
                             "from fontTools.ttLib import TTFont\n"
                             "from fontTools.feaLib.builder import addOpenTypeFeaturesFromString\n"
                             "f = TTFont(sys.argv[1])\n"
                             "for t in ('GSUB', 'GPOS', 'GDEF'):\n"
                             "    if t in f: del f[t]\n"
                             "addOpenTypeFeaturesFromString(f, open(sys.argv[2], encoding='utf-8').read(), tables=['GSUB', 'GPOS'])\n"
                             "out = io.StringIO()\n"
                             "f.saveXML(out, tables=[t for t in ('GSUB', 'GPOS') if t in f], newlinestr='\\n')\n"
                             "lines = [l for l in out.getvalue().splitlines() if not l.startswith('<ttFont')]\n"
                             "print('\\n'.join(lines))\n";

bool compile(const char* fontPath, const QString& feaPath, QByteArray& ttx)
{
    QByteArray err;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kCompile),
                                                   QString::fromUtf8(fontPath), feaPath});
    if (!py.waitForFinished(300000))
        return false;
    ttx = py.readAllStandardOutput();
    if (py.exitCode() != 0)
        ttx += py.readAllStandardError();
    return py.exitCode() == 0;
}

std::string featureFile(const otl::LayoutFea& layout)
{
    std::ostringstream prefix, features;
    layout.dumpFeaPrefix(prefix, true);
    layout.dumpFeatures(features, false);
    return prefix.str() + features.str();
}

bool save(const QString& path, const std::string& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

class FeaturesFeaLib : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_P(FeaturesFeaLib, TextReadBackCompilesToTheSameTables)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    OpenedFont source;
    ASSERT_TRUE(open(path, source));
    otl::LayoutFea* layout = source.package->font->getLayoutFea();
    ASSERT_TRUE(layout);
    ASSERT_TRUE(layout->updateTextStorageFromBinary(nullptr)) << "the font's layout gives feature code";
    ASSERT_GT(layout->storedFeaText().size(), 1000u);

    const QByteArray block = writeBinary([&](BlockWriter& w) { source.impl->writeFeatures(w); });
    // The same font opened again, so that the classes the code names are there; reading the block
    // replaces its feature text.
    OpenedFont target;
    ASSERT_TRUE(open(path, target));
    ASSERT_TRUE(readBinary(block, [&](BlockReader& r) {
        int tag = 0;
        if (!r.readTag(tag) || tag != 510 || !r.dictOpen())
            return false;
        const bool ok = target.impl->readFeatures(r);
        r.dictClose();
        return ok;
    }));
    target.impl->truncateFeatures();
    otl::LayoutFea* back = target.package->font->getLayoutFea();
    ASSERT_TRUE(back->hasFeaText());
    // Feature files as the font's export writes them: the prefix with the classes, the features.
    const std::string written = featureFile(*layout);
    const std::string read = featureFile(*back);

    const QString dir = modeltest::tempDir();
    const QString base = QFileInfo(QString::fromUtf8(path)).completeBaseName();
    const QString writtenPath = QDir(dir).filePath(base + QStringLiteral("-written.fea"));
    const QString readPath = QDir(dir).filePath(base + QStringLiteral("-read.fea"));
    ASSERT_TRUE(save(writtenPath, written));
    ASSERT_TRUE(save(readPath, read));
    QByteArray fromWritten, fromRead;
    ASSERT_TRUE(compile(path, writtenPath, fromWritten)) << fromWritten.right(2000).toStdString();
    ASSERT_TRUE(compile(path, readPath, fromRead)) << fromRead.right(2000).toStdString();
    EXPECT_GT(fromWritten.count("<LookupType"), 0) << "the text compiles to lookups";
    EXPECT_TRUE(fromRead == fromWritten) << "the text read back compiles to other tables";
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, FeaturesFeaLib,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
