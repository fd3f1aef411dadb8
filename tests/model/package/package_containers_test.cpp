// The containers that give a font's masters, kerning and feature code their own undo states, and
// what a font answers by name and shows a visitor.
#include "model/package_blocks_helpers.h"

#include "model/shapes/ovguideline.h"
#include "model/package/packagecontainers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <sstream>

using namespace blocktest;

namespace {

// A font with exactly two masters, Regular at index 0 and current, Bold at index 1. The tests rely
// on both the order and the names, since a kerning snapshot treats the name Regular differently.
struct TwoMasters : Font {
    TwoMasters()
    {
        for (const char* n : {"A", "V", "T", "o"})
            handle.addGlyph(new ts::Glyph(n));
        impl->masters.clear();
        impl->masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Bold"));
        impl->currentMasterName = QStringLiteral("Regular");
        // The list has just been rebuilt, so a cached pointer to the current master could refer to
        // an entry that is gone.
        impl->currentMasterCache = nullptr;
    }
    // The index is used unchecked, so the name must be in the list, in the same case. The
    // reference points into the list: fetch it again after masters are added or removed.
    PackageMaster& master(const char* name) { return impl->masters[impl->findMasterIndex(name, Qt::CaseSensitive)]; }
};

// A kerning side that stands for a single glyph, not a class. Its id comes from the shared name
// engine, so it does not depend on the font.
ts::KerningObject glyph(const char* n) { return ts::KerningObject(ts::glyphMode, otl::_names.id(n)); }

// The kerning's block with names as text: equal bytes, equal kerning.
QByteArray fingerprint(PackageImpl* impl, const ts::Kerning& k)
{
    // Mode 3 needs no name table, so two results can be compared whatever storage was used
    // elsewhere.
    return writeBinary([&](BlockWriter& w) { impl->writeKerningInfo(w, &k, w.storage()); }, 3);
}

// The entries of a snapshot's dictionary 999, in order.
QList<int> snapshotTags(const HistoryStateInfo& state)
{
    QList<int> tags;
    // The reader takes a pointer to bytes it may change, so it works on a copy and the recorded
    // state stays as it is. The names resolve through the state's own storage.
    QByteArray bytes = state.data;
    BlockReaderYKC r(&bytes, state.storage.data());
    int tag = 0;
    // A wrong outer tag gives an empty list, which matches none of the expected lists, so it shows
    // as a failed comparison.
    if (!r.readTag(tag) || tag != 999 || !r.dictOpen())
        return tags;
    while (!r.dictAtEnd() && r.readTag(tag)) {
        tags << tag;
        // -84 is a plain string and has to be read to reach the next entry, though its value is
        // not needed. The other entries are dictionaries, which are opened and closed without
        // looking inside.
        if (tag == -84) {
            QString s;
            r.readValueUTF8(s);
        } else if (r.dictOpen()) {
            r.dictClose();
        }
    }
    return tags;
}

std::string feaText(Font& f) { return f.handle.tsPackage()->font->getLayoutFea()->storedFeaText(); }

void setFeaText(Font& f, const std::string& text)
{
    std::istringstream in(text);
    f.handle.tsPackage()->font->getLayoutFea()->setFeaText(in, false, true);
}

} // namespace

TEST(PackageContainers, TypesAndOneKerningContainerPerMaster)
{
    TwoMasters f;
    EXPECT_EQ(f.handle.mastersContainer().type(), 410);
    EXPECT_EQ(f.handle.featuresContainer().type(), 422);
    EXPECT_EQ(f.handle.commandsContainer().type(), 423);
    const ovObject regular = f.handle.kerningContainer();
    EXPECT_EQ(regular.type(), 421);
    EXPECT_EQ(f.handle.kerningContainer(), regular) << "asked again, the same container";
    // Which container kerningContainer() returns depends on the current master, so the switch has
    // to come first.
    f.impl->setKeyLayer(QStringLiteral("Bold"), false);
    const ovObject bold = f.handle.kerningContainer();
    EXPECT_NE(bold, regular);
    EXPECT_EQ(f.handle.kerningContainers().size(), 2);
    // A new container has its first state at once, so undoing to before any edit finds it.
    EXPECT_EQ(HistObjectImpl::cast(bold)->states().size(), 1);
    // A null package answers with a null object.
    EXPECT_TRUE(ovPackage().kerningContainer().isNull());
}

