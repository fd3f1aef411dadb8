// A compact save writes a glyph still held as font data straight from that data, without making
// its layer, shape and contour objects, when the data is of the kind it reproduces; the bytes must
// be those that importing the glyph and writing it give, with the objects numbered alike, and the
// glyph stays as it was. Glyphs the check refuses (components, programs, several layers)
// are imported as before. Real fonts of each kind: TrueType with composites and programs,
// TrueType outlines with anchors, CFF outlines with hints, and a part of the CJK collection.
#include "project_file_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovshape.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/fontdataglyphencoder.h"
#include "model/storage/storageinfo.h"

#include "../saved_stamps.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace projecttest;

namespace {

// The encoder on or off for a scope, on again after it.
struct Direct {
    explicit Direct(bool on) { FontDataGlyphEncoder::setEnabled(on); }
    ~Direct() { FontDataGlyphEncoder::setEnabled(true); }
};

struct Threads {
    explicit Threads(int n) { BlockWriterYKC::setEncodingThreads(n); }
    ~Threads() { BlockWriterYKC::setEncodingThreads(0); }
};

struct Encoded {
    QByteArray bytes;
    // The objects the glyph's block numbered, itself included.
    int numbered = 0;
};

Encoded encode(const ovGlyph& glyph)
{
    Encoded out;
    StorageInfo storage(2);
    BlockWriterYKC writer(&out.bytes, &storage, nullptr);
    writer.appendObject(glyph);
    out.numbered = storage.nextIndex;
    return out;
}

struct Font {
    const char* name;
    const char* path;
    // Glyphs compared (0: all), and at least this share of them written from the font data.
    int glyphs;
    double directAtLeast;
};

const Font kFonts[] = {
    // Composites and TrueType programs are refused; outlines with anchors go direct.
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0.5},
    {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0, 0.5},
    // CFF outlines with stem hints and anchors.
    {"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0, 0.95},
    {"Noto Sans CJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 400, 0.9},
};

bool openFace(const Font& f, OpenedFont& out)
{
    return openFont(f.path, out, firstFaceOffset(f.path));
}

std::vector<ts::Glyph*> glyphsOf(const OpenedFont& font, int limit)
{
    std::vector<ts::Glyph*> out(font.package->font->glyphs.begin(), font.package->font->glyphs.end());
    if (limit > 0 && int(out.size()) > limit) {
        // A spread over the whole font, not only its first glyphs.
        std::vector<ts::Glyph*> spread;
        const size_t step = out.size() / size_t(limit);
        for (size_t i = 0; i < out.size() && int(spread.size()) < limit; i += step)
            spread.push_back(out[i]);
        out.swap(spread);
    }
    return out;
}

char kindLetter(ovNode::NodeType t) { return t == ovNode::Off ? 'f' : t == ovNode::Curve ? 'c' : 'n'; }

// The outlines of the glyph's first layer as the model holds them: each contour closed or open,
// with every node's position and kind.
std::string outlines(const ovGlyph& g)
{
    std::string out;
    QList<ovLayer>* layers = g.layers(true);
    if (!layers || layers->isEmpty())
        return out;
    for (const ovShape& s : layers->first().shapes())
        if (const QList<ovContour>* contours = s.contours())
            for (const ovContour& c : *contours) {
                out += c.isClosed() ? " [" : " (";
                for (const ovNode& n : c.nodes())
                    out += std::to_string(int(n.x())) + ' ' + std::to_string(int(n.y())) + kindLetter(n.nodeType()) + ',';
            }
    return out;
}

// The same of the font data; a closed run of off-curve points starts without the on-curve point
// the font reader put before it.
std::string outlines(const ts::Glyph& g)
{
    std::string out;
    const ts::TessaronData* record = g.tsData();
    if (!record || record->layers.empty())
        return out;
    for (const ts::Shape& s : record->layers.front().shapes)
        for (const ts::Contour& c : s.contours) {
            out += c.open ? " (" : " [";
            auto first = c.nodes.begin();
            if (!c.open && c.nodes.size() > 1 && (first->flags & ts::Node::implied) &&
                std::all_of(std::next(first), c.nodes.end(), [](const ts::Node& n) { return n.kind == ts::Node::Off; }))
                ++first;
            for (auto it = first; it != c.nodes.end(); ++it) {
                const char kind = it->kind == ts::Node::Off ? 'f' : it->kind == ts::Node::Curve ? 'c' : 'n';
                out += std::to_string(int(it->point.x)) + ' ' + std::to_string(int(it->point.y)) + kind + ',';
            }
        }
    return out;
}

} // namespace

// Every glyph alone: the bytes and numbering from the font data equal those of the import, and a
// glyph written from its font data is still not imported afterwards.
TEST(ProjectFontDataWrite, GlyphBytesEqualThoseOfTheImport)
{
    for (const Font& f : kFonts) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(f.path))) << f.path << " missing: run scripts/install-deps.sh";
        OpenedFont font;
        ASSERT_TRUE(openFace(f, font));
        const std::vector<ts::Glyph*> glyphs = glyphsOf(font, f.glyphs);
        ASSERT_FALSE(glyphs.empty());
        int direct = 0, failures = 0;
        for (ts::Glyph* g : glyphs) {
            const ovGlyph glyph(g, font.package.get());
            ASSERT_TRUE(glyph.isValid());
            ASSERT_TRUE(glyph.needCompleteImport());
            Encoded fromData, imported;
            {
                Direct on(true);
                fromData = encode(glyph);
            }
            const bool wentDirect = glyph.needCompleteImport();
            if (wentDirect)
                ++direct;
            {
                Direct off(false);
                imported = encode(glyph);
            }
            EXPECT_FALSE(glyph.needCompleteImport());
            if (fromData.bytes != imported.bytes || fromData.numbered != imported.numbered) {
                if (++failures <= 5)
                    ADD_FAILURE() << "glyph " << g->name << (wentDirect ? " (direct)" : " (imported)") << ": "
                                  << fromData.bytes.size() << " bytes, " << fromData.numbered << " objects, against "
                                  << imported.bytes.size() << " bytes, " << imported.numbered << " objects";
            }
        }
        EXPECT_EQ(failures, 0);
        const double share = double(direct) / double(glyphs.size());
        EXPECT_GE(share, f.directAtLeast) << direct << " of " << glyphs.size();
        std::printf("[ direct   ] %s: %d of %zu glyphs (%.1f %%)\n", f.name, direct, glyphs.size(), 100.0 * share);
    }
}

