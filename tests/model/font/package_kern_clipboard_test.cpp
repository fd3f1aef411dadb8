// Kerning pairs and classes through the clipboard blocks: classes of either kind come back as the
// kind they were, records without a name or glyphs make nothing, a block of another process is
// refused, pairs pasted into a detached map keep the kerning apart while marks go into it, and the
// kerning of a real font copied through the system clipboard into another font object equals
// fontTools' reading of the font file; its JSON text is JSON that names the kerning data type.
#include "model/opened_font.h"
#include "model/package_blocks_helpers.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/FeaClass.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/KerningGlyphGroup.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace blocktest;

namespace {

// Names become numbers handed out by this process's names engine. Glyphs, groups and classes are
// all named by such a number below, and the same name can have another number in another process,
// which BlocksOfAnotherProcess relies on.
unsigned nameId(const char* name) { return otl::_names.id(name); }
// A side of a pair is a mode plus a name id, so the name alone does not tell whether a glyph or a
// group is meant. Tests must build their keys with the right one of these two helpers.
ts::KerningObject glyphSide(const char* name) { return ts::KerningObject(ts::glyphMode, nameId(name)); }
ts::KerningObject groupSide(const char* name) { return ts::KerningObject(ts::groupMode, nameId(name)); }

// A font of a few glyphs, one master with a right-side kerning group and a both-sides group, one
// feature class.
struct ClipboardFont : blocktest::Font {
    explicit ClipboardFont(const QStringList& glyphs = {"A", "V", "W", "T", "o", "a", "Aacute"})
    {
        for (const QString& g : glyphs)
            impl->package->font->addGlyph(new ts::Glyph(g.toStdString()));
        // The glyphs went in one by one above, so the font's maps are rebuilt once, after the last
        // of them and before a test uses the font.
        impl->package->font->rebuildMaps();
    }
    ts::Kerning& kerning() { return impl->currentMaster().kerning; }
    // Adds the class to the font's feature layout as one that came from feature code, the type the
    // round trip expects back. The pointer stays the layout's, so callers do not delete it.
    ts::FeaClass* addClass(const char* name, const std::list<unsigned>& glyphs, int mark)
    {
        ts::FeaClass* c =
            impl->package->font->layout.getLayoutFea()->addGroup(name, glyphs, ts::FeaClassFromFea);
        c->setMark(mark);
        return c;
    }
};

// Holds the groups that readClassesArray hands out as raw pointers and deletes them at the end of
// the scope, also when a failed ASSERT leaves the test early. Do not copy a filled one: both
// copies would delete the same groups.
struct OwnedGroups {
    QList<ts::GlyphGroup*> list;
    ~OwnedGroups() { qDeleteAll(list); }
};

// Keeps the order and the repeats of the names given, so the result can be compared directly with
// a feature class's glyph list, where both count.
std::list<unsigned> names(std::initializer_list<const char*> list)
{
    std::list<unsigned> out;
    for (const char* n : list)
        out.push_back(nameId(n));
    return out;
}

// Sets up the static glyph data before each test and takes it down after. Fonts are locals of the
// test bodies, so they are gone before TearDown runs.
class KernClipboard : public ::testing::Test {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_F(KernClipboard, ClassesComeBackAsTheirKindSkippingUnknownIds)
{
    ClipboardFont f;
    ts::KerningGlyphGroup* right = f.kerning().addGroup("A_right", names({"A", "Aacute"}), ts::KerningRight);
    right->setMark(7);
    f.kerning().addGroup("o_both", names({"o", "a"}), ts::KerningBoth);
    // The order of a feature class is its own and kept, repeats included.
    f.addClass("caps", names({"W", "A", "V", "A"}), 3);

    // The array starts with a marker text because an empty one could not show the difference
    // between "nothing written" and "cleared".
    QByteArray bytes = "untouched";
    f.handle.writeClassesArray({}, bytes);
    EXPECT_EQ(bytes, QByteArray("untouched")) << "an empty selection writes nothing";

