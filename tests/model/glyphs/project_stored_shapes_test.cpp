// Reopening a project file leaves the layers of its glyphs, or their shapes, stored until a glyph
// is first used.
// The reference is the same file read with every glyph's shapes at once: each glyph written out
// after first use gives the bytes of that reading, for real fonts, for glyphs of several layers,
// for components and for a file whose shapes share content (references between objects). A
// damaged file opens, or fails with the same message, exactly as the reading at once does, and
// edits after a reopening save what the same edits save after the reading at once.
#include "project_file_helpers.h"

#include "model/glyph/blockcopy.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/saved_stamps.h"
#include "model/layer/ovtthcommand.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storedblocks.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

using namespace projecttest;

namespace {

class ProjectStoredShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
const char* const kTiny = ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf";

ovPackage openAtOnce(const QString& path, QString* why = nullptr)
{
    StorageInfo info(2);
    info.glyphsAtOnce = true;
    return open(path, false, why, &info);
}

ovShape box()
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(100, 100));
    c.addNode(ts::Node::On, ts::Point(100, 300));
    c.addNode(ts::Node::On, ts::Point(300, 300));
    c.addNode(ts::Node::On, ts::Point(300, 100));
    return ovShape(ts::Shape(c));
}

int setAside(const ovPackage& font)
{
    int n = 0;
    for (const ovGlyph& g : glyphsOf(font))
        n += g.isValid() && g.d()->hasStoredLayers() ? 1 : 0;
    return n;
}

// What opening gives each glyph before any use (its advance and name as the font data has them)
// and, after first use, the glyph as a block with its active layer's name.
struct GlyphFacts {
    QStringList before;
    QList<QByteArray> after;
};

GlyphFacts factsOf(const ovPackage& font)
{
    GlyphFacts f;
    const QList<ovGlyph> glyphs = glyphsOf(font);
    for (const ovGlyph& g : glyphs) {
        const ts::Glyph* tsg = g.isValid() ? g.tsGlyphPtr() : nullptr;
        f.before << (tsg ? QStringLiteral("%1 %2 %3 %4")
                               .arg(QString::fromStdString(tsg->name))
                               .arg(tsg->advanceWidth)
                               .arg(tsg->advanceHeight)
                               .arg(tsg->mark)
                         : QStringLiteral("none"));
    }
    for (const ovGlyph& g : glyphs) {
        if (!g.isValid()) {
            f.after << QByteArray();
            continue;
        }
        QByteArray bytes;
        {
            StorageInfo storage(2);
            BlockWriterYKC w(&bytes, &storage, nullptr);
            w.appendObject(11, g);
        }
        bytes += g.activeLayer(false).name().toUtf8();
        // A damaged time stamp reads as the time of opening, and the two opens compared may fall
        // in different seconds.
        f.after << savedstamps::blankStamps(bytes);
    }
    return f;
}

int differences(const GlyphFacts& lazy, const GlyphFacts& eager)
{
    EXPECT_EQ(lazy.before.size(), eager.before.size());
    EXPECT_EQ(lazy.after.size(), eager.after.size());
    int n = 0;
    for (int i = 0; i < std::min(lazy.before.size(), eager.before.size()); ++i)
        if (lazy.before[i] != eager.before[i] && ++n <= 5)
            ADD_FAILURE() << "glyph " << i << " opens as " << lazy.before[i].toStdString() << " against "
                          << eager.before[i].toStdString();
    for (int i = 0; i < std::min(lazy.after.size(), eager.after.size()); ++i)
        if (lazy.after[i] != eager.after[i] && ++n <= 5)
            ADD_FAILURE() << "glyph " << i << " " << eager.before[i].toStdString() << " differs after first use";
    return n;
}

