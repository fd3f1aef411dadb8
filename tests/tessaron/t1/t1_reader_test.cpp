// The Type 1 reader on URW fonts in their three forms, compared with fontTools' t1Lib, and on
// small programs that show the tokenizer, the dictionaries and the interpreter at work.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "t1_outline_text.h"
#include "tessaron/fresh_package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

using sfnttest::python;
using sfnttest::readFile;
using sfnttest::writeFile;

namespace {

using Fresh = testpkg::FreshPackage;

// The process id in the name keeps test processes that run at the same time apart.
std::string tempPath(std::string const& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// Rounds to two decimals and drops trailing zeros, as n() in the script does, so 500 prints as
// "500" and 0.5 as "0.5". The two must stay alike because their output is compared as text.
std::string num(double v)
{
    std::ostringstream s;
    s << std::round(v * 100) / 100;
    return s.str();
}

// Glyph by glyph: name, width, outline as pen operations, distinct hints, components; the same text
// the fontTools script below prints.
std::string describe(ts::Font& font)
{
    // Writes one line per glyph. withoutSeac() and the line comparison depend on that, so nothing
    // may add a line break within a glyph.
    std::ostringstream out;
    for (ts::Glyph* g : font.glyphs) {
        out << g->name << ' ' << num(g->advanceWidth);
        // A composite is described by its component names and offsets, and its line ends here
        // without outline or hints.
        if (!g->components.empty()) {
            out << " seac";
            for (auto const& c : g->components)
                out << ' ' << c.name << '@' << num(c.matrix.xOffset) << ',' << num(c.matrix.yOffset);
            out << '\n';
            continue;
        }
        ts::Layer const* l = g->tsData() ? g->tsData()->bodyLayer() : nullptr;
        if (l) {
            for (auto const& s : l->shapes)
                for (auto const& c : s.contours) {
                    // A contour of a single node is a move that draws nothing.
                    if (c.nodes.size() < 2) continue;
                    bool first = true;
                    for (auto const& n : c.nodes) {
                        // The first node is written as M whatever its kind. Control points become
                        // C and a curve's end point L, which is how the script splits a curveTo:
                        // its first two points as C, the third as L.
                        out << (first ? " M" : n.kind == ts::Node::Curve ? " C" : " L") << num(n.point.x) << ','
                            << num(n.point.y);
                        first = false;
                    }
                    out << " Z";
                }
            // The H is written even when no hints follow, as in the script. A glyph without a body
            // layer ends after its width, matching the script's line for a glyph that draws
            // nothing.
            out << " H";
            for (auto const& h : l->hints) out << ' ' << (h.horizontal ? 'h' : 'v') << num(h.v) << ':' << num(h.dv);
        }
        out << '\n';
    }
    return out.str();
}

// The script runs the charstrings a second time just for hints. It adds the side bearing to stem
// positions, keeps a repeated stem once and takes hstem3 pairs last first, the order in which our
// reader stores them. Othersubr 3 leaves its argument on the stack, so pop has nothing to do and
// callsubr finds the subroutine number. Seac glyphs are skipped.
std::string const kOracle = R"PY(
import sys
from fontTools.t1Lib import T1Font
from fontTools.pens.recordingPen import RecordingPen
f = T1Font(sys.argv[1]); f.parse()
font = f.font
cs = font['CharStrings']; subrs = font['Private'].get('Subrs', [])
def n(v):
    r = round(v * 100) / 100
    return ('%d' % r) if r == int(r) else ('%g' % r)
def hints(prog, sb, st, out, depth=0):
    for tok in prog:
        if not isinstance(tok, str): st.append(tok); continue
        if tok == 'hsbw': sb[:] = [st[-2], 0]; del st[-2:]
        elif tok == 'sbw': sb[:] = [st[-4], st[-3]]; del st[-4:]
        elif tok in ('hstem', 'vstem'):
            h = tok == 'hstem'; v, d = st[-2:]; del st[-2:]
            k = (h, v + (sb[1] if h else sb[0]), d)
            if k not in out: out.append(k)
        elif tok in ('hstem3', 'vstem3'):
            h = tok == 'hstem3'; a = st[-6:]; del st[-6:]
            for i in (4, 2, 0):
                k = (h, a[i] + (sb[1] if h else sb[0]), a[i + 1])
                if k not in out: out.append(k)
        elif tok == 'callsubr':
            s = subrs[st.pop()]; s.decompile(); hints(s.program, sb, st, out, depth + 1)
        elif tok == 'callothersubr':
            num = st.pop(); cnt = st.pop(); args = st[len(st) - cnt:]; del st[len(st) - cnt:]
            if num == 3: st.append(args[0])
        elif tok in ('pop', 'dotsection'): pass
        elif tok in ('return', 'endchar'): return
        else: del st[:]
for name in cs.keys():
    g = cs[name]; g.decompile()
    prog = g.program
    if 'seac' in prog:
        continue
    p = RecordingPen(); cs[name].draw(p)
    if not p.value:
        print(name, n(g.width)); continue
    line = [name, n(g.width)]
    for op, pts in p.value:
        if op == 'moveTo': line.append('M%s,%s' % (n(pts[0][0]), n(pts[0][1])))
        elif op == 'lineTo': line.append('L%s,%s' % (n(pts[0][0]), n(pts[0][1])))
        elif op == 'curveTo': line.append(' '.join(('C%s,%s' if i < 2 else 'L%s,%s') % (n(x), n(y)) for i, (x, y) in enumerate(pts)))
        elif op == 'closePath': line.append('Z')
    out = []; hints(prog, [0, 0], [], out)
    line.append('H')
    line += ['%s%s:%s' % ('h' if h else 'v', n(v), n(d)) for h, v, d in out]
    print(' '.join(line))
)PY";

// Our description without the seac glyphs, which fontTools draws decomposed.
std::string withoutSeac(std::string const& text)
{
    // Looks for " seac" with its leading space, the mark that describe() puts after the width.
    // Other lines are copied unchanged and in order.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find(" seac") == std::string::npos) out += line + "\n";
    return out;
}

// Reads a font into the package of f. An error of the reader is reported with its code as a test
// failure and gives false, so callers can simply assert the result.
bool readFont(std::string const& path, Fresh& f)
{
    std::istringstream is(readFile(path));
    t1::Parser p(*f.package, &is);
    try {
        return p.go(ts::Options::T1Import());
    } catch (t1::Exception const& e) {
        ADD_FAILURE() << path << ": error " << e.code;
        return false;
    }
}

// The fonts come from the system, so the tests that use this path need the URW base 35 fonts
// installed there.
std::string const kUrw = "/usr/share/fonts/type1/urw-base35/";

} // namespace

