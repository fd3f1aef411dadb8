// Closing a font: what its private object frees, in which order, and what it leaves to others.
#include "model/package_blocks_helpers.h"

#include "model/object/historystorage.h"
#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <memory>

using namespace blocktest;

namespace {

// A font of two glyphs, both with application glyphs, and every container made.
struct ClosingFont : Font {
    QList<ovGlyph> glyphs;
    ClosingFont()
    {
        for (const char* n : {"A", "B"})
            handle.addGlyph(new ts::Glyph(n));
        for (ts::Glyph* g : handle.tsPackage()->font->glyphs)
            glyphs << ovGlyph::createInstance(g, handle.tsPackage());
        impl->masters.clear();
        impl->masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Bold"));
        impl->currentMasterName = QStringLiteral("Regular");
        handle.kerningContainer();
        handle.featuresContainer();
        handle.mastersContainer();
        handle.commandsContainer();
    }
};

} // namespace

TEST(PackageRelease, FreesGlyphsMastersContainersAndTheOwnedFontData)
{
    ClosingFont f;
    const unsigned int id = f.handle.tsPackage()->id;
    ASSERT_EQ(PackageImpl::registered(id), f.impl);
    const QList<ovObject> containers = {f.impl->featuresContainer, f.impl->mastersContainer,
                                        f.impl->commandsContainer, f.impl->kerningContainers.first()};
    for (const ovObject& c : containers)
        ASSERT_TRUE(c.isLive());
    ASSERT_EQ(f.glyphs.size(), 2);

    f.handle.release();

    EXPECT_EQ(PackageImpl::registered(id), nullptr) << "no registry entry under the identifier";
    EXPECT_EQ(f.impl->package, nullptr) << "the font data the package made is deleted";
    EXPECT_TRUE(f.impl->masters.isEmpty());
    EXPECT_EQ(f.impl->currentMasterCache, nullptr);
    for (const ovGlyph& g : f.glyphs)
        EXPECT_FALSE(g.isLive()) << "application glyphs are released with their font";
    for (const ovObject& c : containers)
        EXPECT_FALSE(c.isLive());
    EXPECT_TRUE(f.impl->kerningContainers.isEmpty());
    EXPECT_TRUE(f.impl->historyStorages.isEmpty());
    EXPECT_FALSE(f.impl->historyStack.isLive());
}

// Looking a font up lends its object without keeping it: every lookup used to take a
// reference that nothing gave back, so no closed font was ever freed. Its glyphs' registry
// entries go with the glyph data the font deletes.
TEST(PackageRelease, LookupsTakeNoReferenceAndClosingLeavesNoGlyphEntries)
{
    ClosingFont f;
    ts::Package* data = f.handle.tsPackage();
    const unsigned int id = data->id;
    const int refs = f.handle.refcnt();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PackageImpl::registered(id), f.impl);
        EXPECT_TRUE(ovPackage::existing(data).isLive());
        EXPECT_TRUE(ovPackage::hasInstaceFor(data));
        EXPECT_EQ(PackageImpl::instanceAt(data), f.impl);
    }
    EXPECT_EQ(f.handle.refcnt(), refs);

    const int entries = ovGlyph::instanceCount();
    QList<unsigned int> ids;
    for (ts::Glyph* g : data->font->glyphs)
        ids << g->id;
    ASSERT_EQ(ids.size(), 2);
    f.handle.release();
    EXPECT_EQ(ovGlyph::instanceCount(), entries - 2);
    for (unsigned int g : ids)
        EXPECT_FALSE(ovGlyph::hasInstance(g));
}

// A snapshot may hold another font (a variation package): closing this font leaves that one
// open, while the glyphs the snapshot holds go with the font.
TEST(PackageRelease, SnapshotsLoseTheirObjectsButNotOtherFonts)
{
    ClosingFont f;
    ClosingFont other;
    HistoryStorage step;
    step.object = other.handle;
    step.objects << ovObject(f.glyphs.first()) << ovObject(other.handle);
    f.impl->historyStorages.insert(7, step);

    f.handle.release();

    EXPECT_TRUE(other.handle.isLive());
    EXPECT_EQ(PackageImpl::registered(other.handle.tsPackage()->id), other.impl);
    EXPECT_FALSE(f.glyphs.first().isLive());
}

// Font data handed in by its maker is left to the maker: emptied of the glyphs, never deleted.
TEST(PackageRelease, FontDataOfItsMakerIsDetachedNotDeleted)
{
    modeltest::initStorage();
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto data = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    font->addGlyph(new ts::Glyph("A"));
    ovPackage handle(data.get());
    PackageImpl* impl = packageImplOf(handle);
    ASSERT_NE(impl, nullptr);
    ovGlyph app = ovGlyph::createInstance(font->glyphs.front(), data.get());

    handle.release();

    EXPECT_EQ(impl->package, nullptr);
    EXPECT_EQ(PackageImpl::registered(data->id), nullptr);
    EXPECT_TRUE(data->font->glyphs.empty());
    EXPECT_FALSE(app.isLive());
    // The maker's package is still whole: a new font object may take it up.
    ovPackage again(data.get());
    EXPECT_EQ(packageImplOf(again)->package, data.get());
}
