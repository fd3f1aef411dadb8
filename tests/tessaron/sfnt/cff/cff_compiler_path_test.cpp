// The compiler path of the CFF writer: the table's glyphs go out as a Type 1 program and come back
// from CffBuilder. Checked against the own writer's table of the same glyphs (fontTools compares
// names, widths and outlines) and by OTS on the font that carries it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "cff_test_util.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/support/FileSystem.h"

namespace {

std::string const kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

struct CaptureLog {
    std::ostringstream text;
    std::streambuf* old;
    CaptureLog() : old(ts::eLog.rdbuf(text.rdbuf())) {}
    ~CaptureLog() { ts::eLog.rdbuf(old); }
};

std::string run(std::string const& command)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string tempPath(std::string const& name)
{
    return std::string(testing::TempDir()) + "cff_compiler_" + std::to_string(::getpid()) + "_" + name;
}

struct Written {
    std::string bytes;
    int16_t box[4] = {0, 0, 0, 0};
};

// The table written from `glyphs` (each given an added reference), through the compiler path or not.
Written write(cfftest::OpenFont& font, std::vector<ts::Glyph*> const& glyphs, bool compiler)
{
    ot::tCff w;
    w.file = font.file.get();
    w.names = font.cff->names;
    // The writer driver always hands over the style's PostScript name.
    w.names.psn = "Cantarell-Regular";
    w.flags = font.cff->flags;
    w.metrics = font.cff->metrics;
    w.hinting = font.cff->hinting;
    for (ts::Glyph* g : glyphs) {
        g->clone();
        w.glyphs.push_back(g);
    }
    w.setAdobe(compiler);
    auto* head = static_cast<ot::tHead*>(font.file->getTable(ot::Tag("head"), false));
    head->xMin = head->yMin = head->xMax = head->yMax = 0;
    w.recalc();
    std::ostringstream os;
    ot::Stream s(static_cast<std::ostream*>(&os));
    w.put(&s);
    Written r;
    r.bytes = os.str();
    r.box[0] = head->xMin, r.box[1] = head->yMin, r.box[2] = head->xMax, r.box[3] = head->yMax;
    return r;
}

std::string compare(std::string const& ours, std::string const& reference)
{
    std::string const a = tempPath("a.cff"), b = tempPath("b.cff");
    sfnttest::writeFile(a, ours);
    sfnttest::writeFile(b, reference);
    std::string verdict = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/cff_outline_compare.py " +
                              a + " " + b);
    std::remove(a.c_str());
    std::remove(b.c_str());
    return verdict;
}

// A font read by our OpenType reader and written again with PostScript outlines, through the
// compiler path or the own writer.
std::string rewrite(std::string const& path, bool compiler)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    std::ifstream in(path, std::ios::binary);
    ot::Parser reader(package, &in, 0, 0);
    if (!reader.go({})) return std::string();
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Writer writer(package, &out);
    ot::Writer::Settings settings;
    settings.cff = true;
    settings.adobe = compiler;
    settings.silent = true;
    settings.glyphNames = 1;
    settings.curveMode = 2;
    if (!writer.go(settings, false)) return std::string();
    return out.str();
}

} // namespace

