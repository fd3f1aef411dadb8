// Reopened project files keep their contours stored until something asks for the nodes: what the
// nodes decode to then is what a reader that decodes everything at once gives, an untouched font
// saves back byte for byte without decoding, an edited glyph saves its edit, and stored node bytes
// cut short or damaged fail at decoding without reading past them.
#include "project_file_helpers.h"

#include "model/glyph/blockcopy.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>

#include <algorithm>
#include <functional>

using namespace projecttest;

namespace {

class ProjectLazyReopen : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

ovPackage openAtOnce(const QString& path)
{
    StorageInfo info(2);
    info.contoursAtOnce = true;
    return open(path, false, nullptr, &info);
}

// Every contour of every layer of the font's glyphs, in order, without asking for their nodes.
void eachContour(const ovPackage& font, const std::function<void(const QString&, const ovContour&)>& take)
{
    PackageImpl* impl = packageImplOf(font);
    ASSERT_TRUE(impl && impl->package && impl->package->font);
    for (ts::Glyph* tsg : impl->package->font->glyphs) {
        const QString name = QString::fromStdString(tsg->name);
        const ovGlyph g = font.findName(name, false);
        ASSERT_TRUE(g.isValid()) << name.toStdString();
        for (const ovLayer& l : *g.layers(false))
            for (const ovShape& s : l.d()->shapes)
                for (const ovContour& c : *s.shapeData().contours())
                    take(name + QLatin1Char('/') + l.name(), c);
    }
}

int storedContours(const ovPackage& font)
{
    int stored = 0;
    eachContour(font, [&](const QString&, const ovContour& c) { stored += c.needComplete() ? 1 : 0; });
    return stored;
}

// Glyph and layer to the text of their contours: closed flag, then each node's place, type,
// state and name.
QMap<QString, QString> outlines(const ovPackage& font)
{
    QMap<QString, QString> out;
    eachContour(font, [&](const QString& where, const ovContour& c) {
        QString text = c.isClosed() ? QStringLiteral("closed") : QStringLiteral("open");
        for (const ovNode& n : c.nodes())
            text += QStringLiteral(" %1,%2:%3:%4:%5")
                        .arg(n.x(), 0, 'g', 17)
                        .arg(n.y(), 0, 'g', 17)
                        .arg(int(n.nodeType()))
                        .arg(n.nodeState())
                        .arg(n.name());
        out[where] += text + QLatin1Char('\n');
    });
    return out;
}

int differences(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    int count = 0;
    EXPECT_EQ(a.keys(), b.keys());
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value() && ++count <= 5)
            ADD_FAILURE() << it.key().toStdString() << ":\n" << it.value().toStdString() << "against\n"
                          << b.value(it.key()).toStdString();
    return count;
}

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
};

// Every glyph gets a second layer before a hidden first one, with a lib and a colour of its own
// and the first layer's shapes moved along: a reopened glyph's whole list of layers then stays
// stored, and the contours come from its second layer too.
void addSecondLayers(const ovPackage& font)
{
    PackageImpl* impl = packageImplOf(font);
    ASSERT_TRUE(impl && impl->package && impl->package->font);
    for (ts::Glyph* tsg : impl->package->font->glyphs) {
        const ovGlyph g = font.findName(QString::fromStdString(tsg->name), false);
        const ovLayer first = g.isValid() ? g.activeLayer(true) : ovLayer();
        if (!first.isValid())
            continue;
        ovLayer second = ovLayer::createInstance();
        second.setName(QStringLiteral("Bold"));
        second.setAdvanceWidth(first.advanceWidth() + 30);
        second.setWireframeColor(QColor(20, 40, 200));
        second.d()->lib.insert(QStringLiteral("org.test.weight"), 700);
        for (const ovShape& s : first.shapes()) {
            ovShape copy(copyThroughBlocks(s));
            copy.setTransform(QTransform::fromTranslate(15, 5), true);
            second.addShape(copy);
        }
        g.d()->addLayer(second, false, false, false);
        first.setVisible(false);
    }
}

} // namespace