    bytes.clear();
    // Four ids are asked for and three classes come back. The unknown one stands second, so its
    // gap would show if the reader or writer kept a place for it, and the others must keep the
    // order of the request.
    f.handle.writeClassesArray({nameId("A_right"), nameId("no_such_class"), nameId("caps"), nameId("o_both")}, bytes);
    // The saved seed starts with an extra byte that is not part of the block: 2 for classes here,
    // 0 for the pairs of the real font further down.
    modeltest::saveSeed("model_kern_clipboard", QStringLiteral("classes"), QByteArray(1, '\2') + bytes);
    OwnedGroups back;
    ASSERT_TRUE(f.handle.readClassesArray(back.list, bytes));
    ASSERT_EQ(back.list.size(), 3);

    // The kind is asserted before the cast, since a static_cast to the wrong group type would read
    // fields that are not there.
    ASSERT_TRUE(back.list[0]->isKerningGroup());
    const auto* g0 = static_cast<const ts::KerningGlyphGroup*>(back.list[0]);
    EXPECT_EQ(g0->name(), "A_right");
    EXPECT_EQ(g0->mode, ts::KerningRight);
    EXPECT_EQ(g0->mark, 7);
    // The kerning group is compared as a set, because the order of its glyphs carries no meaning
    // here, unlike the list of the feature class below.
    EXPECT_EQ(g0->glyphSet, right->glyphSet);

    ASSERT_TRUE(back.list[1]->isFeaClass());
    const auto* c = static_cast<const ts::FeaClass*>(back.list[1]);
    EXPECT_EQ(c->name(), "caps");
    EXPECT_EQ(c->type, ts::FeaClassFromFea);
    EXPECT_EQ(c->mark, 3);
    EXPECT_EQ(c->glyphList, names({"W", "A", "V", "A"}));

