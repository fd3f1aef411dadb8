// Importing glyphs of outlines opened from font data into model objects keeps to the glyphs
// themselves: it reports no change to the collector of changed objects and takes no font-data
// identifiers. Components are another matter: they look up their base glyphs in the font.
#include "project_file_helpers.h"

#include "model/object/ovchangescontroller.h"
#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Object.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace projecttest;

namespace {

// The static glyph data lives only between SetUp and TearDown. The ovGlyph objects of a test are
// locals of its body, so they are destroyed before TearDown takes that data away.
class GlyphImportState : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// Looks through every layer, since a component in any one of them makes the import look up a base
// glyph. A glyph without a TessaronData record counts as having none.
bool hasComponents(const ts::Glyph* g)
{
    if (const ts::TessaronData* data = g->tsData())
        for (const ts::Layer& l : data->layers)
            if (!l.components.empty())
                return true;
    return false;
}

TEST_F(GlyphImportState, OutlinesImportWithoutReportingChangesOrTakingIdentifiers)
{
    const char* paths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                           "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                           "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        if (!QFile::exists(QString::fromUtf8(path))) {
            ADD_FAILURE() << path << " missing (fonts-dejavu-core, fonts-noto-core, fonts-cantarell, fonts-inter-variable)";
            continue;
        }
        OpenedFont f;
        ASSERT_TRUE(openFont(path, f));
        QList<ovGlyph> glyphs;
        for (ts::Glyph* g : f.package->font->glyphs)
            if (!hasComponents(g))
                glyphs << ovGlyph(g, f.package.get());
        // Without a floor on the count, a font that opened with next to no glyphs would pass with
        // nothing tested.
        ASSERT_GT(glyphs.size(), 300);
        // Whatever opening the font and building the objects reported is dropped here, so that the
        // counts below belong to completeImport alone.
        ovChangesController::instance()->clearChanges();
        const uint32_t ids = ts::STATIC_UID;
        int imported = 0, reported = 0;
        for (const ovGlyph& g : glyphs) {
            // A glyph that was already imported would make the next call prove nothing, so the
            // test stops there.
            ASSERT_TRUE(g.needCompleteImport()) << g.name().toStdString();
            g.completeImport();
            ++imported;
            const size_t n = ovChangesController::instance()->changes().size();
            if (n != 0) {
                ++reported;
                // The count is raised first, so at most four glyphs of a font are named. The check
                // after the loop gives the total.
                if (reported < 5)
                    ADD_FAILURE() << g.name().toStdString() << " reported " << n << " changes";
                // Without this, one glyph's changes would be counted again for each glyph after
                // it.
                ovChangesController::instance()->clearChanges();
            }
        }
        EXPECT_EQ(reported, 0) << "of " << imported;
        EXPECT_EQ(ts::STATIC_UID, ids);
        f.handle.release();
    }
}

} // namespace