TEST(PackageContainers, KerningSnapshotNamesItsMasterUnlessRegular)
{
    TwoMasters f;
    struct Case {
        const char* master;
        // Bold's name comes before the kerning, so a reader knows which master to fill before the
        // pairs arrive. Regular's snapshot holds the kerning alone.
        QList<int> tags;
    };
    for (const Case& c : {Case{"Regular", {9}}, Case{"Bold", {-84, 9}}}) {
        SCOPED_TRACE(c.master);
        f.impl->setKeyLayer(QString::fromLatin1(c.master), false);
        HistObjectImpl* h = HistObjectImpl::cast(f.handle.kerningContainer());
        h->createHistoryState(7, 0, false);
        // The last state is the one just made; the first was made together with the container.
        EXPECT_EQ(snapshotTags(h->states().back()), c.tags);
        EXPECT_EQ(h->currentHistoryIndex(), 7u);
    }
}

TEST(PackageContainers, KerningReadOutsideTheHistoryFillsTheNamedMasterOnly)
{
    TwoMasters f;
    f.master("Bold").kerning.appendKerningValue(glyph("A"), glyph("V"), -70);
    f.master("Bold").kerning.appendKerningValue(glyph("T"), glyph("o"), -90);
    const QByteArray boldKerning = fingerprint(f.impl, f.master("Bold").kerning);

    // Written as a save writes it, names as indexes into the storage's table.
    f.impl->setKeyLayer(QStringLiteral("Bold"), false);
    // The container is fetched while Bold is current and so stays Bold's, even after the switch
    // back to Regular below.
    auto* k = static_cast<KerningContainerImpl*>(f.handle.kerningContainer().impl());
    StorageInfo written(2);
    for (const char* n : {"A", "V", "T", "o"})
        written.appendName(n);
    const QByteArray bytes = writeBinary([&](BlockWriter& w) { k->writeDataBlock(w); }, 2, &written);
    EXPECT_EQ(k->names, written.indices->names) << "the container keeps the table of its write";

    // Bold is emptied and Regular made current, so the pairs can return to Bold only if the
    // block's master name is followed. A reader that filled the current master would put them into
    // Regular.
    f.master("Bold").kerning.clear();
    f.impl->setKeyLayer(QStringLiteral("Regular"), false);
    // A fresh storage: the indexes resolve through the container's copy of the table.
    EXPECT_TRUE(readBinary(bytes, [&](BlockReader& r) { return k->readDataBlock(r); }, 2));
    EXPECT_EQ(fingerprint(f.impl, f.master("Bold").kerning), boldKerning);
    EXPECT_TRUE(f.master("Regular").kerning.pairs.empty()) << "the current master is not touched";
    EXPECT_EQ(f.impl->currentMasterName, QStringLiteral("Regular")) << "the current master comes back";
}

