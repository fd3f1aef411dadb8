// A font's undo states refer to its glyphs instead of copying them and restore to the bytes
// recorded at their index; clearing drops every state of the font and its parts; the font-level
// guidelines are the current master's, owned by the font.
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/storage/blockwriterykc.h"

#include "tessaron/core/Font.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace projecttest;

namespace {

// Both static setup steps run before each test and ovGlyph's static data is destroyed after it. A
// test body returns before TearDown, so an OpenedFont declared inside the body goes out of scope
// while that data still exists. Keep fonts and glyphs local to the test, not in the fixture.
class PackageHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// Where two snapshots part, past the dictionary's length, with the bytes around it.
std::string firstDifference(const QByteArray& a, const QByteArray& b)
{
    // Snapshots shorter than 8 bytes skip both loops, leaving at as 8 and tail as 0.
    int at = 8;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // The common tail is counted only down to at, so prefix and tail cannot overlap. If 20 bytes
    // become 21 by one new byte at offset 12, at is 12 and tail is 8, and the text says apart from
    // 12 to 12.
    int tail = 0;
    while (tail < a.size() - at && tail < b.size() - at && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    // Each window starts 48 bytes before the end of the difference and runs 32 past it, 80 bytes
    // at most. A negative start is moved to 0 and mid() stops at the end of the array. A
    // difference longer than 48 bytes shows only its last part.
    const auto around = [](const QByteArray& bytes, int from, int to) {
        return QString::fromLatin1(bytes.mid(std::max(0, from), std::max(0, to - from) + 32).toHex(' '));
    };
    return QStringLiteral("sizes %1 and %2, apart from %3 to %4 and %5 from the end: %6 | %7")
        .arg(a.size())
        .arg(b.size())
        .arg(at)
        .arg(a.size() - tail)
        .arg(tail)
        .arg(around(a, a.size() - tail - 48, a.size() - tail))
        .arg(around(b, b.size() - tail - 48, b.size() - tail))
        .toStdString();
}

} // namespace

TEST_F(PackageHistory, SnapshotsReferToGlyphsAndRestoreTheirBytes)
{
    OpenedFont f;
    ASSERT_TRUE(openFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", f));
    PackageImpl* p = f.impl;
    const size_t glyphCount = f.package->font->glyphs.size();
    ASSERT_GT(glyphCount, 3000u);
    const QString before = p->currentMaster().name;

    p->checkInitHistoryState(1);
    ASSERT_EQ(p->states().size(), 1);
    // A copy, because the list of states grows below and this is the reference for every later
    // comparison.
    const QByteArray first = p->states().front().data;
    ASSERT_FALSE(first.isEmpty());
    // The same package written in full, inside a dictionary that has to be closed again, gives a
    // size to hold the state against.
    const QByteArray full = writeBinary([&](BlockWriter& w) {
        w.dictCreate(999);
        p->writeDataBlock(w);
        w.dictClose();
    });
    EXPECT_GT(full.size(), first.size() * 5) << "the project form holds the glyphs themselves";
    p->checkInitHistoryState(2);
    EXPECT_EQ(p->states().size(), 1) << "the first state is made once";

    // The raw pointer is kept so that a new ovGlyph can be made from the same font data after the
    // restore and its identity compared.
    ts::Glyph* const chosen = *std::next(f.package->font->glyphs.begin(), 36);
    ovGlyph a(chosen, f.package.get());
    const unsigned long long glyphIdentity = a.identity();
    // A glyph's outline is no part of the font's state: emptied, the snapshot stays the same.
    const QList<ovLayer>* layers = a.layers(true);
    ASSERT_TRUE(layers && !layers->isEmpty());
    ASSERT_FALSE(layers->front().shapes().isEmpty());
    // Taken by value so that the shapes can be put back once the layer has been emptied.
    const QList<ovShape> outline = layers->front().shapes();
    layers->front().d()->replaceShapes({});
    // The arguments are the history index, a glyph identity or 0 for none, and whether the state
    // records data; with false the data stays empty, as checked at the end of this test.
    p->createHistoryState(2, 0, true);
    EXPECT_TRUE(p->states().back().data == first) << firstDifference(first, p->states().back().data);
    layers->front().d()->replaceShapes(outline);
    // Both names change together, so currentMasterName still names this master.
    p->currentMaster().name = QStringLiteral("Renamed");
    p->currentMasterName = QStringLiteral("Renamed");
    p->createHistoryState(3, a.identity(), true);
    ASSERT_EQ(p->states().size(), 3);
    EXPECT_EQ(p->currentHistoryIndex(), 3u);
    EXPECT_TRUE(p->states().back().hasGlyphId(glyphIdentity));
    EXPECT_NE(p->states().back().data, first);

    HistoryStateInfo state = p->states().front();
    // Goes back from index 3 to the first state, so the master must have the name saved in before.
    ASSERT_TRUE(p->setHistoryState(state));
    EXPECT_EQ(p->currentMaster().name, before);
    EXPECT_EQ(ovGlyph(chosen, f.package.get()).identity(), glyphIdentity)
        << "the glyph object stays the one it was";
    p->createHistoryState(4, 0, true);
    // Copied before the next state is added, since a reference from back() might not outlive a
    // change of the list.
    HistoryStateInfo restored = p->states().back();
    // Decimals come back as they were written (a master measure of DejaVu Sans, 1433.6, once
    // came back through single precision and took the five-byte form): the first restore
    // already gives the bytes of its index, and so does every later one.
    EXPECT_TRUE(restored.data == first) << firstDifference(first, restored.data);
    // A second round: the state made after the first restore is itself restored, and state 5 must
    // repeat its bytes, so nothing drifts from one restore to the next.
    ASSERT_TRUE(p->setHistoryState(restored));
    p->createHistoryState(5, 0, true);
    EXPECT_TRUE(p->states().back().data == restored.data)
        << "restored, the font writes the bytes of its index; " << firstDifference(restored.data, p->states().back().data);

    p->createHistoryState(6, 0, false);
    EXPECT_TRUE(p->states().back().data.isEmpty());
    EXPECT_FALSE(p->hasHistoryChanges());
    // Earlier states alone do not make hasHistoryChanges() true; this property, set on the handle,
    // is seen through the implementation.
    f.handle.setProperty("__has_history_changes", true);
    EXPECT_TRUE(p->hasHistoryChanges());
}

TEST_F(PackageHistory, ClearingDropsEveryStateAndMakesAFreshStack)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    PackageImpl* p = f.impl;
    // Counted before the append, because the master may already list metric lines; the last check
    // expects exactly one more.
    const int metricLines = p->currentMaster().guidelines.size();
    ovGuideLine g = ovGuideLine::createInstance();
    p->appendGuideline(g);
    p->createContainers();
    p->checkInitHistoryState(1);
    ASSERT_FALSE(p->states().isEmpty());
    HistObjectImpl* guide = HistObjectImpl::cast(g);
    ASSERT_TRUE(guide);
    EXPECT_FALSE(guide->states().isEmpty()) << "the guidelines take their first state with the font";
    ovGlyph glyph(f.package->font->glyphs.front(), f.package.get());
    // The glyph keeps its states on its own implementation, so this one shows that clearing the
    // package reaches its glyphs too.
    glyph.d()->createHistoryState(2, glyph.identity(), true);
    ASSERT_FALSE(glyph.d()->states().isEmpty());
    // Kept to tell the new stack from the old one by implementation pointer after clearing.
    const ovObject oldStack = p->historyStack;

    p->clearHistory();
    EXPECT_TRUE(p->states().isEmpty());
    EXPECT_TRUE(guide->states().isEmpty());
    EXPECT_TRUE(glyph.d()->states().isEmpty());
    // A container that is not a history object casts to null and is passed over.
    for (const ovObject* c : {&p->featuresContainer, &p->mastersContainer, &p->commandsContainer})
        if (HistObjectImpl* h = HistObjectImpl::cast(*c))
            EXPECT_TRUE(h->states().isEmpty());
    EXPECT_TRUE(p->historyStorages.isEmpty());
    EXPECT_TRUE(p->historyStack.isLive());
    EXPECT_NE(p->historyStack.impl(), oldStack.impl());
    EXPECT_EQ(p->currentMaster().guidelines.size(), metricLines + 1) << "history leaves the guideline list alone";
}

TEST_F(PackageHistory, GuidelinesBelongToTheCurrentMaster)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    PackageImpl* p = f.impl;
    const ovObject notifier = p->guidelinesChanged();
    ASSERT_TRUE(notifier.isLive());
    EXPECT_EQ(p->guidelinesChanged().impl(), notifier.impl()) << "one notifier";
    // The flag is reset so that the later isChanged() check can only be met by the edits in
    // between.
    notifier.impl()->setFlag(ObjectImpl::Changed, false);
    // The master's metric lines are listed first.
    const int metricLines = p->guidelines(false).size();