TEST(T1Reader, UrwFontsMatchFontToolsInEveryForm)
{
    std::string const script = tempPath("t1oracle.py");
    writeFile(script, kOracle);
    for (char const* name : {"C059-Roman", "P052-Roman", "URWBookman-Light", "NimbusMonoPS-Regular"}) {
        // The installed .t1 file is the source for both other forms. The PFB is written by
        // fontTools; the PFA is cut from the PFB's segments, text ones (type 1) copied and binary
        // ones written as hexadecimal, 32 bytes to a line.
        std::string const src = kUrw + name + ".t1";
        std::string const pfa = tempPath(std::string(name) + ".pfa"), pfb = tempPath(std::string(name) + ".pfb");
        // fontTools splits the program into its segments; the PFA is its hexadecimal form.
        python("from fontTools.t1Lib import T1Font, readPFB\n"
               "T1Font('" + src + "').saveAs('" + pfb + "', 'PFB')\n"
               "data = open('" + pfb + "', 'rb').read()\n"
               "out = b''; i = 0\n"
               "while i < len(data) and data[i + 1] != 3:\n"
               "    n = int.from_bytes(data[i + 2:i + 6], 'little'); seg = data[i + 6:i + 6 + n]\n"
               "    out += seg if data[i + 1] == 1 else b'\\n'.join(seg[k:k + 32].hex().encode() for k in range(0, len(seg), 32)) + b'\\n'\n"
               "    i += 6 + n\n"
               "open('" + pfa + "', 'wb').write(out)\n");
        std::string expected;
        {
            // Collects what the script prints. The output is longer than one buffer may hold, so
            // it is read until fread returns nothing.
            FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + script + " " + src).c_str(), "r");
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) expected.append(buf, n);
            pclose(p);
        }
        // If the script fails it may print nothing; the test stops here with the font's name
        // instead of reporting every glyph as different.
        ASSERT_FALSE(expected.empty()) << name;
        std::string first;
        // The installed file comes first, because its description becomes the standard for the
        // other two.
        for (std::string const& path : {src, pfa, pfb}) {
            Fresh f;
            ASSERT_TRUE(readFont(path, f)) << path;
            std::string const got = describe(*f.package->font);
            if (first.empty()) {
                first = got;
                // The composites are removed on our side because the script doesn't print them.
                sfnttest::expectSameLines(withoutSeac(got), expected, name);
            } else {
                // The two other forms are compared with composites included, so seac glyphs are
                // checked here although the script leaves them out.
                EXPECT_EQ(got, first) << path << " reads as the original does";
            }
        }
    }
}

