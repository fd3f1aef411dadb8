// Lumivera picture fonts: documents made here with embedded and file pictures (PNG and SVG), read
// into glyphs with their layers, placed pictures, advances, Unicode values and kerning.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Options.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/lmv/Parser.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/MimeBase64.h"
#include "tessaron/geometry/PngWriter.h"

#include "tessaron/fresh_package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Fresh = testpkg::FreshPackage;

// A 20 × 10 picture whose pixel (x, y) has red x and green y.
std::string png()
{
    // Both sides stay below 256, so a pixel's coordinates fit its red and green bytes unchanged,
    // and a test can tell from the first pixel of a crop where the crop began.
    int const w = 20, h = 10;
    std::vector<unsigned char> px(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[size_t((y * w + x) * 4)];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255;
        }
    std::ostringstream out;
    EXPECT_TRUE(xml::PngWriterImpl().go(px.data(), int(px.size()), w, h, &out));
    return out.str();
}

// Packs three bytes into a 24-bit value and writes it as four characters. Missing bytes count as
// zero: a last group of one byte ends in two '=' and a group of two bytes in one.
std::string base64(std::string const& bytes)
{
    static char const* const t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
        out += t[(v >> 18) & 63];
        out += t[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? t[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? t[v & 63] : '=';
        // The line break and its six spaces count in the size too. The first break comes at 76
        // characters and brings the size to 83; the next comes at 307, after 224 more. A reader
        // has to skip white space inside the data.
        if (out.size() % 77 == 76) out += "\n      "; // indented lines
    }
    return out;
}

// Lays out a temporary tree with the pictures in doc and secret.png one level above, so that a
// document in doc can try to reach outside its folder. The path ends in a slash because the tests
// append to it directly. The destructor deletes the whole tree, so a Folder has to outlive the
// reads from it and must not be copied.
struct Folder {
    std::string path;
    Folder()
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char tmpl[] = "/tmp/lmv_XXXXXX";
        path = std::string(::mkdtemp(tmpl)) + "/";
        ts::makedir(path + "doc");
        std::ofstream(path + "doc/pic.png", std::ios::binary) << png();
        std::ofstream(path + "doc/art.svg") << "<svg xmlns='http://www.w3.org/2000/svg'><rect x='0' y='0' width='4' height='4'/></svg>";
        std::ofstream(path + "secret.png", std::ios::binary) << png();
    }
    ~Folder() { ts::removedirectoryrecursively(path); }
};

// Parses from memory. base is the path the document is taken to have, and file references are
// looked up from its folder; the document itself need not exist on disk.
bool read(std::string const& doc, std::string const& base, Fresh& f, bool headerOnly = false)
{
    std::istringstream in(doc);
    lmv::LmvImport o;
    o.headerOnly = headerOnly;
    return lmv::Parser().go(&in, *f.package, base, o);
}

// Returns the first glyph of that name, or null. The pointer is good only as long as the package
// in f keeps the glyph.
ts::Glyph* glyph(Fresh& f, std::string const& name)
{
    for (ts::Glyph* g : f.package->font->glyphs)
        if (g->name == name) return g;
    return nullptr;
}

// The descender is given as a positive depth and is expected back as -250.
std::string const kHeader = "<header><family>Pic</family><style>Regular</style><upm>1000</upm>"
                            "<ascender>800</ascender><descender>250</descender></header>";

// attr goes in verbatim and picks the source, either embedded='...' or file='...'. Box and base
// are the same for each shape, so the tests vary only the resolution and the advance dx, which is
// counted in pixels.
std::string shape(std::string const& attr, int ppm, int dx)
{
    return "<shape " + attr + "><ppm v='" + std::to_string(ppm) + "'/><bbox x='2' y='1' width='4' height='3'/>"
           "<base x='1' y='8'/><delta x='" + std::to_string(dx) + "' y='0'/></shape>";
}

} // namespace