    ovGuideLine a = ovGuideLine::createInstance(), b = ovGuideLine::createInstance();
    a.setName(QStringLiteral("top"));
    p->appendGuideline(a);
    // The repeated append must change nothing: a, a and b add two entries, not three.
    p->appendGuideline(a);
    p->appendGuideline(b);
    EXPECT_EQ(p->guidelines(false).size(), metricLines + 2) << "a guideline is listed once";
    // Comparing addresses shows that the package hands out the master's own list and not a copy.
    EXPECT_EQ(&p->guidelines(false), &p->currentMaster().guidelines);
    EXPECT_EQ(a.owner().impl(), static_cast<ObjectImpl*>(p));
    EXPECT_TRUE(notifier.isChanged()) << "the notifier is marked changed";
    EXPECT_TRUE(p->isChanged());
    EXPECT_TRUE(p->hasGuidelineName(QStringLiteral("top")));
    EXPECT_FALSE(p->hasGuidelineName(QStringLiteral("Top")));

    p->removeGuideline(a);
    EXPECT_EQ(p->guidelines(false).size(), metricLines + 1);
    EXPECT_TRUE(a.owner().isNull());
    EXPECT_FALSE(p->hasGuidelineName(QStringLiteral("top")));
    // Removing a guideline that is no longer listed leaves the count as it is.
    p->removeGuideline(a);
    EXPECT_EQ(p->guidelines(false).size(), metricLines + 1);

    // An unknown master name falls back to the current master's list.
    EXPECT_EQ(&p->guidelines_master(false, QStringLiteral("no such master")), &p->currentMaster().guidelines);
    EXPECT_EQ(&p->guidelines_master(false, p->currentMaster().name), &p->currentMaster().guidelines);
    // Clearing empties the whole list, metric lines included, and takes the owner from b, which
    // was still listed.
    p->clearGuidelines();
    EXPECT_TRUE(p->guidelines(false).isEmpty());
    EXPECT_TRUE(b.owner().isNull());
}
