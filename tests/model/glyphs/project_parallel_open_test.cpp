// Opening a project file reads the glyphs of a long list on several threads. The reference is the
// same file read with every glyph in order on the reading thread: the same objects in the same
// numbering, the same glyphs once used, the same bytes saved again; a file whose glyphs refer to
// objects of other glyphs, and one damaged inside a glyph in the middle of the list, open or fail
// as that reading does.
#include "project_file_helpers.h"

#include "model/glyph/blockcopy.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/saved_stamps.h"
#include "model/storage/blockwriterykc.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace projecttest;

namespace {

class ProjectParallelOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

const char* const kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char* const kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

// A reading of a file, with the storage it was read with kept: its numbered objects stay listed.
struct Reading {
    explicit Reading(bool apart) : storage(2)
    {
        // Every list of two glyphs on is read apart, so that the small fonts go through it too.
        storage.glyphListThreads = apart ? 6 : 1;
        storage.glyphListApartFrom = 2;
    }
    ~Reading() { font.release(); }
    StorageInfo storage;
    ovPackage font;
    QString why;
    bool open(const QString& path)
    {
        font = projecttest::open(path, false, &why, &storage);
        return font.isLive();
    }
};

// What opening gives each glyph before any use, the types of the objects in the read's numbering,
// and each glyph as a block once used, with its active layer's name.
struct Facts {
    QStringList glyphs;
    QList<int> numbering;
    QList<QByteArray> used;
};

Facts factsOf(Reading& reading)
{
    Facts f;
    for (const ovObject& o : reading.storage.readObjects)
        f.numbering << (o.isLive() ? o.type() : -1);
    const QList<ovGlyph> glyphs = glyphsOf(reading.font);
    for (const ovGlyph& g : glyphs) {
        const ts::Glyph* tsg = g.isValid() ? g.tsGlyphPtr() : nullptr;
        QStringList codes;
        if (tsg)
            for (unsigned int u : tsg->unicodes)
                codes << QString::number(u, 16);
        f.glyphs << (tsg ? QStringLiteral("%1 [%2] %3 %4 %5 %6")
                               .arg(QString::fromStdString(tsg->name), codes.join(QLatin1Char(' ')))
                               .arg(tsg->advanceWidth)
                               .arg(tsg->mark)
                               .arg(g.d()->hasStoredLayers())
                               .arg(g.name() == QString::fromStdString(tsg->name))
                         : QStringLiteral("none"));
    }
    for (const ovGlyph& g : glyphs) {
        QByteArray bytes;
        if (g.isValid()) {
            StorageInfo storage(2);
            BlockWriterYKC w(&bytes, &storage, nullptr);
            w.appendObject(11, g);
        }
        if (g.isValid())
            bytes += g.activeLayer(false).name().toUtf8() + ' ' + QByteArray::number(g.layers(false)->size());
        // A damaged time stamp reads as the time of opening, and the two opens may fall in
        // different seconds.
        f.used << savedstamps::blankStamps(bytes);
    }
    return f;
}

int differences(const Facts& apart, const Facts& inOrder)
{
    int n = 0;
    EXPECT_EQ(apart.numbering, inOrder.numbering) << "the objects read are numbered alike";
    EXPECT_EQ(apart.glyphs.size(), inOrder.glyphs.size());
    for (int i = 0; i < std::min(apart.glyphs.size(), inOrder.glyphs.size()); ++i)
        if (apart.glyphs[i] != inOrder.glyphs[i] && ++n <= 5)
            ADD_FAILURE() << "glyph " << i << " opens as " << apart.glyphs[i].toStdString() << " against "
                          << inOrder.glyphs[i].toStdString();
    for (int i = 0; i < std::min(apart.used.size(), inOrder.used.size()); ++i)
        if (apart.used[i] != inOrder.used[i] && ++n <= 5)
            ADD_FAILURE() << "glyph " << i << " " << inOrder.glyphs[i].toStdString() << " differs once used";
    return n;
}

// Every fiftieth glyph from the middle on also draws the outline of a glyph before it: the file
// refers from that glyph to the content read with the other one.
void shareAcrossGlyphs(const ovPackage& font)
{
    const QList<ovGlyph> glyphs = glyphsOf(font);
    ovShapeData content;
    for (int i = glyphs.size() / 2; i < glyphs.size(); ++i) {
        const ovLayer l = glyphs[i].isValid() ? glyphs[i].activeLayer(true) : ovLayer();
        if (!l.isValid() || l.shapes().isEmpty())
            continue;
        if (!content.live()) {
            if (!l.shapes().front().isComponent())
                content = l.shapes().front().shapeData();
            continue;
        }
        if (i % 50 == 0)
            l.addShape(ovShape(content, true));
    }
}

struct Case {
    const char* name;
    const char* font;
    std::function<void(const ovPackage&)> change;
    // Whether most glyphs are read apart; a file that refers across glyphs past stored layers
    // is read again at once, in order.
    bool apart;
};

} // namespace

