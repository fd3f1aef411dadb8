// Real fonts opened through tessaron keep their contours as stored node bytes until used: every
// contour decodes to what the node objects of takeFontData hold, a glyph's block is the same
// before and after its contours are decoded, and saving decodes nothing.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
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
#include <functional>
#include <memory>
#include <mutex>

namespace {

// Members are destroyed in reverse order, so the handle goes before the package it wraps. Keep
// them declared this way round.
struct Opened {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
};

// Returns false when the file does not validate or parse, or when the handle gives no
// implementation. The package is already set in `out` by then, so only a true result means both
// members can be used.
bool openFont(const char* path, Opened& out)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    out.package = std::make_unique<ts::Package>(style, font);
    // The package has to be built before these two calls: afterwards the font is reached only
    // through package->font.
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*out.package, &is, 0, 0);
    ot::Parser::Settings s;
    if (!parser.validate() || !parser.go(s))
        return false;
    out.handle = ovPackage(out.package.get());
    return packageImplOf(out.handle) != nullptr;
}

// Each call starts with an empty buffer and a new StorageInfo, so two writes of one glyph can be
// compared byte for byte.
QByteArray writeGlyph(const ovGlyph& g)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(g);
    return out;
}

// Hands out the contours held by the shapes themselves. A nodes() call made through `f` is
// therefore seen by a later pass over the same glyph. A shape whose contour list is null is
// skipped.
void eachContour(const ovGlyph& g, const std::function<void(const ovContour&)>& f)
{
    for (const ovLayer& l : *g.layers(false))
        for (const ovShape& s : l.shapes())
            if (const QList<ovContour>* list = s.contours())
                for (const ovContour& c : *list)
                    f(c);
}

// Asking for the nodes decodes a stored contour, so dump() must not run before a check that the
// contour is still undecoded. Seventeen significant digits tell any two different doubles apart,
// so equal text means equal coordinates.
QString dump(const ovContour& c)
{
    QString out = c.isClosed() ? QStringLiteral("closed") : QStringLiteral("open");
    for (const ovNode& n : c.nodes())
        out += QStringLiteral(" %1/%2 %3,%4").arg(n.nodeType()).arg(n.nodeState()).arg(n.x(), 0, 'g', 17)
                   .arg(n.y(), 0, 'g', 17);
    return out;
}

class GlyphStoredContours : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Type and factory registration happens once for the suite, while the glyph's static data
        // is built and destroyed around each test.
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

TEST_F(GlyphStoredContours, RealFontsDecodeAndWriteAsNodeObjectsWould)
{
    const char* paths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                           "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        if (!QFile::exists(QString::fromUtf8(path))) {
            // A missing font fails the test but the remaining paths are still checked; a font that
            // is there but does not open ends the test at once.
            ADD_FAILURE() << path << " missing (fonts-dejavu-core, fonts-noto-core, fonts-cantarell)";
            continue;
        }
        Opened font;
        ASSERT_TRUE(openFont(path, font));

        // Every font-data contour, stored or not, against the node objects made of it.
        int storable = 0, all = 0;
        for (ts::Glyph* g : font.package->font->glyphs)
            if (const ts::TessaronData* data = static_cast<const ts::Glyph*>(g)->tsData())
                for (const ts::Layer& l : data->layers)
                    for (const ts::Shape& s : l.shapes)
                        for (const ts::Contour& tc : s.contours) {
                            ++all;
                            ovContour lazy = ovContour::createInstance();
                            // A contour that cannot be kept as bytes is counted in `all` only,
                            // which is what the share checked after the loops measures.
                            if (!lazy.d()->takeFontDataStored(tc))
                                continue;
                            ++storable;
                            // Set by hand because dump() begins with the open or closed state, and
                            // the comparison needs it to match the contour built directly from
                            // `tc`.
                            lazy.d()->closed = !tc.open;
                            const ovContour eager(tc);
                            ASSERT_EQ(dump(lazy).toStdString(), dump(eager).toStdString()) << g->name;
                        }
        ASSERT_GT(all, 1000);
        // Integer arithmetic: with 1001 contours the bound is 9009 / 10 = 900, so at least 901
        // must be storable.
        EXPECT_GT(storable, all * 9 / 10) << "most contours of a font file stay bytes";

        int glyphs = 0;
        for (ts::Glyph* g : font.package->font->glyphs) {
            const ovGlyph app(g, font.package.get());
            // Imported first: a save writes a glyph not yet imported from its font data, without
            // making its contours.
            app.completeImport();
            // This write must come before any nodes() call, and the count of undecoded contours
            // after it, so that the count shows what saving left alone.
            const QByteArray stored = writeGlyph(app);
            int undecoded = 0;
            eachContour(app, [&](const ovContour& c) { undecoded += c.needComplete() ? 1 : 0; });
            // Decodes every contour for its side effect; the nodes themselves are thrown away.
            eachContour(app, [](const ovContour& c) { c.nodes(); });
            int left = 0;
            eachContour(app, [&](const ovContour& c) { left += c.needComplete() ? 1 : 0; });
            ASSERT_EQ(left, 0);
            const QByteArray decoded = writeGlyph(app);
            ASSERT_TRUE(stored == decoded) << g->name << ": " << stored.size() << " then " << decoded.size();
            // A glyph counts when at least one contour was still undecoded after the first write.
            // Glyphs without contours add nothing, which is why the final check asks for more than
            // half and not for all.
            glyphs += undecoded > 0 ? 1 : 0;
        }
        EXPECT_GT(glyphs, int(font.package->font->glyphs.size()) / 2) << "saving left the contours stored";
    }
}

} // namespace
