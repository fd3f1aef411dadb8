// Opening a compact project file reads the glyphs of the font's list on several threads, while the
// reading thread reads in place the glyphs that need the objects around them (components, shared
// content) and adds each glyph to the font in order. Built with ThreadSanitizer, any touch of
// shared state by two threads that is not synchronised fails the run; the font read saves the
// bytes of the font read in order.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/storage/progressnotifier.h"
#include "model/saved_stamps.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/storageinfo.h"
#include "model/tsan/tsan_fonts.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace {

void initModel()
{
    tsanfonts::initModel();
    static std::once_flag once;
    std::call_once(once, [] { ovGlyph::initStaticData(); });
}

bool saveTo(const ovPackage& font, const QString& path)
{
    BlockWriterYKC::setEncodingThreads(1);
    StorageInfo info(2);
    ovBlockPackageWriter writer(path, 8, ovBlockPackageWriter::Binary, {}, ovBlockPackageWriter::WriteFont);
    ProgressNotifier notifier;
    const bool ok = writer.go(font, &info, &notifier, false);
    BlockWriterYKC::setEncodingThreads(0);
    if (!ok)
        ADD_FAILURE() << writer.errorString().toStdString();
    return ok;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The font read from the file with its list read apart on `threads` threads, saved again.
QByteArray reopenAndSave(const QString& path, int threads, const QString& out, int* apart)
{
    StorageInfo info(2);
    info.glyphListThreads = threads;
    info.glyphListApartFrom = 2;
    ovObject read;
    ovBINPackageReader reader(path);
    if (!reader.go(read, &info)) {
        ADD_FAILURE() << reader.errorString().toStdString();
        return QByteArray();
    }
    *apart = info.glyphsReadApart;
    const ovPackage font(read);
    const bool saved = saveTo(font, out);
    font.release();
    return saved ? bytesOf(out) : QByteArray();
}

// B draws A's outline as well: the file refers from B to content read with A.
void shareAcross(const ovPackage& font)
{
    auto layerOf = [&](const char* name) {
        const ovGlyph g = font.findName(QString::fromLatin1(name), false);
        QList<ovLayer>* layers = g.isValid() ? g.layers(true) : nullptr;
        return layers && !layers->isEmpty() ? layers->first() : ovLayer();
    };
    const ovLayer a = layerOf("A"), b = layerOf("B");
    ASSERT_TRUE(a.isValid() && b.isValid() && !a.shapes().isEmpty());
    ovShape s = ovShape::createInstance();
    s.setShapeData(a.shapes().first().shapeData());
    b.addShape(s);
}

TEST(ParallelOpen, ReadsTheGlyphListOnSeveralThreadsWithoutARace)
{
    initModel();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* path;
        bool share;
    };
    // Components read in place beside the threads, outlines of either kind, and a reference
    // across glyphs, which has the file read again at once.
    for (const Case& c : {Case{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
                          Case{"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", false},
                          Case{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", true}}) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<ts::Package> source = tsanfonts::readFont(c.path, true);
        ASSERT_TRUE(source) << "missing: run scripts/install-deps.sh";
        const QString file = dir.path() + "/font.ykc";
        {
            const ovPackage font = ovPackage::create(source.get());
            if (c.share)
                shareAcross(font);
            ASSERT_TRUE(saveTo(font, file));
            font.release();
        }
        int apart = 0, inOrder = 0;
        const QByteArray many = reopenAndSave(file, 8, dir.path() + "/apart.ykc", &apart);
        const QByteArray one = reopenAndSave(file, 1, dir.path() + "/inorder.ykc", &inOrder);
        ASSERT_FALSE(one.isEmpty());
        EXPECT_TRUE(savedstamps::blankStamps(many) == savedstamps::blankStamps(one)) << many.size() << " and " << one.size();
        EXPECT_EQ(inOrder, 0);
        if (c.share)
            EXPECT_EQ(apart, 0);
        else
            EXPECT_GT(apart, 100);
    }
}

} // namespace