TEST(Lumivera, EmbeddedPhotoPlacedOnItsBase)
{
    Fresh f;
    // The shape refers to P1 while the data holds p1, so ids have to match without regard to
    // letter case.
    std::string const doc = "<font>" + kHeader +
                            "<glyph id='A'><image id='A' type='photo'>" + shape("embedded='P1'", 100, 60) +
                            "</image></glyph><map id='A' unc='0x41'/><map unc='66' id='A'/>"
                            "<data><photo><image id='p1'>\n      " + base64(png()) + "\n</image></photo></data></font>";
    ASSERT_TRUE(read(doc, "", f));
    ts::Style const& s = *f.package->style;
    EXPECT_EQ(s.metrics.ascender, 800);
    EXPECT_EQ(s.metrics.descender, -250);
    EXPECT_EQ(s.names.tfn, "Pic");
    // The document defines no .notdef, so one is added in front of A.
    ASSERT_EQ(f.package->font->glyphs.size(), 2u);
    EXPECT_EQ(f.package->font->glyphs.front()->name, ".notdef");
    EXPECT_EQ(f.package->font->glyphs.front()->advanceWidth, 200);
    ts::Glyph* a = glyph(f, "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->unicodes, std::vector<unsigned>{0x41}); // the map with its attributes swapped is ignored
    EXPECT_EQ(a->advanceWidth, 600);                    // 1000 × 60 / 100
    ts::TessaronData* d = a->tsData();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->layers.size(), 1u);
    EXPECT_EQ(d->layers.front().name, "Body");
    ASSERT_EQ(d->layers.front().shapes.size(), 1u);
    ts::Shape const& sh = d->layers.front().shapes.front();
    // The rectangle left at box x + base x, top at base y − box y − height: (3, 4), 4 × 3 pixels.
    ASSERT_EQ(sh.picture.width, 4u);
    ASSERT_EQ(sh.picture.height, 3u);
    EXPECT_EQ(sh.picture.row(0)[0], 3);
    EXPECT_EQ(sh.picture.row(0)[1], 4);
    ts::Matrix expect = ts::Matrix(1, 0, 0, 1, 2, -4);
    // 1000 units per em over 100 pixels per em makes 10 units a pixel; y is negative because
    // picture rows run downwards and font units upwards.
    expect *= ts::Matrix(10, 0, 0, -10, 0, 0);
    EXPECT_EQ(sh.matrix, expect);
}

TEST(Lumivera, LayersPerPictureSetAndFilePictures)
{
    Folder dir;
    Fresh f;
    std::string const doc = "<font>" + kHeader +
                            "<glyph id='B'>"
                            "<image type='photo' shift_x='10' shift_y='-5'>" + shape("file='PIC.png'", 96, 0) +
                            shape("file='pic.png'", 0, 0) + "</image>"
                            "<image type='photo'>" + shape("file='pic.png'", 24, 0) + "</image>"
                            "<image type='svg' id='art'>" + shape("file='art.svg'", 100, 0) + "</image>"
                            "</glyph><glyph id='.notdef'/><glyph id='C'>"
                            "<image type='photo'>" + shape("file='../secret.png'", 10, 0) + "</image></glyph>"
                            "<pair left='B' right='C' x='-30'/></font>";
    ASSERT_TRUE(read(doc, dir.path + "doc/font.lmv", f));
    // The document's own .notdef stands second but ends up first, and no extra one is added: B,
    // .notdef and C make three.
    ASSERT_EQ(f.package->font->glyphs.size(), 3u);
    EXPECT_EQ(f.package->font->glyphs.front()->advanceWidth, 0); // its own definition, no pictures
    ts::Glyph* b = glyph(f, "B");
    ASSERT_TRUE(b && b->tsData());
    auto const& layers = b->tsData()->layers;
    ASSERT_EQ(layers.size(), 3u);
    auto it = layers.begin();
    // A photo layer without an id is named after its resolution, here that of the shape with 96
    // and not of the one with 0. The svg layer further down is named by its id.
    EXPECT_EQ(it->name, "ppm.96");
    EXPECT_FALSE(it->visible);
    EXPECT_FALSE(it->active);
    // shift_x and shift_y become the translation of the layer's matrix.
    EXPECT_EQ(it->matrix, ts::Matrix(1, 0, 0, 1, 10, -5));
    // Both shapes name one file: the one sorted second, in other letter case, shares the picture.
    ASSERT_EQ(it->shapes.size(), 2u);
    EXPECT_EQ(it->shapes.front().picture.width, 4u);
    EXPECT_EQ(it->shapes.back().picture.width, 4u);
    ++it;
    EXPECT_EQ(it->name, "ppm.24");
    ++it;
    EXPECT_EQ(it->name, "art");
    EXPECT_TRUE(it->active);
    ASSERT_EQ(it->shapes.size(), 1u);
    EXPECT_FALSE(it->shapes.front().svg.empty()); // a plain document stays an SVG shape

    // A reference that leaves the document's folder opens nothing: an empty placed shape.
    ts::Glyph* c = glyph(f, "C");
    ASSERT_TRUE(c && c->tsData());
    ASSERT_EQ(c->tsData()->layers.front().shapes.size(), 1u);
    EXPECT_TRUE(c->tsData()->layers.front().shapes.front().picture.empty());
}