    ASSERT_TRUE(back.list[2]->isKerningGroup());
    EXPECT_EQ(static_cast<const ts::KerningGlyphGroup*>(back.list[2])->mode, ts::KerningBoth);
}

TEST_F(KernClipboard, ModeOfAKerningGroupCarriesTheGroupBit)
{
    ClipboardFont f;
    f.kerning().addGroup("A_right", names({"A"}), ts::KerningRight);
    f.addClass("caps", names({"A"}), 0);
    QByteArray bytes;
    f.handle.writeClassesArray({nameId("A_right"), nameId("caps")}, bytes);
    // Read by hand: the group's mode is 2 + 16, the feature class writes none.
    QList<int> modes;
    // Walks the block without readClassesArray, so that the stored number itself is seen and not
    // what the reader makes of it. The path is dictionary 500, array 1026, one dictionary 119 per
    // class, and entry -15 for the mode.
    ASSERT_TRUE(readBinary(bytes, [&](BlockReader& r) {
        int tag = 0;
        if (!r.readTag(tag) || tag != 500 || !r.dictOpen())
            return false;
        while (r.readTag(tag)) {
            if (tag != 1026) {
                // The value of an entry that is not wanted still has to be read, or the next
                // readTag would start in the middle of it.
                QString skip;
                r.readValue(skip);
                continue;
            }
            r.arrayOpen();
            // The end of the array is asked for first, so no tag is read past the last record. The
            // loop also stops at a tag other than 119.
            while (!r.dictAtEnd() && r.readTag(tag) && tag == 119 && r.dictOpen()) {
                // Zero stands for "no mode entry seen". The feature class has none, which gives
                // the 0 in the expected list.
                int mode = 0;
                while (r.readTag(tag)) {
                    if (tag == 1027) {
                        // The glyph ids do not matter here, so the array is opened and closed
                        // again without reading its elements.
                        r.arrayOpen();
                        r.arrayClose();
                    } else if (tag == -15) {
                        r.readValue(mode);
                    } else {
                        int v = 0;
                        r.readValue(v);
                    }
                }
                r.dictClose();
                modes << mode;
            }
            r.arrayClose();
        }
        r.dictClose();
        return !r.hasErrorMsg();
    }, 4));
    EXPECT_EQ(modes, (QList<int>{18, 0}));
}

// Class records made by hand inside a block of this process.
QByteArray classesBlock(const std::function<void(BlockWriter&)>& records, bool withOrigin = true)
{
    return writeBinary([&](BlockWriter& w) {
        w.dictCreate(500);
        if (withOrigin)
            w.appendValueNoDefault(-323, PackageImpl::clipboardOrigin());
        // The 4 is not the exact number of records that follow. One test writes four records and
        // another a single one, and both blocks are read.
        w.arrayCreate(1026, 4);
        records(w);
        w.arrayClose();
        w.dictClose();
    }, 4);
}

TEST_F(KernClipboard, RecordsWithoutNameOrGlyphsOrWithStrayEntriesMakeNoGroup)
{
    ClipboardFont f;
    // Shared by three of the four records, so what sets those apart is just the missing name, the
    // stray entry or the mark.
    const auto glyphs = [](BlockWriter& w) {
        w.arrayCreate(1027, 2);
        w.appendInt(int(nameId("A")));
        w.appendInt(int(nameId("V")));
        w.arrayClose();
    };
    const QByteArray bytes = classesBlock([&](BlockWriter& w) {
        w.dictCreate(119); // no id
        glyphs(w);
        w.dictClose();
        w.dictCreate(119); // no glyph array
        w.appendValue(-65, nameId("lonely"), 0u);
        w.dictClose();
        w.dictCreate(119); // an entry no class record has
        w.appendValue(-65, nameId("stray"), 0u);
        glyphs(w);
        w.appendValue(-7, 5, 0);
        w.dictClose();
        w.dictCreate(119); // the mark under its other name
        w.appendValue(-65, nameId("kept"), 0u);
        w.appendValue(-257, 9, 0);
        glyphs(w);
        w.dictClose();
    });
    OwnedGroups back;
    ASSERT_TRUE(f.handle.readClassesArray(back.list, const_cast<QByteArray&>(bytes)));
    // Of the four records just the last makes a group. A bad record drops itself and reading goes
    // on, so the call still succeeds and the good record after three bad ones is found.
    ASSERT_EQ(back.list.size(), 1);
    EXPECT_EQ(back.list[0]->name(), "kept");
    EXPECT_EQ(back.list[0]->mark, 9);
    EXPECT_EQ(back.list[0]->glyphs(), names({"A", "V"}));
}

TEST_F(KernClipboard, BlocksThatAreNotOursAreRefused)
{
    ClipboardFont f;
    f.addClass("caps", names({"A"}), 0);
    // A complete, valid class record. Each refusal below that uses it must therefore come from the
    // frame around it and not from the record.
    const auto one = [](BlockWriter& w) {
        w.dictCreate(119);
        w.appendValue(-65, nameId("caps"), 0u);
        w.arrayCreate(1027, 1);
        w.appendInt(int(nameId("A")));
        w.arrayClose();
        w.dictClose();
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Built by hand because classesBlock writes the origin of this process. Apart from the origin
    // text it has the same frame and the same record.
    const QByteArray foreign = writeBinary([&](BlockWriter& w) {
        w.dictCreate(500);
        w.appendValueNoDefault(-323, QStringLiteral("another-process"));
        w.arrayCreate(1026, 1);
        one(w);
        w.arrayClose();
        w.dictClose();
    }, 4);
    const QByteArray wrongTop = writeBinary([&](BlockWriter& w) {
        w.dictCreate(501);
        w.dictClose();
    }, 4);
    // Besides the wrong frames there are two damaged inputs: no bytes at all, and a valid block
    // cut after its first nine bytes. Each must return false and leave the list empty, not half
    // filled.
    for (const Case& c : {Case{"no origin", classesBlock(one, false)}, Case{"another origin", foreign},
                          Case{"not a clipboard block", wrongTop}, Case{"empty", QByteArray()},
                          Case{"cut short", classesBlock(one).left(9)}}) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        OwnedGroups back;
        EXPECT_FALSE(f.handle.readClassesArray(back.list, bytes));
        EXPECT_TRUE(back.list.isEmpty());
    }
    // The counter-check: the same record with the origin of this process is accepted, so the cases
    // above were not refused for some flaw in the record.
    QByteArray ours = classesBlock(one);
    OwnedGroups back;
    EXPECT_TRUE(f.handle.readClassesArray(back.list, ours));
    EXPECT_EQ(back.list.size(), 1);
}

TEST_F(KernClipboard, PairsPastedIntoADetachedMapLeaveTheKerningButMarkIt)
{
    ClipboardFont source;
    ts::Kerning& k = source.kerning();
    k.addGroup("A_right", names({"A", "Aacute"}), ts::KerningRight);
    // The three pairs cover a pair with a mark, a value with a fraction, and a group as one side.
    const ts::KerningObjectPair av(glyphSide("A"), glyphSide("V"));
    const ts::KerningObjectPair to(glyphSide("T"), glyphSide("o"));
    const ts::KerningObjectPair wa(glyphSide("W"), groupSide("A_right"));
    k.pairs[av] = -80;
    k.pairs[to] = -45.5;
    k.pairs[wa] = -30;
    k.setMark(av, 5);
    QByteArray bytes;
    source.handle.writeKerningPairs(&k, &k.pairs, bytes);

    ClipboardFont target;
    ts::Kerning& tk = target.kerning();
    // The target gets a group of the same name, so that the group side of the third pair stands
    // for something in this font too.
    tk.addGroup("A_right", names({"A", "Aacute"}), ts::KerningRight);
    // The value 10 differs from the -80 in the block, so a paste that wrongly reached the kerning
    // itself would be seen.
    tk.pairs[av] = 10;
    ts::KerningIDPairs detached;
    detached[to] = 99; // emptied by the paste
    // With a map given, the pairs go into that map and the marks still go into the kerning. So tk
    // keeps its single pair with 10 but gets mark 5 for it.
    ASSERT_TRUE(target.handle.readKerningPairs(&tk, &detached, bytes));
    EXPECT_EQ(detached.size(), 3u);
    EXPECT_EQ(detached[av], -80);
    EXPECT_EQ(detached[to], -46) << "values are whole units, halves away from zero";
    EXPECT_EQ(detached[wa], -30);
    EXPECT_EQ(tk.pairs.size(), 1u);
    EXPECT_EQ(tk.pairs[av], 10);
    EXPECT_EQ(tk.getMark(av), 5u);

    // Straight into the kerning: its pairs and marks are replaced.
    ASSERT_TRUE(target.handle.readKerningPairs(&tk, nullptr, bytes));
    EXPECT_EQ(tk.pairs.size(), 3u);
    EXPECT_EQ(tk.pairs[wa], -30);
    EXPECT_EQ(tk.getMark(av), 5u);
}

TEST_F(KernClipboard, KerningBlocksOfAnotherKindAreRefused)
{
    ClipboardFont f;
    const QByteArray wrongTop = writeBinary([](BlockWriter& w) {
        w.dictCreate(9);
        w.dictClose();
    }, 4);
    // The outer dictionary is the right one here, but its entry is not one a kerning block has.
    // Reading must fail and not pass for an empty set of pairs.
    const QByteArray otherEntry = writeBinary([](BlockWriter& w) {
        w.dictCreate(500);
        w.appendValue(-65, 3, 0);
        w.dictClose();
    }, 4);
    for (QByteArray bytes : {wrongTop, otherEntry, QByteArray("\x01", 1)}) {
        ts::Kerning k;
        EXPECT_FALSE(f.handle.readKerningPairs(&k, nullptr, bytes));
    }
    QByteArray any;
    // A null kerning and a font object made without a package must both give false and not be
    // followed. The block is empty in these two calls as well.
    EXPECT_FALSE(f.handle.readKerningPairs(nullptr, nullptr, any));
    EXPECT_FALSE(ovPackage().readKerningPairs(&f.kerning(), nullptr, any));
}

// A child run of this test program writes both blocks of its own font, its names engine having
// given out other identifiers first.
TEST(KernClipboardChild, WritesBlocksForAnotherProcess)
{
    // The variable is both the switch and the path of the output file. In a normal run of the
    // whole program it is not set and the test is skipped.
    const char* out = std::getenv("ORVANTA_CLIPBOARD_CHILD_OUT");
    if (!out)
        GTEST_SKIP() << "run by KernClipboard.BlocksOfAnotherProcess";
    // This is a plain TEST without the fixture, because the skip above should come before any
    // setup. It therefore sets up and takes down the static data itself.
    ovGlyph::initStaticData();
    // Takes forty identifiers before the font asks for its own names, so "A" or "caps" get other
    // numbers here than in the parent. After the font was made this would have no effect on them.
    for (int i = 0; i < 40; ++i)
        otl::_names.id("shift" + std::to_string(i));
    {
        // The inner scope ends the font's life before destroyStaticData is called. The glyph order
        // also differs from the parent's default.
        ClipboardFont f({"V", "W", "T", "a", "o", "A", "Aacute"});
        f.addClass("caps", names({"W", "A"}), 0);
        ts::Kerning& k = f.kerning();
        k.pairs[ts::KerningObjectPair(glyphSide("A"), glyphSide("V"))] = -80;
        QByteArray classes, pairs;
        f.handle.writeClassesArray({nameId("caps")}, classes);
        f.handle.writeKerningPairs(&k, &k.pairs, pairs);
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        // The parent reads the two arrays back in this same order, classes first. Change both
        // places together.
        s << classes << pairs;
    }
    ovGlyph::destroyStaticData();
}

TEST_F(KernClipboard, BlocksOfAnotherProcess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blocks"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the present environment, because the environment given to QProcess
    // replaces the inherited one and the child still needs the rest.
    env.insert(QStringLiteral("ORVANTA_CLIPBOARD_CHILD_OUT"), path);
    // On Linux this path is the running program itself, so the test works wherever the binary lies
    // and under any name.
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=KernClipboardChild.WritesBlocksForAnotherProcess")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    QFile file(path);
    // A skipped child also exits with 0. That the file exists and holds a non-empty class block is
    // what shows the child really wrote.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream s(&file);
    QByteArray classes, pairs;
    s >> classes >> pairs;
    ASSERT_FALSE(classes.isEmpty());

    ClipboardFont f;
    // A class of the same name exists here, so the refusal below cannot come from a missing class.
    f.addClass("caps", names({"A"}), 0);
    OwnedGroups back;
    EXPECT_FALSE(f.handle.readClassesArray(back.list, classes)) << "its name ids mean other names here";
    EXPECT_TRUE(back.list.isEmpty());
    // Pairs name their sides as text, so they paste anywhere.
    ts::Kerning& k = f.kerning();
    ASSERT_TRUE(f.handle.readKerningPairs(&k, nullptr, pairs));
    ASSERT_EQ(k.pairs.size(), 1u);
    EXPECT_EQ(k.pairs[ts::KerningObjectPair(glyphSide("A"), glyphSide("V"))], -80);
}

// The in-process clipboard of the offscreen platform.
QClipboard* clipboard()
{
    if (!QCoreApplication::instance()) {
        // The platform is chosen while the application object is being constructed, so the
        // variable has to be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and uses argv for its whole life, so they are
        // static and not locals of this call.
        static int argc = 1;
        static char name[] = "package_kern_clipboard_test";
        static char* argv[] = {name, nullptr};
        // Left to the end of the process: destroyed among the static objects it would outlive
        // the objects its destructor still reaches.
        new QGuiApplication(argc, argv);
    }
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Sorted "left right value" lines of glyph indices, group sides expanded to their glyphs.
std::string glyphPairLines(ts::Font& font, const ts::Kerning& k)
{
    // The index is the glyph's position in the font, counted from 0. fontToolsPairs uses the
    // position in the glyph order, so the two texts can be compared without names.
    std::map<unsigned, int> index;
    int i = 0;
    for (ts::Glyph* g : font.glyphs)
        index[g->nameID] = i++;
    std::vector<ts::KerningIDPair> pairs;
    k.getGlyphPairs(pairs);
    std::vector<std::string> lines;
    // Pairs with a side that is not a glyph of this font are left out. The check uses count
    // because operator[] would add the missing id with index 0.
    for (const auto& p : pairs)
        if (index.count(p.left) && index.count(p.right))
            lines.push_back(std::to_string(index[p.left]) + " " + std::to_string(index[p.right]) + " " +
                            std::to_string(int(p.value)));
    // Sorted as text, so "10 3 -20" comes before "2 3 -20". The Python script sorts its lines as
    // text too, and the two must stay alike.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// fontTools' first value of every glyph pair of the kern feature's glyph-pair subtables.
std::string fontToolsPairs(const char* path)
{
    // Each lookup is visited once, even if several kern features list it, and setdefault keeps the
    // first value found for a pair. The key is turned round for right-to-left lookups and for
    // records that also move the first glyph. Pairs with value 0 are not printed.
    const char* script = "import sys\n"
                         "from fontTools.ttLib import TTFont\n"
                         "f = TTFont(sys.argv[1]); order = {n: i for i, n in enumerate(f.getGlyphOrder())}\n"
                         "g = f['GPOS'].table; seen = set(); pairs = {}\n"
                         "for fr in g.FeatureList.FeatureRecord:\n"
                         "    if fr.FeatureTag != 'kern': continue\n"
                         "    for i in fr.Feature.LookupListIndex:\n"
                         "        if i in seen: continue\n"
                         "        seen.add(i)\n"
                         "        for s in g.LookupList.Lookup[i].SubTable:\n"
                         "            if s.Format != 1: continue\n"
                         "            for l, ps in zip(s.Coverage.glyphs, s.PairSet):\n"
                         "                for r in ps.PairValueRecord:\n"
                         "                    v = getattr(r.Value1, 'XAdvance', 0) if r.Value1 else 0\n"
                         "                    key = (order[l], order[r.SecondGlyph])\n"
                         "                    if (g.LookupList.Lookup[i].LookupFlag & 1) or getattr(r.Value1, 'XPlacement', 0):\n"
                         "                        key = key[::-1]\n"
                         "                    pairs.setdefault(key, v)\n"
                         "lines = sorted('%d %d %d' % (l, r, v) for (l, r), v in pairs.items() if v)\n"
                         "print(''.join(x + '\\n' for x in lines), end='')\n";
    QByteArray out;
    modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(script), QString::fromUtf8(path)}, &out);
    return out.toStdString();
}

TEST_F(KernClipboard, ARealFontsKerningPastedIntoAnotherFontEqualsFontTools)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    QClipboard* board = clipboard();
    ASSERT_NE(board, nullptr);
    // Kerning is asked for from both the kern feature and the kern table.
    ot::Parser::Settings withKerning = modeltest::decompilingSettings();
    withKerning.readKerningFromFeature = true;
    withKerning.readKerningFromTable = true;
    modeltest::OpenedFont a;
    ASSERT_TRUE(modeltest::openFont(path, a, withKerning));
    ts::Kerning& source = a.impl->currentMaster().kerning;
    // source is a reference, so this copies the font's kerning into the current master's.
    // Everything below works on that copy.
    source = a.package->font->kerning;
    // A guard against an empty success: if no kerning had been read, most of the comparisons below
    // would hold for two empty sets.
    ASSERT_GT(source.pairs.size(), 500u);
    // A mark on one pair travels with it.
    const ts::KerningObjectPair marked = source.pairs.begin()->first;
    source.setMark(marked, 4);