// Layers of each kind the opening reads only facts of: a second layer with a lib and a colour of
// its own behind a first one that is locked, hidden, a service layer or nearly transparent, so
// that the second one becomes active; a mask written before its layer; a glyph mark that layers
// without a mark take; numbers in a lib, which reading rounds.
void addFactLayers(const ovPackage& font)
{
    int i = 0;
    for (const ovGlyph& g : glyphsOf(font)) {
        const ovLayer first = g.isValid() ? g.activeLayer(true) : ovLayer();
        if (!first.isValid())
            continue;
        const int kind = i++ % 7;
        if (kind == 6)
            continue;
        auto add = [&](const char* name, const QColor& colour) {
            ovLayer l = ovLayer::createInstance();
            l.setName(QString::fromLatin1(name));
            l.setAdvanceWidth(first.advanceWidth() + 10 * kind + 5);
            l.setWireframeColor(colour);
            l.d()->lib.insert(QStringLiteral("org.test.kind"), kind);
            l.d()->lib.insert(QStringLiteral("org.test.scale"), 1.23456);
            for (const ovShape& s : first.shapes())
                l.addShape(ovShape(copyThroughBlocks(s)));
            g.d()->addLayer(l, false, false, false);
            return l;
        };
        switch (kind) {
        case 0: first.setLocked(true); break;
        case 1: first.setVisible(false); break;
        case 2: first.setService(true); break;
        case 3: first.setOpacity(0.005); break;
        case 4:
            add("mask.Bold", QColor(0, 0, 0, 0));
            break;
        case 5: g.d()->setMark(4, true, false); break;
        }
        first.d()->lib.insert(QStringLiteral("org.test.first"), QStringLiteral("x"));
        add("Bold", QColor(10 * kind, 120, 200));
        if (kind == 4) {
            // Written after its layer, which opening sorts it before.
            QList<ovLayer>& list = g.d()->layers;
            const int mask = g.d()->findLayerIndex(QStringLiteral("mask.Bold"), Qt::CaseSensitive);
            const int bold = g.d()->findLayerIndex(QStringLiteral("Bold"), Qt::CaseSensitive);
            if (mask < bold)
                list.swapItemsAt(mask, bold);
            g.d()->layerIndex.clear();
        }
    }
}

// Shapes of some glyphs drawn over the content of another glyph's first shape: the file then
// refers from those shapes to that content, read earlier.
void shareContent(const ovPackage& font, QList<QPair<QString, QString>>* shared)
{
    const QList<ovGlyph> glyphs = glyphsOf(font);
    ovShapeData content;
    QString source;
    // A large font shares from a glyph well inside and into every fiftieth glyph, a small one from
    // its first outline into every second glyph.
    const bool small = glyphs.size() < 100;
    for (int i = small ? 0 : 40; i < glyphs.size(); ++i) {
        const ovGlyph g = glyphs[i];
        if (!g.isValid())
            continue;
        const ovLayer l = g.activeLayer(true);
        if (!content.live()) {
            if (l.isValid() && !l.shapes().isEmpty() && !l.shapes().front().isComponent()) {
                content = l.shapes().front().shapeData();
                source = g.name();
            }
            continue;
        }
        if (i % (small ? 2 : 50) != 0 || !l.isValid())
            continue;
        ovShape over(content, true);
        l.addShape(over);
        shared->append({source, g.name()});
    }
}

ovShapeData firstContent(const ovPackage& font, const QString& name)
{
    const ovGlyph g = font.findName(name, false);
    const ovLayer l = g.isValid() ? g.activeLayer(true) : ovLayer();
    return l.isValid() && !l.shapes().isEmpty() ? l.shapes().front().shapeData() : ovShapeData();
}

// Whether a shape of the user glyph draws the content of the source glyph's first shape.
bool drawsContentOf(const ovPackage& font, const QString& user, const QString& source)
{
    const ovShapeData content = firstContent(font, source);
    const ovGlyph g = font.findName(user, false);
    const ovLayer l = g.isValid() ? g.activeLayer(true) : ovLayer();
    if (!content.live() || !l.isValid())
        return false;
    for (const ovShape& s : l.shapes())
        if (s.shapeData() == content)
            return true;
    return false;
}

struct Case {
    const char* name;
    const char* font;
    std::function<void(const ovPackage&, QList<QPair<QString, QString>>*)> change;
    // Whether glyphs stay set aside after opening; a file that refers past stored shapes is read
    // again at once.
    bool aside;
};

} // namespace