TEST(PackageContainers, KerningUndoSnapshotLeavesKerningAndUnexpectedEntryFails)
{
    TwoMasters f;
    f.master("Regular").kerning.appendKerningValue(glyph("A"), glyph("V"), -50);
    HistObjectImpl* h = HistObjectImpl::cast(f.handle.kerningContainer());
    h->createHistoryState(3, 0, false);
    const QByteArray before = fingerprint(f.impl, f.master("Regular").kerning);
    // Changed after the snapshot, so a restore that did touch the kerning would bring back the
    // earlier bytes and be noticed.
    f.master("Regular").kerning.appendKerningValue(glyph("T"), glyph("o"), -30);
    const QByteArray after = fingerprint(f.impl, f.master("Regular").kerning);
    // If the two fingerprints were equal, the checks below could not tell a restore from no
    // restore.
    ASSERT_NE(before, after);
    HistoryStateInfo state = h->states().back();
    EXPECT_TRUE(h->setHistoryState(state)) << "restoring an undo state succeeds";
    EXPECT_EQ(fingerprint(f.impl, f.master("Regular").kerning), after) << "and leaves the kerning as it is";

    auto* k = static_cast<KerningContainerImpl*>(h);
    // The block begins with -7 where a master's name would be -84. The kerning dictionary after it
    // is empty, so reading on past the wrong entry could wipe the pairs; the last check shows they
    // stay.
    const QByteArray unexpected = writeBinary([](BlockWriter& w) {
        w.appendValue(-7, QStringLiteral("x"), QString());
        w.dictCreate(9);
        w.dictClose();
    });
    EXPECT_FALSE(readBinary(unexpected, [&](BlockReader& r) { return k->readDataBlock(r); }));
    EXPECT_EQ(fingerprint(f.impl, f.master("Regular").kerning), after);
}

TEST(PackageContainers, FeaturesUndoRestoresTheTextByteForByte)
{
    Font f;
    // The blank line and the indentation matter: text rebuilt from parsed features could lose
    // them, and the comparison is on the exact string.
    const std::string first = "languagesystem DFLT dflt;\n\nfeature liga {\n  sub f i by f_i;\n} liga;\n";
    setFeaText(f, first);
    HistObjectImpl* h = HistObjectImpl::cast(f.handle.featuresContainer());
    h->createHistoryState(1, 0, false);
    // The comment holds a non-ASCII letter as UTF-8, so the snapshot must also keep bytes outside
    // ASCII.
    setFeaText(f, "feature kern {\n  pos A V -40; # caf\xc3\xa9\n} kern;\n");
    h->createHistoryState(2, 0, false);
    ASSERT_EQ(h->states().size(), 2);
    // There are exactly two states, so index 0 holds the first text and index 1 the second.
    // Restoring one and then the other covers both undo and redo.
    HistoryStateInfo s1 = h->states()[0];
    ASSERT_TRUE(h->setHistoryState(s1));
    EXPECT_EQ(feaText(f), first);
    HistoryStateInfo s2 = h->states()[1];
    ASSERT_TRUE(h->setHistoryState(s2));
    EXPECT_EQ(feaText(f), "feature kern {\n  pos A V -40; # caf\xc3\xa9\n} kern;\n");

    // A font without feature text snapshots an empty dictionary, which restores to no text.
    Font empty;
    HistObjectImpl* e = HistObjectImpl::cast(empty.handle.featuresContainer());
    e->createHistoryState(1, 0, false);
    // Set after the snapshot, so the restore has text to remove. A restore that treated the empty
    // dictionary as nothing to do would leave it standing.
    setFeaText(empty, "feature liga {\n} liga;\n");
    HistoryStateInfo es = e->states()[0];
    ASSERT_TRUE(e->setHistoryState(es));
    EXPECT_TRUE(feaText(empty).empty());
}

TEST(PackageContainers, FeaturesJsonArrayCarriesPrefixAndBlocks)
{
    Font f;
    setFeaText(f, "languagesystem DFLT dflt;\n\nfeature liga {\n  sub f i by f_i;\n} liga;\n\n"
                  "feature kern {\n  pos A V -40;\n} kern;\n");
    const QByteArray json = writeJson([&](BlockWriter& w) { f.impl->writeFeatures(w); });
    expectWellFormedJson(json);
    Font back;
    ASSERT_TRUE(readJson(json, [&](BlockReader& r) {
        int tag = 0;
        // The tag is read here, and readOpenTypeFeatures takes over right after it.
        return r.readTag(tag) && tag == 522 && back.impl->readOpenTypeFeatures(r);
    }));
    std::list<std::string> names;
    back.handle.tsPackage()->font->getLayoutFea()->features(names);
    // The languagesystem line is no feature and so is absent from this list. That it came across
    // as well is shown by the byte comparison below.
    EXPECT_EQ(names, (std::list<std::string>{"liga", "kern"}));
    const QByteArray again = writeJson([&](BlockWriter& w) { back.impl->writeFeatures(w); });
    EXPECT_EQ(again, json);
}

