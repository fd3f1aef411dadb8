// A compact save imports the glyphs of a freshly opened font and encodes them on several threads,
// while the saving thread imports and writes in order what needs the font or other glyphs
// (composites, TrueType programs) and appends the encoded bytes in order. Built with
// ThreadSanitizer, any touch of a glyph or of shared state by two threads that is not synchronised
// fails the run; the file is the one the sequential writer makes (glyph time stamps and the
// feature text's minute aside), also when saved again with some contours decoded.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/tsan/tsan_fonts.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include "model/saved_stamps.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <mutex>

namespace {

void initModel()
{
    tsanfonts::initModel();
    static std::once_flag once;
    std::call_once(once, [] { ovGlyph::initStaticData(); });
}

std::unique_ptr<ts::Package> readFont(const char* path) { return tsanfonts::readFont(path, true); }

QByteArray saveWith(const ovPackage& font, const QString& path, int threads)
{
    BlockWriterYKC::setEncodingThreads(threads);
    StorageInfo info(2);
    ovBlockPackageWriter writer(path, 8, ovBlockPackageWriter::Binary, {}, ovBlockPackageWriter::WriteFont);
    ProgressNotifier notifier;
    const bool ok = writer.go(font, &info, &notifier, false);
    BlockWriterYKC::setEncodingThreads(0);
    QFile f(path);
    if (!ok || !f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << writer.errorString().toStdString();
        return QByteArray();
    }
    return f.readAll();
}

using savedstamps::blankStamps;

// B takes a shape on A's shape data, C a second shape on its own: both go through the writer's
// path for objects written in order on the saving thread while the other threads encode.
void shareShapes(const ovPackage& font)
{
    auto layerOf = [&](const char* name) {
        const ovGlyph g = font.findName(QString::fromLatin1(name), false);
        QList<ovLayer>* layers = g.isValid() ? g.layers(true) : nullptr;
        return layers && !layers->isEmpty() ? layers->first() : ovLayer();
    };
    const ovLayer a = layerOf("A"), b = layerOf("B"), c = layerOf("C");
    ASSERT_TRUE(a.isValid() && b.isValid() && c.isValid());
    for (const auto& [from, to] : {qMakePair(a, b), qMakePair(c, c)}) {
        ASSERT_FALSE(from.shapes().isEmpty());
        ovShape s = ovShape::createInstance();
        s.setShapeData(from.shapes().first().shapeData());
        to.addShape(s);
    }
}

// Decodes the stored contours of every other glyph on this thread, as editing them would.
void decodeSome(ts::Package* package)
{
    int n = 0;
    for (ts::Glyph* glyph : package->font->glyphs) {
        if (n++ % 2)
            continue;
        const ovGlyph g(glyph, package);
        for (const ovLayer& l : *g.layers(false))
            for (const ovShape& s : l.shapes())
                if (const QList<ovContour>* contours = s.shapeData().contours())
                    for (const ovContour& c : *contours)
                        c.complete();
    }
}

TEST(ParallelSave, ImportsAndEncodesGlyphsOnSeveralThreadsWithoutARace)
{
    initModel();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Composites (made into element shapes as they are written), TrueType programs and outlines
    // of either kind.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                             "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<ts::Package> first = readFont(path), second = readFont(path);
        ASSERT_TRUE(first && second) << "missing: run scripts/install-deps.sh";
        const ovPackage parallel = ovPackage::create(first.get()), sequential = ovPackage::create(second.get());
        shareShapes(parallel);
        shareShapes(sequential);
        const QByteArray many = saveWith(parallel, dir.path() + "/parallel.ykc", 8);
        const QByteArray one = saveWith(sequential, dir.path() + "/sequential.ykc", 1);
        ASSERT_FALSE(one.isEmpty());
        EXPECT_TRUE(blankStamps(many) == blankStamps(one)) << many.size() << " and " << one.size();

        decodeSome(first.get());
        const QByteArray again = saveWith(parallel, dir.path() + "/again.ykc", 8);
        const QByteArray inOrder = saveWith(parallel, dir.path() + "/inorder.ykc", 1);
        ASSERT_FALSE(inOrder.isEmpty());
        EXPECT_TRUE(blankStamps(again) == blankStamps(inOrder)) << again.size() << " and " << inOrder.size();
        parallel.release();
        sequential.release();
    }
}

} // namespace