// Each glyph of a reopened font, once used, is what reading every glyph at once gives, and opening
// already gives the font data its names, advances and marks; components, several layers and shared
// content included. An untouched reopened font saves the bytes of the font read at once.
TEST_F(ProjectStoredShapes, GlyphsReadOnFirstUseEqualGlyphsReadAtOnce)
{
    const Case cases[] = {
        {"truetype", kDejaVu, nullptr, true},
        {"cff", kCantarell, nullptr, true},
        {"several layers", kCantarell, [](const ovPackage& f, auto*) { addShiftedSecondLayers(f); }, true},
        {"layer facts", kCantarell, [](const ovPackage& f, auto*) { addFactLayers(f); }, true},
        {"tiny layer facts", kTiny, [](const ovPackage& f, auto*) { addFactLayers(f); }, true},
        {"shared content", kCantarell, shareContent, false},
        {"tiny", kTiny, nullptr, true},
        {"tiny shared content", kTiny, shareContent, false},
    };
    const QString dir = freshDir("stored-shapes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!QFileInfo::exists(QString::fromLatin1(c.font)))
            FAIL() << "missing font package";
        OpenedFont f;
        ASSERT_TRUE(openFont(c.font, f));
        QList<QPair<QString, QString>> shared;
        if (c.change)
            c.change(f.handle, &shared);
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(c.name).replace(' ', '-') + ".ykc";
        QString why;
        ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
        // The small files seed the package-file fuzz target, which reads every stored shape.
        if (c.font == kTiny)
            saveSeed("package_file", "stored-shapes-" + QFileInfo(path).fileName(), QByteArray(1, '\0') + readAll(path));

        ovPackage eager = openAtOnce(path, &why);
        ASSERT_TRUE(eager.isLive()) << why.toStdString();
        EXPECT_EQ(setAside(eager), 0);
        ASSERT_TRUE(save(eager, path + ".eager", ovBlockPackageWriter::Binary));

        ovPackage lazy = open(path, false, &why);
        ASSERT_TRUE(lazy.isLive()) << why.toStdString();
        const int glyphs = glyphsOf(lazy).size();
        // Glyphs without outlines, with components or with anchors are read at once.
        if (c.aside)
            EXPECT_GT(setAside(lazy), glyphs / 4);
        else
            EXPECT_EQ(setAside(lazy), 0);
        // Saved untouched: every glyph is read for it, and the file is the one of the eager font.
        ASSERT_TRUE(save(lazy, path + ".lazy", ovBlockPackageWriter::Binary));
        EXPECT_EQ(setAside(lazy), 0);
        EXPECT_TRUE(readAll(path + ".lazy") == readAll(path + ".eager"));
        lazy.release();

        lazy = open(path, false, &why);
        ASSERT_TRUE(lazy.isLive()) << why.toStdString();
        EXPECT_EQ(differences(factsOf(lazy), factsOf(eager)), 0);
        EXPECT_EQ(packageImplOf(lazy)->layerColors, packageImplOf(eager)->layerColors);
        for (const auto& [source, user] : shared) {
            SCOPED_TRACE(user.toStdString());
            EXPECT_EQ(drawsContentOf(lazy, user, source), drawsContentOf(eager, user, source));
        }
        if (c.change)
            EXPECT_EQ(c.aside, shared.isEmpty());
        lazy.release();
        eager.release();
    }
}

namespace {

// Where the stored bytes of a glyph from the middle of the font on begin and end: its whole list
// of layers, or its first layer's shapes with the rest of that layer, as wanted. Empty when none
// is stored.
std::pair<qint64, qint64> storedRange(const ovPackage& font, bool wholeList, int layers)
{
    const QList<ovGlyph> glyphs = glyphsOf(font);
    for (int at = glyphs.size() / 2; at < glyphs.size(); ++at) {
        const GlyphImpl* g = glyphs[at].isValid() ? glyphs[at].d() : nullptr;
        if (!g || !g->hasStoredLayers())
            continue;
        const GlyphImpl::StoredLayers& aside = *g->storedLayers;
        if (wholeList && aside.list && aside.facts.size() == layers) {
            // The list's own end: the glyph's entries after it hold its modification time, which
            // damaged reads as the time of opening.
            StorageInfo storage(2);
            QByteArray bytes = aside.list->context->bytes;
            BlockReaderYKC r(&bytes, &storage);
            r.resumeAt(aside.list->start, aside.list->limit, aside.list->tag);
            if (!r.arrayOpen())
                return {0, 0};
            r.arrayClose();
            return {aside.list->start, r.place().pos};
        }
        const LayerImpl* l = aside.layers.value(0).d();
        if (!wholeList && l && l->hasStoredShapes() && aside.layers.size() == layers)
            return {l->storedShapes->start, l->storedShapes->limit};
    }
    return {0, 0};
}

// A first layer with a TrueType program keeps its shapes stored, but not the glyph's whole list.
void addPrograms(const ovPackage& font)
{
    for (const ovGlyph& g : glyphsOf(font)) {
        const ovLayer first = g.isValid() ? g.activeLayer(true) : ovLayer();
        if (first.isValid())
            first.setTthProgram({ovTTHCommand()});
    }
}

} // namespace

