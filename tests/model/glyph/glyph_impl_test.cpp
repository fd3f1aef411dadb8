// The glyph's private object: its state at birth, the refresh hook, release and the registry,
// visiting.
#include "glyph_fixture.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// The first layer is named Regular and the later ones L1, L2 and so on. The caller owns the
// result: it is either handed to keep or removed by the test itself.
ts::Glyph* makeTsGlyph(const std::string& name, int layers)
{
    auto* g = new ts::Glyph(name);
    g->advanceWidth = 500;
    ts::TessaronData* record = g->tsDataCreate();
    for (int i = 0; i < layers; ++i)
        record->layers.emplace_back(i == 0 ? std::string("Regular") : "L" + std::to_string(i));
    return g;
}

class CountingVisitor : public Visitor {
public:
    explicit CountingVisitor(int stopAfter) : Visitor(0), stopAfter(stopAfter) {}
    void visit(ovObject* o) override
    {
        // 62 is the type a glyph reports, so everything else met on the way counts as a layer. The
        // flag is raised during the visit, and the walk has to look at it before going on.
        if (o->type() != 62)
            ++layers;
        if (layers >= stopAfter)
            stop = true;
    }
    int stopAfter;
    int layers = 0;
};

using GlyphImplTest = GlyphFixture;

TEST_F(GlyphImplTest, ANewGlyphStartsEmpty)
{
    // The time is taken on both sides of the creation, so the stamp can be checked without knowing
    // its exact value.
    const QDateTime before = QDateTime::currentDateTime();
    ovGlyph g = ovGlyph::createInstance();
    const QDateTime after = QDateTime::currentDateTime();
    GlyphImpl* d = g.d();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->layers.isEmpty());
    EXPECT_TRUE(d->activeLayer.isNull());
    EXPECT_EQ(d->mark, 0);
    EXPECT_TRUE(d->tags.empty());
    EXPECT_GE(d->lastModified, before);
    EXPECT_LE(d->lastModified, after);
    EXPECT_EQ(d->type(), 62);
    EXPECT_EQ(d->tag(), QStringLiteral("glyph"));
}

TEST_F(GlyphImplTest, UpdateEmptiesTheCachesAndNotesOnlyImportedGlyphs)
{
    ts::Glyph* tsg = keep(makeTsGlyph("a", 1));
    ovGlyph g(tsg, nullptr);
    GlyphImpl* d = g.d();
    ASSERT_TRUE(d->needImport);
    // The set of noted glyphs is shared by all glyphs, so it is emptied first to make the later
    // check speak for this update alone.
    ovGlyph::clearUpdateTsGlyphs();
    // The caches are filled by hand, since update would otherwise have nothing to empty and the
    // checks would pass without it.
    d->inkBox = QRectF(0, 0, 10, 10);
    d->lastBoundingBox = QRectF(0, 0, 10, 10);
    d->layerIndex.insert(QStringLiteral("x"), 0);
    EXPECT_TRUE(d->update());
    EXPECT_TRUE(d->inkBox.isNull());
    EXPECT_TRUE(d->lastBoundingBox.isNull());
    EXPECT_TRUE(d->layerIndex.isEmpty());
    EXPECT_TRUE(ovGlyph::updatedTsGlyphs().isEmpty()) << "a glyph still to import is not noted";

    g.completeImport();
    EXPECT_TRUE(d->update());
    EXPECT_EQ(ovGlyph::updatedTsGlyphs(), QList<unsigned int>{tsg->id});
}

TEST_F(GlyphImplTest, TheUpdatedSetStopsAtForty)
{
    ovGlyph::clearUpdateTsGlyphs();
    QList<ovGlyph> glyphs;
    for (int i = 0; i < 45; ++i) {
        ts::Glyph* tsg = keep(makeTsGlyph("g" + std::to_string(i), 1));
        glyphs << ovGlyph(tsg, nullptr);
        // A glyph still to import is not noted by update, so without this step the set would stay
        // empty.
        glyphs.back().completeImport();
        glyphs.back().d()->update();
    }
    EXPECT_EQ(ovGlyph::updatedTsGlyphsSet().size(), 40);
    ovGlyph::clearUpdateTsGlyphs();
    // The last glyph was turned away when the set was full at 40 of 45. After clearing there is
    // room, and the same glyph is noted.
    glyphs.back().d()->update();
    EXPECT_EQ(ovGlyph::updatedTsGlyphsSet().size(), 1);
}