TEST(Lumivera, InlineSvgAndHeaderOnly)
{
    std::string const doc = "<font>" + kHeader +
                            "<glyph id='D'><image type='svg' id='s1'>" + shape("embedded='S1'", 50, 25) +
                            "</image></glyph><map id='D' unc='0101'/>"
                            "<data><image id='s1' type='svg'><path d='M0 0 L10 0 L10 10 Z' title='a&lt;b'/></image></data></font>";
    Fresh f;
    ASSERT_TRUE(read(doc, "", f));
    ts::Glyph* d = glyph(f, "D");
    ASSERT_TRUE(d && d->tsData());
    // The leading zero makes the value octal: 0101 is 64 + 1 = 65, which is 0x41.
    EXPECT_EQ(d->unicodes, std::vector<unsigned>{0x41});
    // 1000 × 25 / 50.
    EXPECT_EQ(d->advanceWidth, 500);
    auto const& shapes = d->tsData()->layers.front().shapes;
    ASSERT_EQ(shapes.size(), 1u);
    // The inline path is turned into a contour, unlike the rect of art.svg in the test above,
    // which is kept as SVG.
    EXPECT_EQ(shapes.front().contours.size(), 1u);

    Fresh h;
    // With headerOnly the advance and the placed shape are still made, but the shape stays without
    // contours.
    ASSERT_TRUE(read(doc, "", h, true));
    ts::Glyph* e = glyph(h, "D");
    ASSERT_TRUE(e && e->tsData());
    EXPECT_EQ(e->advanceWidth, 500);
    ASSERT_EQ(e->tsData()->layers.front().shapes.size(), 1u);
    EXPECT_TRUE(e->tsData()->layers.front().shapes.front().contours.empty());
}

TEST(Lumivera, MalformedDocumentsFail)
{
    Fresh f;
    EXPECT_FALSE(read("<font><glyph id='A'>", "", f));
    // The document breaks off after glyph A was opened, so this checks that a failed read leaves
    // no half-read glyph in the font.
    EXPECT_TRUE(f.package->font->glyphs.empty());
    std::istringstream bad;
    bad.setstate(std::ios::failbit);
    EXPECT_FALSE(lmv::Parser().go(&bad, *f.package, "", {}));
}

TEST(Lumivera, TheDispatcherOpensLmvDocuments)
{
    Folder dir;
    std::string const file = dir.path + "doc/font.lmv";
    // The dispatcher is given a file name and not a stream, so here the document has to be on
    // disk, beside the picture it refers to.
    std::ofstream(file) << "<font>" << kHeader << "<glyph id='B'><image type='photo'>" << shape("file='pic.png'", 100, 50)
                        << "</image></glyph></font>";
    ts::Options o;
    io::Parser parser;
    parser.setFileName(file);
    ASSERT_TRUE(parser.go(&o, true));
    ASSERT_EQ(parser.packages.size(), 1u);
    // font and b are raw pointers into a package held by the parser, so they are read before
    // done() is called.
    ts::Font* font = parser.packages[0]->font;
    ASSERT_EQ(font->glyphs.size(), 2u);
    ts::Glyph* b = font->glyphs.back();
    ASSERT_TRUE(b->tsData());
    EXPECT_EQ(b->tsData()->layers.front().shapes.front().picture.width, 4u);
    parser.done();
}