// Bytes changed inside a glyph's stored layers or shapes, or the file cut there: the reopening
// succeeds or fails with the message of the reading at once, and what it reads is what that
// reading gives.
TEST_F(ProjectStoredShapes, DamagedStoredShapesOpenAsReadingAtOnce)
{
    struct DamageCase {
        const char* name;
        const char* dir;
        std::function<void(const ovPackage&)> change;
        bool wholeList;
        int layers;
    };
    const DamageCase cases[] = {
        {"layer list", "stored-layers-damaged", nullptr, true, 1},
        {"several layers with facts", "stored-facts-damaged", addFactLayers, true, 2},
        {"shapes of a layer with a program", "stored-shapes-damaged", addPrograms, false, 1},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = freshDir(c.dir);
        OpenedFont f;
        ASSERT_TRUE(openFont(kCantarell, f));
        if (c.change)
            c.change(f.handle);
        QString why;
        const QString path = dir + "/first.ykc";
        ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
        const QByteArray good = readAll(path);

        qint64 start = 0, end = 0;
        {
            ovPackage lazy = open(path, false, &why);
            ASSERT_TRUE(lazy.isLive()) << why.toStdString();
            ASSERT_GT(glyphsOf(lazy).size(), 100);
            std::tie(start, end) = storedRange(lazy, c.wholeList, c.layers);
            lazy.release();
        }
        ASSERT_GT(end - start, 20);

        QList<QByteArray> damaged;
        for (qint64 at = start; at < end; at += std::max<qint64>(1, (end - start) / 24)) {
            QByteArray b = good;
            b[int(at)] = char(b[int(at)] ^ 0x5a);
            damaged << b;
            b = good;
            b[int(at)] = char(0xff);
            damaged << b;
        }
        for (qint64 cut : {start + 1, (start + end) / 2, end - 1})
            damaged << good.left(int(cut));
        int failed = 0;
        for (int i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(i);
            const QString file = dir + QStringLiteral("/damaged-%1.ykc").arg(i);
            ASSERT_TRUE(writeAll(file, damaged[i]));
            QString eagerWhy, lazyWhy;
            ovPackage eager = openAtOnce(file, &eagerWhy);
            ovPackage lazy = open(file, false, &lazyWhy);
            ASSERT_EQ(lazy.isLive(), eager.isLive()) << lazyWhy.toStdString() << " / " << eagerWhy.toStdString();
            if (!eager.isLive()) {
                ++failed;
                EXPECT_FALSE(lazyWhy.isEmpty());
                EXPECT_EQ(lazyWhy, eagerWhy);
                continue;
            }
            EXPECT_EQ(differences(factsOf(lazy), factsOf(eager)), 0);
            EXPECT_EQ(packageImplOf(lazy)->layerColors, packageImplOf(eager)->layerColors);
            lazy.release();
            eager.release();
        }
        EXPECT_GT(failed, 3) << "the cut files at least fail";
    }
}

// An edit after a reopening first reads the glyph; the font then saves what the same edit saves
// in the font read at once.
TEST_F(ProjectStoredShapes, EditsAfterReopeningSaveAsAfterReadingAtOnce)
{
    const QString dir = freshDir("stored-shapes-edit");
    OpenedFont f;
    ASSERT_TRUE(openFont(kDejaVu, f));
    QString why;
    const QString path = dir + "/first.ykc";
    ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();

    auto edit = [](const ovPackage& font) {
        const ovGlyph o = font.findName(QStringLiteral("O"), false);
        ASSERT_TRUE(o.isValid());
        const ovLayer l = o.activeLayer(true);
        ASSERT_TRUE(l.isValid() && !l.shapes().isEmpty());
        const ovContour c = l.shapes().front().shapeData().contours()->value(0);
        c.at(0).setXY(c.at(0).point() + QPointF(7, -11), true);
        c.changed();
        const ovGlyph a = font.findName(QStringLiteral("a"), false);
        ASSERT_TRUE(a.isValid());
        const ovLayer al = a.activeLayer(true);
        ASSERT_TRUE(al.isValid());
        al.setAdvanceWidth(al.advanceWidth() + 25);
        al.addShape(box());
    };
    ovPackage eager = openAtOnce(path, &why);
    ASSERT_TRUE(eager.isLive()) << why.toStdString();
    edit(eager);
    ASSERT_TRUE(save(eager, dir + "/eager.ykc", ovBlockPackageWriter::Binary));

    ovPackage lazy = open(path, false, &why);
    ASSERT_TRUE(lazy.isLive()) << why.toStdString();
    const int aside = setAside(lazy);
    edit(lazy);
    EXPECT_GT(setAside(lazy), aside - 50) << "glyphs not edited stay aside";
    ASSERT_TRUE(save(lazy, dir + "/lazy.ykc", ovBlockPackageWriter::Binary));
    EXPECT_TRUE(readAll(dir + "/lazy.ykc") == readAll(dir + "/eager.ykc"));
    lazy.release();
    eager.release();
}