TEST(PackageContainers, MastersSnapshotRestoresTheRecordedMasterList)
{
    TwoMasters f;
    f.master("Bold").weight = 700;
    f.master("Bold").ascender = 780;
    // Writes the current list anew on each call, so the same lambda gives the state before, after
    // the edits and after the restore.
    const auto mastersBytes = [&] { return writeBinary([&](BlockWriter& w) { f.impl->writePackageMasters(w, false); }, 3); };
    const QByteArray recorded = mastersBytes();
    HistObjectImpl* h = HistObjectImpl::cast(f.handle.mastersContainer());
    h->checkInitHistoryState(4);
    ASSERT_EQ(h->states().size(), 1);
    EXPECT_EQ(h->states().front().index, 4u) << "the first state is made at the index given";

    // Three kinds of change at once: a new name, an extra master and a changed value. Index 1 is
    // still the former Bold, since renaming does not move it.
    f.impl->renameMaster(QStringLiteral("Bold"), QStringLiteral("Black"));
    f.impl->masters << PackageMaster(QStringLiteral("Light"));
    f.impl->masters[1].weight = 900;
    ASSERT_NE(mastersBytes(), recorded);
    HistoryStateInfo state = h->states().front();
    ASSERT_TRUE(h->setHistoryState(state));
    EXPECT_EQ(mastersBytes(), recorded);
    // Replacing the whole list must leave the current master usable.
    EXPECT_EQ(f.impl->currentMaster().name, QStringLiteral("Regular"));

    // Anything but the masters dictionary is refused.
    auto* c = static_cast<PackageMastersContainerImpl*>(h);
    // The dictionary is well formed and empty, so only its tag can be the reason for the refusal.
    const QByteArray other = writeBinary([](BlockWriter& w) {
        w.dictCreate(510);
        w.dictClose();
    });
    EXPECT_FALSE(readBinary(other, [&](BlockReader& r) { return c->readDataBlock(r); }));
}

TEST(PackageContainers, SavingAcceptsTheContainersStates)
{
    TwoMasters f;
    for (const ovObject& o : {f.handle.mastersContainer(), f.handle.featuresContainer(), f.handle.kerningContainer()}) {
        SCOPED_TRACE(o.type());
        HistObjectImpl* h = HistObjectImpl::cast(o);
        // The first state is the point that later changes are measured from; the state made at
        // index 5 then counts as a change not yet saved.
        h->checkInitHistoryState(0);
        h->createHistoryState(5, 0, false);
        EXPECT_TRUE(h->hasHistoryChanges());
        StorageInfo save(2);
        // This flag marks the write as a save. The bytes are not kept, as the test is after the
        // side effect: the containers take their present state as the saved one.
        save.acceptHistory = true;
        writeBinary([&](BlockWriter& w) { o.impl()->writeDataBlock(w); }, 2, &save);
        EXPECT_FALSE(h->hasHistoryChanges());
    }
}

// --- named objects and the visitor walk ----------------------------------------------------------

namespace {

// The line runs level from x = 10 to x = 20. Its first point, (10, y), is what a lookup by name
// returns as the position.
ovGuideLine metricGuide(const char* name, unsigned int flags, double y)
{
    ovGuideLine g(QPointF(10, y), QPointF(20, y), flags, gsGlyphGuideline);
    g.setName(QString::fromLatin1(name));
    return g;
}

// Records the name of each object it is shown, in order. The name is stored before the stop is
// raised, so the object that stops the walk is still in the list; with an empty stopAt it never
// stops.
struct CountingVisitor : Visitor {
    CountingVisitor() : Visitor(0) {}
    void visit(ovObject* o) override
    {
        seen << o->name();
        if (!stopAt.isEmpty() && o->name() == stopAt)
            stop = true;
    }
    QStringList seen;
    QString stopAt;
};

} // namespace

