// Type 1 programs written from real fonts, checked by t1lint, t1disasm, fontTools, FreeType and
// FontForge.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/t1/Writer.h"

namespace {

// Standard error is merged into the result, so comparing it with an empty string also catches
// warnings.
std::string run(std::string const& command)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A non-zero status adds a line of its own, so a tool that fails without printing still
    // doesn't compare equal to "".
    int rc = pclose(p);
    if (rc != 0) out += "\n[exit " + std::to_string(rc) + "]";
    return out;
}

struct Loaded {
    std::unique_ptr<ts::Package> package;
    bool ok = false;
};

Loaded load(std::string const& path)
{
    Loaded l;
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    // The package takes the new style and font first, and the two `remove()` calls then give up
    // the local claim; the test goes on using both through the package, so this order matters.
    l.package = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    std::ifstream in(path, std::ios::binary);
    ot::Parser parser(*l.package, &in, 0, 0);
    l.ok = parser.go({});
    return l;
}

std::string tempPath(std::string const& name)
{
    // The process id keeps test processes running at the same time from writing to each other's
    // files.
    return std::string(testing::TempDir()) + "t1w_" + std::to_string(::getpid()) + "_" + name;
}

struct FontCase {
    std::string path;
    double tolerance; // bounds: exact for cubic sources, rounding for quadratic ones
    bool replacement; // hint replacement (the source's, or the autohinter's for glyphs without hints), so
                      // Subrs holds more than the five standard ones
    bool seac;        // accented composites become seac
};

// GoogleTest finds this by argument-dependent lookup and prints the font path as the parameter
// instead of a dump of the struct's bytes.
void PrintTo(FontCase const& c, std::ostream* os) { *os << c.path; }

class T1WriterFonts : public testing::TestWithParam<FontCase> {};

TEST_P(T1WriterFonts, OraclesAgree)
{
    FontCase const c = GetParam();
    Loaded src = load(c.path);
    ASSERT_TRUE(src.ok);
    std::string pfb = tempPath("font.pfb");
    {
        // The inner scope closes and flushes the file before the external tools open it.
        std::ofstream out(pfb, std::ios::binary);
        t1::Writer w(*src.package, &out);
        ts::Options::T1Export options;
        ASSERT_TRUE(w.go(options));
        EXPECT_FALSE(w.bbox().isEmpty());
        EXPECT_GT(w.avgNodesCount(), 0);
    }
    EXPECT_EQ(run("t1lint " + pfb), "");
    std::string disasm = run("t1disasm " + pfb);
    EXPECT_NE(disasm.find("/CharStrings"), std::string::npos);
    EXPECT_NE(disasm.find("hsbw"), std::string::npos);

    // The script gets the source font, the written font and the tolerance as text, 0.5 arriving as
    // "0.500000".
    std::string compare = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_TEST_DATA_DIR + "/t1/t1_compare.py " + c.path +
                              " " + pfb + " " + std::to_string(c.tolerance));
    EXPECT_EQ(compare.substr(0, 3), "ok\n") << compare;
    int glyphs = 0, seac = 0, subrs = 0;
    std::sscanf(compare.c_str() + compare.find("glyphs"), "glyphs %d seac %d subrs %d", &glyphs, &seac, &subrs);
    EXPECT_EQ(subrs > 5, c.replacement) << compare;
    EXPECT_EQ(seac > 0, c.seac) << compare;
    // Othersubr 3 called with one argument is the hint replacement call, so its presence in the
    // disassembly backs up the subroutine count.
    if (c.replacement) EXPECT_NE(disasm.find("1 3 callothersubr"), std::string::npos);

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, pfb.c_str(), 0, &face), 0);
    int failures = 0;
    // Loading without scaling gives outlines in font units, so no character size has to be set
    // first.
    for (long g = 0; g < face->num_glyphs; ++g)
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) ++failures;
    EXPECT_EQ(failures, 0);
    // The writer adds a `.notdef` when the source has none: 100 glyphs without one must come out
    // as 101, while 100 including one stay 100.
    EXPECT_EQ(face->num_glyphs, static_cast<long>(src.package->font->glyphs.size()) + 1 -
                                    (src.package->font->findName(".notdef") ? 1 : 0));
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // The line breaks are real newlines inside the shell's double quotes. With `-c`, `sys.argv[1]`
    // is the first argument after the program text, here the PFB path.
    std::string ff = run(std::string(ORVANTA_PYTHON) + " -c \"import fontforge,sys\n"
                         "f=fontforge.open(sys.argv[1])\n"
                         "print(len([g for g in f.glyphs()]), f.fontname)\" " + pfb);
    // A source without a PostScript name is expected to be written as "Untitled".
    EXPECT_NE(ff.find(src.package->style->names.psn.empty() ? "Untitled" : src.package->style->names.psn),
              std::string::npos)
        << ff;
    std::remove(pfb.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fonts, T1WriterFonts,
                         testing::Values(FontCase{"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0.5, true, false},
                                         FontCase{"/usr/share/fonts/opentype/inter/Inter-Regular.otf", 0.5, true, false},
                                         FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1.5, true, true}));

}  // namespace
