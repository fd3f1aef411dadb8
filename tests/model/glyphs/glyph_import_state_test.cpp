// Importing glyphs of outlines opened from font data into model objects keeps to the glyphs
// themselves: it reports no change to the collector of changed objects and takes no font-data
// identifiers. Components are another matter: they look up their base glyphs in the font.
#include "model/ovchangescontroller.h"
#include "model/ovglyph.h"
#include "model/ovlayer.h"
#include "model/ovmodel.h"
#include "model/ovpackage.h"
#include "model/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Object.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <memory>
#include <mutex>

namespace {

class GlyphImportState : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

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
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        auto package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        std::ifstream is(path, std::ios::binary);
        ot::Parser parser(*package, &is, 0, 0);
        ot::Parser::Settings settings;
        ASSERT_TRUE(parser.validate() && parser.go(settings));
        ovPackage handle(package.get());
        QList<ovGlyph> glyphs;
        for (ts::Glyph* g : package->font->glyphs)
            if (!hasComponents(g))
                glyphs << ovGlyph(g, package.get());
        ASSERT_GT(glyphs.size(), 300);
        ovChangesController::instance()->clearChanges();
        const uint32_t ids = ts::STATIC_UID;
        int imported = 0, reported = 0;
        for (const ovGlyph& g : glyphs) {
            ASSERT_TRUE(g.needCompleteImport()) << g.name().toStdString();
            g.completeImport();
            ++imported;
            const size_t n = ovChangesController::instance()->changes().size();
            if (n != 0) {
                ++reported;
                if (reported < 5)
                    ADD_FAILURE() << g.name().toStdString() << " reported " << n << " changes";
                ovChangesController::instance()->clearChanges();
            }
        }
        EXPECT_EQ(reported, 0) << "of " << imported;
        EXPECT_EQ(ts::STATIC_UID, ids);
        handle.release();
    }
}

} // namespace