TEST_F(GlyphImplTest, ReleaseDropsLayersRegistryAndOneFontDataReference)
{
    ts::Glyph* tsg = keep(makeTsGlyph("b", 2));
    ovGlyph g(tsg, nullptr);
    g.completeImport();
    // The copied list holds handles to the layers, so they can still be asked about their release
    // after the glyph has let go of them.
    const QList<ovLayer> layers = *g.layers(false);
    ASSERT_EQ(layers.size(), 2);
    // Counted after the import, so only what release gives back changes the number. It must give
    // back exactly one reference, since the fixture still needs its own to remove the glyph.
    const int refs = tsg->refCount();
    ASSERT_GE(refs, 2) << "the test and the glyph both hold the font-data glyph";
    g.release();
    EXPECT_EQ(tsg->refCount(), refs - 1);
    for (const ovLayer& l : layers)
        EXPECT_TRUE(l.impl()->isReleased());
    GlyphImpl* d = static_cast<GlyphImpl*>(g.impl());
    EXPECT_TRUE(d->layers.isEmpty());
    EXPECT_TRUE(d->activeLayer.isNull());
    EXPECT_EQ(d->tsGlyph, nullptr);
    EXPECT_EQ(d->tsGlyphId, 0u);
    EXPECT_TRUE(ovGlyph(tsg, nullptr).isNull()) << "a released glyph's identifier names nothing";
}

TEST_F(GlyphImplTest, VisitingStopsWhenTheVisitorSaysSo)
{
    ts::Glyph* tsg = keep(makeTsGlyph("c", 3));
    ovGlyph g(tsg, nullptr);
    g.completeImport();
    for (int stopAfter : {1, 2, 10}) {
        // A new visitor for each limit, as both the count and the stop flag stay set after a walk.
        // With three layers the limits 1, 2 and 10 give 1, 2 and 3.
        CountingVisitor v(stopAfter);
        g.d()->accept(&v);
        EXPECT_EQ(v.layers, std::min(stopAfter, 3)) << stopAfter;
    }
}

TEST_F(GlyphImplTest, AReleasedGlyphIsFreedWhenItsLastHandleGoesButItsIdentifierStaysEmpty)
{
    ts::Glyph* tsg = keep(makeTsGlyph("d", 1));
    const unsigned id = tsg->id;
    ovObject weak;
    {
        ovGlyph g(tsg, nullptr);
        g.completeImport();
        weak = g;
        // From here on the handle no longer counts as a holder. Left as an ordinary one it would
        // keep the glyph alive itself, and the check after the block would fail.
        weak.setWeakRef(true);
        g.release();
    }
    EXPECT_TRUE(weak.isNull()) << "the registry must not keep a closed font's glyph alive";
    EXPECT_TRUE(ovGlyph::hasInstance(id));
    EXPECT_TRUE(ovGlyph(tsg, nullptr).isNull()) << "the identifier still names no new glyph";
}

TEST_F(GlyphImplTest, AGlyphWhoseFontDataGlyphGoesWithItLeavesNoEntry)
{
    // Not handed to keep, because the test gives up its reference itself below and the fixture
    // would otherwise remove the glyph a second time.
    ts::Glyph* tsg = makeTsGlyph("f", 1);
    // Read now, because the font-data glyph is gone after the release and its identifier could no
    // longer be asked for.
    const unsigned id = tsg->id;
    const int entries = ovGlyph::instanceCount();
    ovGlyph g(tsg, nullptr);
    tsg->remove(); // the glyph object is now its only holder
    ASSERT_EQ(ovGlyph::instanceCount(), entries + 1);
    g.release();
    EXPECT_FALSE(ovGlyph::hasInstance(id)) << "no font-data glyph can carry the identifier again";
    EXPECT_EQ(ovGlyph::instanceCount(), entries);
}

TEST_F(GlyphImplTest, DetachingTakesTheGlyphOutOfTheRegistry)
{
    ts::Glyph* tsg = keep(makeTsGlyph("e", 1));
    ovGlyph g(tsg, nullptr);
    const unsigned id = tsg->id;
    // Called directly, without a release, so the registry entry goes while the glyph itself stays
    // whole.
    g.d()->detached();
    EXPECT_FALSE(ovGlyph::hasInstance(id));
    EXPECT_TRUE(g.isValid()) << "the holder's handle keeps the glyph";
}

} // namespace