TEST(T1Reader, SeacAccentsBecomeComponentsAndNamesAndMetricsArrive)
{
    Fresh f;
    ASSERT_TRUE(readFont(kUrw + "C059-Roman.t1", f));
    ts::Font& font = *f.package->font;
    ts::Glyph* aacute = nullptr;
    for (ts::Glyph* g : font.glyphs)
        if (g->name == "Aacute") aacute = g;
    ASSERT_NE(aacute, nullptr);
    // fontTools tells which accented glyphs are built with seac and from what.
    std::string const verdict = python(
        "from fontTools.t1Lib import T1Font\n"
        "f = T1Font('" + kUrw + "C059-Roman.t1'); f.parse()\n"
        "g = f.font['CharStrings']['Aacute']; g.decompile(); print('seac' in g.program)\n");
    // How the installed font builds Aacute is up to that font. The components are checked just
    // when its charstring uses seac; the code point below is checked in either case.
    if (verdict == "True\n") {
        ASSERT_EQ(aacute->components.size(), 2u);
        EXPECT_EQ(aacute->components.front().name, "A");
        EXPECT_EQ(aacute->components.back().name, "acute");
    }
    EXPECT_FALSE(aacute->unicodes.empty());
    // The code point is not in the outline: Aacute is U+00C1, the value its name stands for.
    EXPECT_EQ(aacute->unicodes.front(), 0xC1u);
    ts::Style& s = *f.package->style;
    EXPECT_EQ(s.metrics.upm, 1000);
    EXPECT_FALSE(font.hinting.t1zones.empty());
    EXPECT_FALSE(s.names.dict["copyright"].empty());
}

