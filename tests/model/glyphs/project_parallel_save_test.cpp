// A compact save imports and encodes the glyphs on several threads and must write the file the
// sequential writer writes, byte for byte: fonts with composites, outlines in either form, a
// variable font, glyphs that share shape data with an earlier glyph or within themselves (whose
// references depend on what was written before them), and a contour whose font-data form was
// edited (taken back into its nodes only on the main thread). A stop asked for midway still fails
// the save and leaves the earlier file.
#include "project_file_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/storage/blockwriterykc.h"

#include "model/saved_stamps.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>


using namespace projecttest;

namespace {

// Sets the encoding threads for a scope, and the default back after it.
struct Threads {
    explicit Threads(int n) { BlockWriterYKC::setEncodingThreads(n); }
    ~Threads() { BlockWriterYKC::setEncodingThreads(0); }
};

using savedstamps::blankStamps;

QByteArray saved(const ovPackage& font, const QString& path, int threads)
{
    Threads scope(threads);
    QString why;
    if (!save(font, path, ovBlockPackageWriter::Binary, nullptr, &why)) {
        ADD_FAILURE() << why.toStdString();
        return QByteArray();
    }
    return readAll(path);
}

ovLayer firstLayer(const ovGlyph& g)
{
    QList<ovLayer>* layers = g.layers(true);
    return layers && !layers->isEmpty() ? layers->first() : ovLayer();
}

// The shape data of A's first shape also in a new shape of B (an earlier glyph's object), and C's
// first shape data twice in C (a reference inside the glyph).
bool shareShapes(const ovPackage& font)
{
    const ovGlyph a = font.findName(QStringLiteral("A"), false), b = font.findName(QStringLiteral("B"), false),
                  c = font.findName(QStringLiteral("C"), false);
    if (!a.isValid() || !b.isValid() || !c.isValid())
        return false;
    const ovLayer la = firstLayer(a), lb = firstLayer(b), lc = firstLayer(c);
    if (!la.isValid() || !lb.isValid() || !lc.isValid() || la.shapes().isEmpty() || lc.shapes().isEmpty())
        return false;
    for (const auto& [from, to] : {qMakePair(la, lb), qMakePair(lc, lc)}) {
        ovShape s = ovShape::createInstance();
        s.setShapeData(from.shapes().first().shapeData());
        to.addShape(s);
    }
    return lb.shapes().size() >= 2 && lc.shapes().size() >= 2;
}

// A node of O's first contour moved in the contour's font-data form, not yet in its nodes.
bool editFontData(const ovPackage& font)
{
    const ovLayer l = firstLayer(font.findName(QStringLiteral("O"), false));
    if (!l.isValid() || l.shapes().isEmpty())
        return false;
    const QList<ovContour>* contours = l.shapes().first().shapeData().contours();
    if (!contours || contours->isEmpty())
        return false;
    ts::Contour* edited = contours->first().tsContourEdit();
    if (!edited || edited->nodes.empty())
        return false;
    edited->nodes.front().point = ts::Point(-7, 3);
    return true;
}

enum Edit { None, SharedShapes, FontDataEdit };

struct Case {
    const char* name;
    const char* path;
    Edit edit;
};

const Case kCases[] = {
    {"composites", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", None},
    {"quadratic", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", None},
    {"cubic", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", None},
    {"variable", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", None},
    {"shared shapes", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", SharedShapes},
    {"font-data edit", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", FontDataEdit},
};

bool applyEdit(Edit edit, const ovPackage& font)
{
    switch (edit) {
    case None: return true;
    case SharedShapes: return shareShapes(font);
    case FontDataEdit: return editFontData(font);
    }
    return false;
}

TEST(ProjectParallelSave, WritesTheSequentialWritersBytes)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(c.path))) << c.path << " missing: run scripts/install-deps.sh";
        const QString dir = freshDir("parallel_save");
        // Fresh fonts: the parallel save imports the glyphs as it goes.
        OpenedFont parallel, sequential;
        ASSERT_TRUE(openFont(c.path, parallel));
        ASSERT_TRUE(openFont(c.path, sequential));
        ASSERT_TRUE(applyEdit(c.edit, parallel.handle));
        ASSERT_TRUE(applyEdit(c.edit, sequential.handle));
        const QByteArray fresh = saved(parallel.handle, dir + "/parallel.ykc", 4);
        const QByteArray reference = saved(sequential.handle, dir + "/sequential.ykc", 1);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(fresh.size(), reference.size());
        EXPECT_TRUE(blankStamps(fresh) == blankStamps(reference));

        // The same font, imported, both ways; the feature text's minute may turn between two saves.
        const QByteArray before = saved(parallel.handle, dir + "/before.ykc", 1);
        for (const int threads : {2, 7}) {
            const QByteArray again = saved(parallel.handle, dir + "/again.ykc", threads);
            const QByteArray after = saved(parallel.handle, dir + "/after.ykc", 1);
            EXPECT_TRUE(again == before || again == after) << threads << " threads";
        }
    }
}

// A stop asked for when the save first reports its progress ends it there: the save fails as
// stopped and the file written before stays as it was. The save looks at the request only when a
// report is due, every 100 ms, so the font must take clearly longer than that to save: the first
// face of the CJK collection (65,535 glyphs of many contours) does, where smaller fonts now save
// in less.
TEST(ProjectParallelSave, AStopMidwayFailsTheSaveAndKeepsTheEarlierFile)
{
    const char* path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(path))) << path << " missing: run scripts/install-deps.sh";
    const uint32_t face0 = firstFaceOffset(path);
    ASSERT_NE(face0, 0u);
    OpenedFont font;
    ASSERT_TRUE(openFont(path, font, face0));
    const QString dir = freshDir("parallel_stop");
    const QString file = dir + "/font.ykc";
    ASSERT_TRUE(writeAll(file, "earlier"));
    Threads scope(4);
    ProgressNotifier notifier;
    int percent = -1;
    QObject::connect(&notifier, &ProgressNotifier::progress, &notifier, [&](int p) {
        if (percent >= 0)
            return;
        percent = p;
        notifier.stop();
        // The writer looks at the request once its next report is due.
        QThread::msleep(150);
    });
    QString why;
    EXPECT_FALSE(save(font.handle, file, ovBlockPackageWriter::Binary, &notifier, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("stopped"))) << why.toStdString();
    EXPECT_GE(percent, 0);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(readAll(file), QByteArray("earlier"));
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("font.ykc")});
}

} // namespace
