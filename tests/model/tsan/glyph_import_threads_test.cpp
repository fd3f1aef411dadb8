// Glyphs of outlines opened from font data are imported into model objects on several threads at
// once, while the main thread waits: each comes out as the import on the main thread makes it.
// Built with ThreadSanitizer, any state the imports share without a lock fails the run. Glyphs with
// components or TrueType programs stay with the main thread: they look up other glyphs and the
// font's masters.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Opened {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    QList<ovGlyph> glyphs;
    QList<const ts::Glyph*> source;
};

bool open(const char* path, Opened& out)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    out.package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*out.package, &is, 0, 0);
    ot::Parser::Settings settings;
    if (!parser.validate() || !parser.go(settings))
        return false;
    out.handle = ovPackage(out.package.get());
    for (ts::Glyph* g : out.package->font->glyphs) {
        out.glyphs << ovGlyph(g, out.package.get());
        out.source << g;
    }
    return true;
}

bool outlinesOnly(const ts::Glyph* g)
{
    if (const ts::TessaronData* data = g->tsData())
        for (const ts::Layer& l : data->layers)
            if (!l.components.empty() || !l.tthData.empty())
                return false;
    return true;
}

// The glyph's layers as a project file holds them; the glyph's own block carries its creation time.
QByteArray layersBytes(const ovGlyph& g)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    for (const ovLayer& l : *g.layers(false))
        w.appendObject(l);
    return out;
}

class GlyphImportThreads : public ::testing::Test {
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

TEST_F(GlyphImportThreads, OutlinesImportOnWorkersAsOnTheMainThread)
{
    const char* paths[] = {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        if (!QFile::exists(QString::fromUtf8(path))) {
            ADD_FAILURE() << path << " missing (fonts-cantarell, fonts-noto-core)";
            continue;
        }
        Opened here, there;
        ASSERT_TRUE(open(path, here));
        ASSERT_TRUE(open(path, there));
        ASSERT_EQ(here.glyphs.size(), there.glyphs.size());
        for (const ovGlyph& g : here.glyphs)
            g.completeImport();

        std::vector<ovGlyph> outlines;
        for (int i = 0; i < there.glyphs.size(); ++i) {
            const ovGlyph& g = there.glyphs[i];
            if (outlinesOnly(there.source[i]))
                outlines.push_back(g);
            else
                g.completeImport();
        }
        ASSERT_GT(outlines.size(), 300u);
        constexpr size_t kThreads = 4;
        std::vector<std::thread> workers;
        for (size_t t = 0; t < kThreads; ++t)
            workers.emplace_back([&outlines, t] {
                for (size_t i = t; i < outlines.size(); i += kThreads)
                    outlines[i].completeImport();
            });
        for (std::thread& w : workers)
            w.join();

        int compared = 0;
        for (int i = 0; i < here.glyphs.size(); ++i) {
            ASSERT_FALSE(there.glyphs[i].needCompleteImport());
            ASSERT_TRUE(layersBytes(here.glyphs[i]) == layersBytes(there.glyphs[i]))
                << there.glyphs[i].name().toStdString();
            ++compared;
        }
        EXPECT_EQ(compared, here.glyphs.size());
        here.handle.release();
        there.handle.release();
    }
}

} // namespace