// A slash ends the token before it, so two names need no space between them. Brackets and braces
// are tokens of their own. A comment is one token up to the line end, braces included.
TEST(T1Reader, TokenizerCutsTheText)
{
    struct Case {
        char const* text;
        std::vector<std::string> tokens;
    } const cases[] = {
        {"/FontName/Sample-Regular def", {"/FontName", "/Sample-Regular", "def"}},
        {"[1 2]", {"[", "1", "2", "]"}},
        {"% comment {x}\nnext", {"% comment {x}", "next"}},
        {"{dup}bind", {"{", "dup", "}", "bind"}},
    };
    for (auto const& c : cases) {
        std::istringstream is(c.text);
        // Cutting tokens needs no package, so none is given.
        t1::T1Parser p(nullptr, &is);
        std::vector<std::string> got;
        std::string t;
        while (p.readToken(t)) got.push_back(t);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

TEST(T1Reader, ValueReaders)
{
    {
        std::istringstream is("(a\\(b\\)c) (x\\101y) (tab\\there) (nest (ed)) (\xA9)");
        t1::T1Parser p(nullptr, &is);
        std::string s;
        // The strings are read one after another from the same stream. Escaped parentheses lose
        // their backslash, octal \101 is 65 or "A", and balanced inner parentheses stay part of
        // the string instead of ending it.
        for (char const* want : {"a(b)c", "xAy", "tab\there", "nest (ed)", " "}) {
            ASSERT_TRUE(p.readString(s));
            EXPECT_EQ(s, want);
        }
    }
    {
        std::istringstream is("8#17 16#ff 12 -3.5 true FALSE maybe");
        t1::T1Parser p(nullptr, &is);
        // Numbers may carry a radix: 8#17 is 8 + 7 = 15 and 16#ff is 255.
        EXPECT_EQ(p.readInteger(), 15);
        EXPECT_EQ(p.readInteger(), 255);
        EXPECT_EQ(p.readInteger(), 12);
        EXPECT_EQ(p.readDouble(), -3.5);
        EXPECT_TRUE(p.readBool());
        // Upper case is accepted for booleans; a word that is neither true nor false throws 4005.
        EXPECT_FALSE(p.readBool());
        int code = 0;
        try {
            p.readBool();
        } catch (t1::Exception const& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 4005);
    }
    {
        std::istringstream is("[[1 2] [3 4] [5 6]] [1 2 3 4]");
        t1::T1Parser p(nullptr, &is);
        std::vector<int32_t> v;
        int32_t counts[16];
        // Nested arrays are flattened into v, and counts keeps the shape: three rows of two
        // numbers make six values with counts 3 and 2.
        ASSERT_TRUE(p.readArray(&v, nullptr, counts));
        EXPECT_EQ(v.size(), 6u);
        EXPECT_EQ(counts[0], 3);
        EXPECT_EQ(counts[1], 2);
        p.readArray(&v, nullptr, counts);
        // Four values, not ten: the second call replaces what the first left in v.
        EXPECT_EQ(v.size(), 4u);
        EXPECT_EQ(counts[0], 4);
    }
}

TEST(T1Reader, ImportDispatcherOpensTypeOneFontsWithTheirMetrics)
{
    // The metrics file has the same base name as the font and lies beside it; the parser is given
    // the font's name alone.
    std::string const pfa = tempPath("Dispatch.pfa"), afm = tempPath("Dispatch.afm");
    writeFile(pfa, readFile(kUrw + "C059-Roman.t1"));
    writeFile(afm, readFile(kUrw + "C059-Roman.afm"));
    ts::Options o;
    io::Parser p;
    p.setFileName(pfa);
    ASSERT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.packages.size(), 1u);
    ts::Package* pk = p.packages[0];
    // The exact glyph count belongs to the installed C059-Roman, so another release of that font
    // may need another number.
    EXPECT_EQ(pk->font->glyphs.size(), 855u);
    EXPECT_EQ(pk->style->names.psn, "C059-Roman");
    EXPECT_FALSE(pk->style->names.tfn.empty());
    // Called after the last use of pk, which comes from this parser.
    p.done();
}

TEST(T1Reader, FreeTypeDrawsTheSameOutlines)
{
    Fresh f;
    std::string const path = kUrw + "URWBookman-Light.t1";
    ASSERT_TRUE(readFont(path, f));
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    int compared = 0;
    for (ts::Glyph* g : f.package->font->glyphs) {
        // Composites are passed over because ours hold references to other glyphs, while FreeType
        // delivers the finished outline. Glyphs without a body have nothing to compare.
        if (!g->components.empty() || !g->tsData() || !g->tsData()->bodyLayer()) continue;
        FT_UInt const index = FT_Get_Name_Index(face, const_cast<char*>(g->name.c_str()));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
        EXPECT_EQ(t1test::outlineText(*g->tsData()->bodyLayer()), t1test::outlineText(face->glyph->outline)) << g->name;
        ++compared;
    }
    // The loop skips glyphs for several reasons and would also pass if it skipped them all; this
    // count shows that a real comparison took place.
    EXPECT_GT(compared, 300);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