// Whole saves on several threads and on one: the file written from the font data is the one the
// import writes. DejaVu Sans with shape data shared across and within glyphs, whose references
// carry the numbers of everything written before them, the glyphs from font data included.
TEST(ProjectFontDataWrite, SavesTheFileTheImportSaves)
{
    struct Case {
        const Font* font;
        bool shared;
    };
    const Case cases[] = {{&kFonts[0], true}, {&kFonts[1], false}, {&kFonts[2], false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font->name);
        const QString dir = freshDir("font_data_write");
        QByteArray files[2][2];
        for (const bool on : {true, false})
            for (const int threads : {1, 4}) {
                OpenedFont font;
                ASSERT_TRUE(openFace(*c.font, font));
                if (c.shared) {
                    // A's first shape data in a new shape of C, and C's twice in C.
                    const ovGlyph a = font.handle.findName(QStringLiteral("A"), false);
                    const ovGlyph cg = font.handle.findName(QStringLiteral("C"), false);
                    ASSERT_TRUE(a.isValid() && cg.isValid());
                    const ovLayer la = a.layers(true)->first(), lc = cg.layers(true)->first();
                    for (const ovLayer& from : {la, lc}) {
                        ovShape s = ovShape::createInstance();
                        s.setShapeData(from.shapes().first().shapeData());
                        lc.addShape(s);
                    }
                }
                Direct direct(on);
                Threads scope(threads);
                const QString path = dir + QStringLiteral("/%1-%2.ykc").arg(on).arg(threads);
                QString why;
                ASSERT_TRUE(save(font.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
                files[on][threads == 4] = savedstamps::blankStamps(readAll(path));
                ASSERT_FALSE(files[on][threads == 4].isEmpty());
            }
        EXPECT_TRUE(files[1][0] == files[0][0]) << "one thread";
        EXPECT_TRUE(files[1][1] == files[0][0]) << "four threads";
        EXPECT_TRUE(files[0][1] == files[0][0]) << "four threads, imported";
    }
}

// A file saved from the font data reopens with the outlines of the font data, and the saved
// font's glyphs are still not imported.
TEST(ProjectFontDataWrite, ReopensWithTheFontDataOutlines)
{
    for (const Font& f : {kFonts[0], kFonts[2]}) {
        SCOPED_TRACE(f.name);
        OpenedFont source;
        ASSERT_TRUE(openFace(f, source));
        const QString path = freshDir("font_data_reopen") + QStringLiteral("/font.ykc");
        QString why;
        {
            Threads scope(4);
            ASSERT_TRUE(save(source.handle, path, ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
        }
        // The glyphs the save wrote from their font data.
        std::vector<ts::Glyph*> direct;
        for (ts::Glyph* g : source.package->font->glyphs)
            if (ovGlyph(g, source.package.get()).needCompleteImport())
                direct.push_back(g);
        EXPECT_GT(direct.size(), source.package->font->glyphs.size() / 4);
        const ovPackage reopened = open(path, false, &why);
        ASSERT_TRUE(reopened.isValid()) << why.toStdString();
        for (ts::Glyph* g : direct) {
            const ovGlyph actual = reopened.findName(QString::fromStdString(g->name), false);
            ASSERT_TRUE(actual.isValid()) << g->name;
            EXPECT_EQ(outlines(actual), outlines(*g)) << g->name;
        }
    }
}