    // Copy: the classes, then the pairs in both forms, as the panels put them on the clipboard.
    QList<unsigned> groupIds;
    for (const ts::KerningGlyphGroup& g : source.groups)
        groupIds << g.nameId;
    QByteArray classes, pairs;
    a.handle.writeClassesArray(groupIds, classes);
    a.handle.writeKerningPairs(&source, &source.pairs, pairs);
    const QByteArray json = writeJson([&](BlockWriter& w) {
        w.appendPair(QStringLiteral("dataType"), QStringLiteral("com.orvanta.kerning"), true);
        a.handle.writeKerningPairs(w, &source, &source.pairs, w.storage());
    });
    modeltest::saveSeed("model_kern_clipboard", QStringLiteral("liberation-pairs"), QByteArray(1, '\0') + pairs);
    modeltest::saveSeed("model_kern_clipboard", QStringLiteral("liberation-classes"), QByteArray(1, '\2') + classes);
    // Made on the heap because the clipboard takes ownership in setMimeData. It must not be
    // deleted here.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("kvt/pairs"), pairs);
    // A font without groups puts no class format on the clipboard, and the paste below asks for it
    // under the same condition.
    if (!groupIds.isEmpty())
        mime->setData(QStringLiteral("kvt/classes"), classes);
    mime->setData(QStringLiteral("application/json"), json);
    board->setMimeData(mime);