// Real fonts, with components, several layers, and glyphs that refer to other glyphs' objects: the
// reading apart gives what the reading in order gives, and saves the same bytes.
TEST_F(ProjectParallelOpen, ReadsWhatTheReadingInOrderReads)
{
    const Case cases[] = {
        {"cjk", kCjk, nullptr, true},
        {"truetype with components", kDejaVu, nullptr, true},
        {"noto", kNoto, nullptr, true},
        {"cff", kCantarell, nullptr, true},
        {"several layers", kCantarell, addShiftedSecondLayers, true},
        {"references across glyphs", kDejaVu, shareAcrossGlyphs, false},
    };
    const QString dir = freshDir("parallel-open");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!QFileInfo::exists(QString::fromLatin1(c.font)))
            FAIL() << "missing font package";
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(c.name).replace(' ', '-') + ".ykc";
        {
            OpenedFont f;
            ASSERT_TRUE(openFont(c.font, f, firstFaceOffset(c.font)));
            if (c.change)
                c.change(f.handle);
            QString why;
            ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
        }
        Reading inOrder(false), apart(true);
        ASSERT_TRUE(inOrder.open(path)) << inOrder.why.toStdString();
        ASSERT_TRUE(apart.open(path)) << apart.why.toStdString();
        const int glyphs = glyphsOf(apart.font).size();
        ASSERT_GT(glyphs, 100);
        EXPECT_EQ(inOrder.storage.glyphsReadApart, 0);
        // Glyphs with components or anchors need the objects around them and are read in place:
        // a fifth of Noto Sans is read apart, nearly all of the CJK face.
        if (c.apart)
            EXPECT_GT(apart.storage.glyphsReadApart, glyphs / 6);
        else
            EXPECT_EQ(apart.storage.glyphsReadApart, 0);
        EXPECT_EQ(differences(factsOf(apart), factsOf(inOrder)), 0);

        // Saved again, each reading writes the bytes of the other.
        Reading inOrder2(false), apart2(true);
        ASSERT_TRUE(inOrder2.open(path));
        ASSERT_TRUE(apart2.open(path));
        ASSERT_TRUE(save(inOrder2.font, path + ".in-order", ovBlockPackageWriter::Binary));
        ASSERT_TRUE(save(apart2.font, path + ".apart", ovBlockPackageWriter::Binary));
        EXPECT_TRUE(readAll(path + ".apart") == readAll(path + ".in-order"));
        QFile::remove(path + ".apart");
        QFile::remove(path + ".in-order");
        QFile::remove(path);
    }
}

// Bytes changed inside a glyph in the middle of a long list: the reading apart opens, or fails
// with the message of the reading in order, and reads what that reading reads.
TEST_F(ProjectParallelOpen, DamagedGlyphInTheMiddleReadsAsInOrder)
{
    const QString dir = freshDir("parallel-open-damaged");
    const QByteArray marker = "parallel-open-damage-marker";
    const QString path = dir + "/good.ykc";
    {
        OpenedFont f;
        ASSERT_TRUE(openFont(kDejaVu, f));
        const QList<ovGlyph> glyphs = glyphsOf(f.handle);
        ASSERT_GT(glyphs.size(), 3000);
        glyphs[glyphs.size() / 2].d()->note = QString::fromLatin1(marker);
        ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Binary));
    }
    const QByteArray good = readAll(path);
    const int at = good.indexOf(marker);
    ASSERT_GT(at, good.size() / 4);
    ASSERT_EQ(good.indexOf(marker, at + 1), -1);

    // Around the note: its tag and length, its text, and the glyph's entries after it.
    QList<QByteArray> damaged;
    for (int offset : {-6, -3, -2, -1, 0, 5, marker.size(), marker.size() + 1, marker.size() + 3}) {
        for (char value : {char(0xff), char(0x00), char(0x7f)}) {
            QByteArray b = good;
            b[at + offset] = value;
            damaged << b;
        }
    }
    int failed = 0;
    for (int i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const QString file = dir + QStringLiteral("/damaged-%1.ykc").arg(i);
        ASSERT_TRUE(writeAll(file, damaged[i]));
        Reading inOrder(false), apart(true);
        const bool opened = inOrder.open(file);
        ASSERT_EQ(apart.open(file), opened) << apart.why.toStdString() << " / " << inOrder.why.toStdString();
        if (!opened) {
            ++failed;
            EXPECT_FALSE(apart.why.isEmpty());
            EXPECT_EQ(apart.why, inOrder.why);
            continue;
        }
        EXPECT_EQ(differences(factsOf(apart), factsOf(inOrder)), 0);
        QFile::remove(file);
    }
    EXPECT_GT(failed, 0) << "some damage breaks the file";
}
