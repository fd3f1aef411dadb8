// A BDF file opened through the import dispatcher becomes a model font of traced glyphs.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

namespace {

class BdfImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The name table is one object shared by the whole process, so it is loaded only if
        // nothing has filled it yet. The import needs it to turn character codes into glyph names.
        if (ts::Nametable::T.empty()) {
            std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
            ASSERT_TRUE(ts::Nametable::T.load(nam));
        }
    }
    // Puts the text into a directory of its own and remembers that directory for TearDown. Only
    // one is remembered, so a second call needs a TearDown in between or the first directory stays
    // behind.
    std::string write(const std::string& text) {
        char tmpl[] = "/tmp/bdf_import_XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array and not a literal.
        dir = ::mkdtemp(tmpl);
        const std::string path = dir + "/t.bdf";
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path) << text;
        return path;
    }
    void TearDown() override {
        if (!dir.empty()) {
            // rmdir removes only an empty directory, so the file has to go first.
            std::remove((dir + "/t.bdf").c_str());
            ::rmdir(dir.c_str());
        }
    }
    std::string dir;
};

// Looks only at the first code of each glyph and returns null when none matches.
const ts::Glyph* byUnicode(const ts::Font& f, unsigned u) {
    for (const ts::Glyph* g : f.glyphs)
        if (!g->unicodes.empty() && g->unicodes[0] == u)
            return g;
    return nullptr;
}

TEST_F(BdfImport, FontValuesAreScaledAndGlyphsTraced) {
    const std::string path = write(
        "STARTFONT 2.1\nFONT -t-Tiny-bold-i-normal--10-100-75-75-p-40-iso10646-1\nSIZE 10 75 75\n"
        "FONTBOUNDINGBOX 4 8 0 -2\nSTARTPROPERTIES 5\nFAMILY_NAME \"Tiny\"\nWEIGHT_NAME \"Bold\"\nSLANT \"I\"\n"
        "FONT_ASCENT 6\nX_HEIGHT 4\nENDPROPERTIES\nCHARS 2\n"
        // A 2 by 2 square one pixel right of the origin and one below the baseline.
        "STARTCHAR square\nENCODING 65\nDWIDTH 4 0\nBBX 2 2 1 -1\nBITMAP\nC0\nC0\nENDCHAR\n"
        "STARTCHAR space\nENCODING 32\nBBX 3 0 0 0\nBITMAP\nENDCHAR\nENDFONT\n");
    io::Parser p(path);
    ASSERT_TRUE(p.go());
    ASSERT_EQ(p.fonts.size(), 1u);
    ASSERT_EQ(p.styles.size(), 1u);
    const ts::Style& s = *p.styles[0];
    EXPECT_EQ(s.names.tfn, "Tiny");
    EXPECT_EQ(s.names.weight, "Bold");
    EXPECT_EQ(s.names.tsn, "Italic");
    EXPECT_TRUE(s.flags.italic);
    // One pixel is 1000 / 10 = 100 units at this point size, so the ascent of 6 becomes 600. The
    // descender comes from the bounding box, as there is no FONT_DESCENT.
    EXPECT_EQ(s.metrics.ascender, 600);
    EXPECT_EQ(s.metrics.descender, -200);
    EXPECT_EQ(s.metrics.xHeight, 400);
    EXPECT_EQ(p.fonts[0]->source.kind, io::skBdf);

    const ts::Glyph* a = byUnicode(*p.fonts[0], 65);
    ASSERT_TRUE(a);
    // The glyph is named after its code 65 and not after the name "square" in the file.
    EXPECT_EQ(a->name, "A");
    EXPECT_EQ(a->advanceWidth, 400);
    const ts::Layer* body = a->tsData()->findLayer("Regular", true);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->shapes.size(), 1u);
    ASSERT_EQ(body->shapes.front().contours.size(), 1u);
    const ts::Rect box = body->shapes.front().contours.front().boundingBox(ts::Matrix(), false);
    // The square starts one pixel right of the origin and is two wide: 100 to 300. It starts one
    // pixel below the baseline and is two high: -100 to 100.
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 300);
    EXPECT_EQ(box.bottom, -100);
    EXPECT_EQ(box.top, 100);

    const ts::Glyph* space = byUnicode(*p.fonts[0], 32);
    ASSERT_TRUE(space);
    // There is no DWIDTH for the space, so the box width of 3 pixels serves as its advance. With
    // no rows to trace, its layer exists but has no shapes.
    EXPECT_EQ(space->advanceWidth, 300);
    EXPECT_TRUE(space->tsData()->findLayer("Regular", true)->shapes.empty());
}

TEST_F(BdfImport, AFailedReadKeepsWhatCameBeforeAndNoHeaderGivesNothing) {
    // The second glyph fails because its BITMAP has no BBX before it. The complete glyph ahead of
    // it must survive, and the import as a whole must still succeed.
    io::Parser broken(write("STARTFONT 2.1\nFONT x\nSIZE 0 75 75\nCHARS 1\nSTARTCHAR uni0042\nENCODING 66\n"
                            "BBX 1 1 0 0\nDWIDTH 3 0\nBITMAP\n80\nENDCHAR\nSTARTCHAR b\nBITMAP\n"));
    ASSERT_TRUE(broken.go());
    ASSERT_EQ(broken.fonts.size(), 1u);
    // Without a FAMILY_NAME property the name from the FONT line is used.
    EXPECT_EQ(broken.styles[0]->names.tfn, "x");
    // A point size below 1 keeps the glyphs in pixels.
    const ts::Glyph* b = byUnicode(*broken.fonts[0], 0x42);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->advanceWidth, 3);
    // Called by hand because the next write replaces the remembered directory. The first file has
    // been read by then.
    TearDown();

    io::Parser none(write("not a bdf\n"));
    EXPECT_FALSE(none.go());
    EXPECT_TRUE(none.fonts.empty());
}

} // namespace