    QByteArray parsed;
    // Python parses the text independently. The values under "pairs" are objects of their own, so
    // the number of pairs is the sum of their sizes.
    ASSERT_EQ(modeltest::runPython({QStringLiteral("-c"),
                                    QStringLiteral("import json,sys; d = json.load(sys.stdin); "
                                                   "print(d['dataType'], sum(len(v) for v in d['pairs'].values()))")},
                                   &parsed, json),
              0);
    EXPECT_EQ(parsed.trimmed().toStdString(), "com.orvanta.kerning " + std::to_string(source.pairs.size()));

    // Paste into another font object of the same glyphs that has no kerning of its own.
    modeltest::OpenedFont b;
    ASSERT_TRUE(modeltest::openFont(path, b));
    ts::Kerning& target = b.impl->currentMaster().kerning;
    // Whatever kerning opening the font gave is removed, so all that is compared later came
    // through the clipboard.
    target.clear();
    const QMimeData* pasted = board->mimeData();
    ASSERT_NE(pasted, nullptr);
    QByteArray pastedClasses = pasted->data(QStringLiteral("kvt/classes"));
    OwnedGroups groups;
    // The classes are pasted before the pairs, so the groups a pair can name are already in the
    // target when the pairs are read.
    if (!groupIds.isEmpty())
        ASSERT_TRUE(b.handle.readClassesArray(groups.list, pastedClasses));
    ASSERT_EQ(groups.list.size(), groupIds.size());
    for (ts::GlyphGroup* g : groups.list) {
        ASSERT_TRUE(g->isKerningGroup());
        // The target makes its own group from the name, glyphs and mode. The group that was read
        // stays with OwnedGroups and is deleted there.
        target.addGroup(g->name(), g->glyphs(), static_cast<ts::KerningGlyphGroup*>(g)->mode);
    }
    QByteArray pastedPairs = pasted->data(QStringLiteral("kvt/pairs"));
    ASSERT_TRUE(b.handle.readKerningPairs(&target, nullptr, pastedPairs));
    EXPECT_EQ(b.impl->droppedKerningPairs, 0) << b.impl->loadMessages.mid(0, 3).join("\n").toStdString();
    // Keys hold name ids, which can be compared directly because both fonts live in this process.
    EXPECT_EQ(target.pairs, source.pairs);
    EXPECT_EQ(target.getMark(marked), 4u);
    // The comparison with source shows that nothing was lost on the way. This one shows that the
    // values agree with the font file, read by another library.
    EXPECT_EQ(glyphPairLines(*b.package->font, target), fontToolsPairs(path));

    // The JSON text pastes the same pairs.
    ts::Kerning fromJson;
    ASSERT_TRUE(readJson(pasted->data(QStringLiteral("application/json")), [&](BlockReader& r) {
        QString token;
        // Skips the entries before "pairs", such as dataType, and hands the reader over as soon as
        // that token is met. A text without it gives false.
        while (r.readToken(token)) {
            if (token == QLatin1String("pairs"))
                return b.handle.readKerningPairsList(r, &fromJson, nullptr);
            QString skip;
            r.readValueUTF8(skip);
        }
        return false;
    }));
    EXPECT_EQ(fromJson.pairs, source.pairs);
    EXPECT_EQ(fromJson.getMark(marked), 4u);
}

} // namespace