TEST(PackageProperties, NamedObjectsOfTheCurrentOrTheNamedMaster)
{
    TwoMasters f;
    // The flags decide what can be found by name: 0x2000 and 0x4000 are, 0x1000 is not. Bold's
    // 0x2001 shows that a low bit beside 0x2000 does no harm.
    f.master("Regular").guidelines << metricGuide("xheight", 0x2000, 500) << metricGuide("plain", 0x1000, 100)
                                   << metricGuide("cap", 0x4000, 700);
    f.master("Bold").guidelines << metricGuide("xheight", 0x2001, 520);
    ovObject variable(new ObjectImpl);
    variable.setName(QStringLiteral("stem"));
    // Only Bold gets the variable, so finding it under the bare name would mean the lookup had
    // strayed from the current master.
    f.master("Bold").variables << variable;

    struct Case {
        const char* name;
        bool found;
        double y; // of the guideline found, or -1 for the variable
    };
    // "Bold:.:xheight" asks the named master, and a bare name asks the current one. Both masters
    // have an "xheight", at 500 and 520, so a lookup in the wrong master shows in the value.
    const Case cases[] = {
        {"xheight", true, 500},
        {"cap", true, 700},
        {"Bold:.:xheight", true, 520},
        {"Bold:.:stem", true, -1},
        {"stem", false, 0},          // the variable is Bold's, the current master is Regular
        {"plain", false, 0},         // a snap kind that is no metric
        {"Black:.:xheight", false, 0},
        {":.:xheight", false, 0},    // the separator at 0: the whole text is the name
        {"bold:.:xheight", false, 0}, // master names are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovObject o;
        ASSERT_EQ(f.impl->getProperty(c.name, o), c.found);
        if (!c.found)
            continue;
        // The variable has no position, so it is compared as an object and the point lookup below
        // is skipped.
        if (c.y < 0) {
            EXPECT_EQ(o, variable);
            continue;
        }
        QPointF p;
        // The same name asked for as a point instead of an object; both ways must find the same
        // guideline.
        ASSERT_TRUE(f.impl->getProperty(c.name, p));
        EXPECT_EQ(p, QPointF(10, c.y));
    }
    QList<ovObject> props;
    // getProperties takes no master name, so Bold has to be made current for its variable to be
    // listed.
    f.impl->setKeyLayer(QStringLiteral("Bold"), false);
    f.impl->getProperties(props);
    EXPECT_TRUE(props.contains(variable));
}

TEST(PackageProperties, VisitorSeesTheNamedMastersGuidelinesAndStops)
{
    TwoMasters f;
    f.master("Regular").guidelines << metricGuide("r1", 0x2000, 1) << metricGuide("r2", 0x2000, 2);
    f.master("Bold").guidelines << metricGuide("b1", 0x2000, 3);
    CountingVisitor all;
    f.impl->accept(&all);
    // The masters are walked in list order, and each one's guidelines in their own order.
    EXPECT_EQ(all.seen, (QStringList{"r1", "r2", "b1"}));

    CountingVisitor bold;
    f.impl->acceptMaster(&bold, QStringLiteral("Bold"));
    EXPECT_EQ(bold.seen, QStringList{"b1"});
    EXPECT_EQ(f.impl->currentMasterName, QStringLiteral("Regular")) << "the walk switches back";

    CountingVisitor stopping;
    stopping.stopAt = QStringLiteral("r1");
    f.impl->accept(&stopping);
    // The stop ends the whole walk: neither the next guideline of Regular nor anything of Bold is
    // shown.
    EXPECT_EQ(stopping.seen, QStringList{"r1"});
}