// The whole writer with the compiler path on: OTS accepts the font, and fontTools finds the glyph
// order, names, widths and outlines of the font the own writer makes from the same Type 1 font
// (in a table of its own: the path was taken).
TEST(CffCompilerPath, WholeFontsWrittenAgain)
{
    struct Case {
        const char* name;
        const char* path;
    } const cases[] = {{"cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf"},
                       {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf"}};
    for (Case const& c : cases) {
        std::string const name = c.name;
        SCOPED_TRACE(name);
        std::string const compiled = rewrite(c.path, true), own = rewrite(c.path, false);
        ASSERT_FALSE(compiled.empty());
        ASSERT_FALSE(own.empty());
        std::string const a = tempPath(name + ".compiled.otf"), b = tempPath(name + ".own.otf");
        sfnttest::writeFile(a, compiled);
        sfnttest::writeFile(b, own);
        std::string const ots = run("ots-sanitize " + a + " /dev/null; echo rc=$?");
        EXPECT_NE(ots.find("rc=0"), std::string::npos) << ots;
        std::string const ca = tempPath(name + ".a.cff"), cb = tempPath(name + ".b.cff");
        EXPECT_EQ(sfnttest::python("from fontTools.ttLib import TTFont\n"
                                   "a = TTFont('" + a + "'); b = TTFont('" + b + "')\n"
                                   "print(a.getGlyphOrder() == b.getGlyphOrder(), a['maxp'].numGlyphs == len(a.getGlyphOrder()),\n"
                                   "      a.getTableData('CFF ') != b.getTableData('CFF '))\n"
                                   "open('" + ca + "', 'wb').write(a.getTableData('CFF '))\n"
                                   "open('" + cb + "', 'wb').write(b.getTableData('CFF '))\n"),
                  "True True True\n");
        std::string const verdict = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR +
                                        "/tools/cff_outline_compare.py " + ca + " " + cb);
        EXPECT_EQ(verdict.substr(0, 7), "glyphs ") << verdict;
        EXPECT_EQ(verdict.find('\n'), verdict.size() - 1) << verdict;
        for (std::string const& f : {a, b, ca, cb}) std::remove(f.c_str());
    }
}

// Cantarell's glyphs through the Type 1 text and the builder: the same names, widths and outlines
// as the own writer's table, a font OTS accepts, and the head box of the Type 1 writer.
TEST(CffCompilerPath, GivesTheGlyphsOfTheOwnWriter)
{
    cfftest::OpenFont font(kCantarell);
    ASSERT_NE(font.cff, nullptr);
    Written own = write(font, font.cff->glyphs, false);
    CaptureLog log;
    Written compiled = write(font, font.cff->glyphs, true);
    EXPECT_EQ(log.text.str(), "");
    ASSERT_GT(compiled.bytes.size(), 1000u);
    std::string const verdict = compare(compiled.bytes, own.bytes);
    EXPECT_EQ(verdict, "glyphs " + std::to_string(font.cff->glyphs.size()) + "\n");

    std::string const cffPath = tempPath("font.cff"), otf = tempPath("font.otf");
    sfnttest::writeFile(cffPath, compiled.bytes);
    EXPECT_EQ(sfnttest::python("from fontTools.ttLib import TTFont, newTable\n"
                               "f = TTFont('" + kCantarell + "')\n"
                               "t = newTable('CFF ')\n"
                               "t.decompile(open('" + cffPath + "', 'rb').read(), f)\n"
                               "f['CFF '] = t\n"
                               "f.save('" + otf + "')\n"
                               "print('ok')\n"),
              "ok\n");
    std::string const ots = run("ots-sanitize " + otf + " /dev/null; echo rc=$?");
    EXPECT_NE(ots.find("rc=0"), std::string::npos) << ots;
    // The box is the Type 1 writer's, the font's extent: the own writer's box (floor and ceil of
    // the same outlines) can only be as large.
    EXPECT_LE(compiled.box[0], compiled.box[2]);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(compiled.box[i], own.box[i], 1) << i;
    std::remove(cffPath.c_str());
    std::remove(otf.c_str());
}

// Glyph lists the Type 1 text would change (names respelt or renumbered, a nameless glyph dropped,
// .notdef moved to the front) keep the font's glyph indexes only through the own writer: its table
// is written, byte for byte.
TEST(CffCompilerPath, GlyphListsTheType1TextWouldChangeGoToTheOwnWriter)
{
    cfftest::OpenFont font(kCantarell);
    ASSERT_NE(font.cff, nullptr);
    std::vector<ts::Glyph*> const source(font.cff->glyphs.begin(), font.cff->glyphs.begin() + 12);
    auto named = [&](std::vector<std::string> const& names) {
        std::vector<ts::Glyph*> list;
        for (size_t i = 0; i < names.size(); ++i) {
            auto* g = new ts::Glyph;
            g->copyFrom(*source[i], true);
            g->setName(names[i]);
            list.push_back(g);
        }
        return list;
    };
    std::vector<std::vector<std::string>> const cases = {
        {".notdef", "a", "a-b"},      // respelt "aB"
        {".notdef", "a", "a"},        // renumbered "a.1"
        {".notdef", "a", ""},         // dropped
        {"a", ".notdef", "b"},        // moved
        {".notdef", "a", "1b"},       // respelt "_1b"
    };
    for (auto const& names : cases) {
        SCOPED_TRACE(names.back());
        std::vector<ts::Glyph*> list = named(names);
        Written own = write(font, list, false);
        Written compiled = write(font, list, true);
        EXPECT_EQ(compiled.bytes, own.bytes);
        for (ts::Glyph* g : list) g->remove();
    }
    // The same glyphs with names the text keeps take the compiler path: its table differs.
    std::vector<ts::Glyph*> list = named({".notdef", "a", "b_c.alt2"});
    Written own = write(font, list, false);
    Written compiled = write(font, list, true);
    EXPECT_NE(compiled.bytes, own.bytes);
    EXPECT_EQ(compare(compiled.bytes, own.bytes), "glyphs 3\n");
    for (ts::Glyph* g : list) g->remove();
}

// Subroutines are asked for only when the font is neither too large nor too complex; each refusal
// but the silent one leaves its warning in the log.
TEST(CffCompilerPath, SubroutineFlagsAndWarnings)
{
    struct Case {
        size_t glyphs;
        double nodes, contours;
        int maxNodes;
        bool asked;
        unsigned flags;
        const char* warning;
    } const cases[] = {
        {500, 40, 3, 200, true, 0x80001, ""},
        {69999, 1299.9, 174.9, 999, true, 0x80001, ""},
        {70000, 40, 3, 200, true, 0x80000, "Warning: there are too many glyphs in the font for the subrotinization\n"},
        {500, 40, 3, 1000, true, 0x80000, ""},
        {500, 40, 3, 10000, true, 0x80000,
         "Warning: font contains glyph which is too complex for the subrotinization\n"},
        {500, 1300, 3, 200, true, 0x80000, "Warning: glyphs are too complex for the subrotinization\n"},
        {500, 40, 175, 200, true, 0x80000, "Warning: glyphs are too complex for the subrotinization\n"},
        {70000, 1300, 175, 10000, false, 0x80000, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.glyphs) + " " + std::to_string(c.maxNodes));
        CaptureLog log;
        EXPECT_EQ(ot::CffImpl::kitFlags(c.glyphs, c.nodes, c.contours, c.maxNodes, c.asked), c.flags);
        EXPECT_EQ(log.text.str(), c.warning);
    }
}