// Nodes decoded on first use equal those of a reading that decodes every contour at once, for a
// TrueType font, for a CFF font with cubic handles and for the CFF font with a second layer in
// every glyph; the lazy font's untouched contours stay stored through a save, whose bytes equal
// the first file's.
TEST_F(ProjectLazyReopen, DecodingOnDemandGivesWhatReadingAtOnceGives)
{
    const QString dir = freshDir("lazy-reopen");
    const struct {
        const char* path;
        bool secondLayers;
    } cases[] = {{kFonts[0], false}, {kFonts[1], false}, {kFonts[1], true}};
    for (const auto& c : cases) {
        const char* path = c.path;
        SCOPED_TRACE(path);
        SCOPED_TRACE(c.secondLayers ? "second layers" : "one layer");
        if (!QFileInfo::exists(QString::fromLatin1(path)))
            FAIL() << "missing font package";
        OpenedFont f;
        ASSERT_TRUE(openFont(path, f));
        if (c.secondLayers)
            addSecondLayers(f.handle);
        const QString base = dir + QLatin1Char('/') + QFileInfo(QString::fromLatin1(path)).completeBaseName() +
                             (c.secondLayers ? "-layers" : "");
        QString why;
        ASSERT_TRUE(save(f.handle, base + ".ykc", ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();

        ovPackage lazy = open(base + ".ykc", false, &why);
        ASSERT_TRUE(lazy.isLive()) << why.toStdString();
        if (c.secondLayers) {
            // Counted before anything asks for the layers.
            int lists = 0;
            for (ts::Glyph* tsg : packageImplOf(lazy)->package->font->glyphs) {
                const ovGlyph g = ovGlyph::hasInstance(tsg) ? ovGlyph::instance(tsg->id) : ovGlyph();
                const QVector<StoredLayerFacts>* facts = g.isValid() ? g.d()->storedLayerFacts() : nullptr;
                lists += facts && facts->size() == 2 ? 1 : 0;
            }
            EXPECT_GT(lists, 100) << "the glyphs' layer lists stay stored";
        }
        const int stored = storedContours(lazy);
        int total = 0;
        eachContour(lazy, [&](const QString&, const ovContour&) { ++total; });
        ASSERT_GT(total, 1000);
        EXPECT_EQ(stored, total) << "every contour of a reopened file starts out stored";

        ovPackage eager = openAtOnce(base + ".ykc");
        ASSERT_TRUE(eager.isLive());
        EXPECT_EQ(storedContours(eager), 0);
        ASSERT_TRUE(save(eager, base + ".eager.ykc", ovBlockPackageWriter::Binary));
        const QByteArray reference = readAll(base + ".eager.ykc");

        // Saved untouched: the stored bytes go out as they came in, nothing is decoded.
        ASSERT_TRUE(save(lazy, base + ".again.ykc", ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
        EXPECT_EQ(storedContours(lazy), stored);
        EXPECT_TRUE(readAll(base + ".again.ykc") == reference);

        EXPECT_EQ(differences(outlines(lazy), outlines(eager)), 0);
        EXPECT_EQ(storedContours(lazy), 0) << "asking for the nodes decoded them";
        // Decoded, the font still writes the same bytes.
        ASSERT_TRUE(save(lazy, base + ".decoded.ykc", ovBlockPackageWriter::Binary));
        EXPECT_TRUE(readAll(base + ".decoded.ykc") == reference);
        lazy.release();
        eager.release();
    }
}

// One node of one glyph moved after a lazy reopen: the saved file has the move and every other
// contour as it was, decoded or not.
TEST_F(ProjectLazyReopen, AnEditedGlyphSavesItsEdit)
{
    const QString dir = freshDir("lazy-edit");
    OpenedFont f;
    ASSERT_TRUE(openFont(kFonts[0], f));
    QString why;
    ASSERT_TRUE(save(f.handle, dir + "/first.ykc", ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
    ovPackage lazy = open(dir + "/first.ykc", false, &why);
    ASSERT_TRUE(lazy.isLive()) << why.toStdString();

    const ovGlyph o = lazy.findName(QStringLiteral("O"), false);
    ASSERT_TRUE(o.isValid());
    const ovLayer layer = o.layers(false)->value(0);
    ASSERT_TRUE(layer.isValid() && !layer.d()->shapes.isEmpty());
    const ovContour contour = layer.d()->shapes.front().shapeData().contours()->value(0);
    ASSERT_TRUE(contour.needComplete());
    const QPointF before = contour.at(0).point();
    const QPointF moved = before + QPointF(7, -11);
    contour.at(0).setXY(moved, true);
    contour.changed();
    ASSERT_FALSE(contour.needComplete());

    ASSERT_TRUE(save(lazy, dir + "/edited.ykc", ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
    QMap<QString, QString> want = outlines(lazy);
    ovPackage back = open(dir + "/edited.ykc", false, &why);
    ASSERT_TRUE(back.isLive()) << why.toStdString();
    const ovGlyph again = back.findName(QStringLiteral("O"), false);
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again.layers(false)->value(0).d()->shapes.front().shapeData().contours()->value(0).at(0).point(), moved);
    EXPECT_EQ(differences(outlines(back), want), 0);
    // The edit is the only difference to the first file.
    ovPackage first = openAtOnce(dir + "/first.ykc");
    QMap<QString, QString> original = outlines(first);
    int changed = 0;
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        changed += it.value() != want.value(it.key()) ? 1 : 0;
    EXPECT_EQ(changed, 1);
    lazy.release();
    back.release();
    first.release();
}

// Stored node bytes cut at every length but none, or with a node count far beyond the bytes, fail at
// decoding: the contour is left without nodes and no longer stored. Damaged bytes that still
// A project file large enough to be read in parts, changed on disk after a lazy reopen (written
// over with other bytes, then cut to a few): the open font still decodes every contour as a
// reading at once did before the change, keeps its lib, and saves the bytes that reading saves.
TEST_F(ProjectLazyReopen, AFileChangedOnDiskAfterOpeningLeavesTheOpenFontAsRead)
{
    const QString dir = freshDir("lazy-changed");
    if (!QFileInfo::exists(QString::fromLatin1(kFonts[0])))
        FAIL() << "missing font package";
    OpenedFont f;
    ASSERT_TRUE(openFont(kFonts[0], f));
    // A text of 12 MB in the font's lib makes the file several times the size from which it is
    // read in parts.
    QString padding(6 << 20, Qt::Uninitialized);
    for (int i = 0; i < padding.size(); ++i)
        padding[i] = QChar(ushort(0x20 + (i * 7919) % 0x5E));
    f.impl->lib.insert(QStringLiteral("org.test.padding"), padding);
    const QString path = dir + QStringLiteral("/large.ykc");
    QString why;
    ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
    const QByteArray written = readAll(path);
    ASSERT_GT(written.size(), 12 << 20);

    ovPackage eager = openAtOnce(path);
    ASSERT_TRUE(eager.isLive());
    ASSERT_TRUE(save(eager, dir + QStringLiteral("/eager.ykc"), ovBlockPackageWriter::Binary));
    const QByteArray reference = readAll(dir + QStringLiteral("/eager.ykc"));
    const QMap<QString, QString> expected = outlines(eager);
    eager.release();

    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "written over");
        ASSERT_TRUE(writeAll(path, written));
        ovPackage lazy = open(path, false, &why);
        ASSERT_TRUE(lazy.isLive()) << why.toStdString();
        EXPECT_EQ(packageImplOf(lazy)->lib.value(QStringLiteral("org.test.padding")).toString(), padding);
        ASSERT_GT(storedContours(lazy), 1000);
        QByteArray other = written;
        std::reverse(other.begin(), other.end());
        ASSERT_TRUE(writeAll(path, cut ? other.left(100) : other));
        EXPECT_EQ(differences(outlines(lazy), expected), 0);
        ASSERT_TRUE(save(lazy, dir + QStringLiteral("/again.ykc"), ovBlockPackageWriter::Binary));
        EXPECT_TRUE(readAll(dir + QStringLiteral("/again.ykc")) == reference);
        lazy.release();
    }
}

// parse decode to something without reading past them.
TEST_F(ProjectLazyReopen, DamagedStoredNodesFailAtDecoding)
{
    const QString dir = freshDir("lazy-damaged");
    OpenedFont f;
    ASSERT_TRUE(openFont(kFonts[0], f));
    QString why;
    ASSERT_TRUE(save(f.handle, dir + "/first.ykc", ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
    ovPackage lazy = open(dir + "/first.ykc", false, &why);
    ASSERT_TRUE(lazy.isLive()) << why.toStdString();
    QList<ovContour> contours;
    eachContour(lazy, [&](const QString&, const ovContour& c) {
        if (c.needComplete() && contours.size() < 4)
            contours.append(c);
    });
    ASSERT_EQ(contours.size(), 4);
    const QByteArray good = contours.front().d()->storedNodes;
    ASSERT_GT(good.size(), 8);

    auto decode = [](const ovContour& c, const QByteArray& bytes) {
        ContourImpl* d = c.d();
        d->storedNodes = bytes;
        d->undecoded.store(true);
        d->nodes.clear();
        c.complete();
        EXPECT_FALSE(c.needComplete());
        return c.nodesCount();
    };
    for (int cut = 1; cut < good.size(); ++cut)
        EXPECT_EQ(decode(contours[1], good.left(cut)), 0) << "cut at " << cut;
    // A four-byte count of 16 million nodes before the records.
    const QByteArray huge = QByteArray("\xff\x00\xff\xff\xff", 5) + good.mid(1);
    EXPECT_EQ(decode(contours[2], huge), 0);
    for (int at = 0; at < good.size(); ++at) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0xff);
        EXPECT_LE(decode(contours[3], flipped), flipped.size()) << "flipped at " << at;
    }
    // The untouched one still decodes.
    EXPECT_GT(decode(contours[0], good), 1);
    lazy.release();
}
