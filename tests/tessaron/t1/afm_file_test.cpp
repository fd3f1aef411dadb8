// AFM files: the writer's lines, the reader's tolerance, and fontTools' afmLib as a peer reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/t1/AFMData.h"

namespace {

// Writes metrics data as AFM text, reads AFM text into metrics data, and checks that the two
// agree. record() and afmOf() serve the writer test, which looks for whole blocks of lines, since
// order and blank lines count. The reader tests feed short texts with faults in them and look at
// what is kept and what loadAFM() returns. The last test takes an installed font through parser,
// data, writer and reader, and has Python read the same file.
t1::MetricsRecord record(std::string const& name, int code, double width)
{
    t1::MetricsRecord r;
    r.name = name;
    r.code = code;
    r.width = width;
    return r;
}

std::string afmOf(t1::AFMData& d)
{
    std::ostringstream out;
    d.write(&out, nullptr, nullptr);
    return out.str();
}

bool has(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

TEST(AFMFile, WriterLines)
{
    t1::AFMData d;
    d.italicAngle = -12.25;
    // The records are out of order on purpose. The writer sorts by code, puts the unencoded glyph
    // with -1 last and leaves out .notdef, hence a count of 3 for four records.
    d.records = {record("B", 66, 600), record("unenc", -1, 300), record(".notdef", 0, 250), record("A", 65, 722.4)};
    d.records.back().bbox = ts::Rect(15, 0, 706.5, 674);
    d.pairs = {ts::Pair("B", "A", -20), ts::Pair("A", "W", -30.6), ts::Pair("A", "V", -80)};
    std::string afm = afmOf(d);
    EXPECT_TRUE(has(afm, "ItalicAngle -12\n")) << afm;
    EXPECT_TRUE(has(afm, "StartCharMetrics 3\nC 65 ; WX 722 ; N A ; B 15 0 707 674 ;\nC 66 ; WX 600 ; N B ; B 0 0 0 0 ;\n"
                         "C -1 ; WX 300 ; N unenc ; B 0 0 0 0 ;\nEndCharMetrics\n"))
        << afm;
    // Pairs are sorted by first and then second glyph, with a blank line before each new first
    // glyph. Values are rounded, so -30.6 becomes -31.
    EXPECT_TRUE(has(afm, "StartKernPairs 3\n\nKPX A V -80\nKPX A W -31\n\nKPX B A -20\nEndKernPairs\n")) << afm;
    EXPECT_EQ(afm.substr(0, 21), "StartFontMetrics 2.0\n");
    EXPECT_TRUE(has(afm, "EncodingScheme AdobeStandardEncoding\n"));
    EXPECT_EQ(afm.substr(afm.size() - 15), "EndFontMetrics\n");
}

TEST(AFMFile, ReaderCases)
{
    // Each odd line tests one tolerance: a carriage return, keywords in lower case, an unknown
    // keyword, a record without a name and a box with only three numbers.
    std::string text =
        "StartFontMetrics 2.0\r\n"
        "comment copyright Some Foundry\n"
        "Comment UniqueID 4711\n"
        "FontName Test-Bold\n"
        "IsFixedPitch TRUE\n"
        "Ascender 720\n"
        "EncodingScheme FontSpecific\n"
        "Unknown keyword here\n"
        "StartCharMetrics 3\n"
        "C 010 ; WX 500 ; N eight ; B 10 20 5 400 ;\n"
        "C 65 ; WX 600 ; N A ; B 1 2 3 ;\n"
        "C 66 ; WX 600 ;\n"
        "EndCharMetrics\n"
        "StartKernPairs 4\n"
        "KPX A V 0\n"
        "\n"
        "KPX A W -50.7\n"
        "KPX A V\n"
        "KPX A Y -10\n"
        "EndKernPairs\n"
        "EndFontMetrics\n";
    std::istringstream in(text);
    t1::AFMData d;
    EXPECT_TRUE(t1::Parser::loadAFM(&in, d));
    EXPECT_EQ(d.notice, "Some Foundry");
    EXPECT_EQ(d.uniqueID, 4711u);
    EXPECT_EQ(d.fontName, "Test-Bold");
    EXPECT_TRUE(d.monospaced);
    EXPECT_EQ(d.ascender, 720);
    EXPECT_EQ(d.encodingType, 2);
    // Two of the three lines give records: the one without a name is dropped, the one with the
    // short box is kept with an empty box.
    ASSERT_EQ(d.records.size(), 2u);
    // A leading zero makes the code octal: 010 is 8.
    EXPECT_EQ(d.records.front().code, 8);
    // The box came with left 10 and right 5; the reader puts the edges in order.
    EXPECT_EQ(d.records.front().bbox.left, 5);
    EXPECT_EQ(d.records.front().bbox.right, 10);
    EXPECT_TRUE(d.records.back().bbox.isEmpty());
    // KPX A V 0 is dropped, KPX A V without a value ends the section.
    ASSERT_EQ(d.pairs.size(), 1u);
    EXPECT_EQ(d.pairs.front().second, "W");
    // The reader cuts off the fraction, -50.7 to -50, where the writer rounds.
    EXPECT_EQ(d.pairs.front().value, -50);
}

TEST(AFMFile, KerningSectionEnds)
{
    struct Case {
        std::string text;
        size_t pairs;
        bool complete;
    };
    // In turn: a last line without a line break still gives its pair, but the missing end makes
    // the result false; tabs in a KPX line end the section, so the next pair is lost too; a count
    // of 2 with one pair is accepted; a value that is no number makes the result false despite the
    // end line.
    std::vector<Case> cases = {
        {"StartKernPairs 1\nKPX T o -80", 1, false},
        {"StartKernPairs 2\nKPX\tA\tV\t-10\nKPX A W -5\nEndFontMetrics\n", 0, true},
        {"StartKernPairs 2\nKPX A W -5\nEndKernPairs\nEndFontMetrics\n", 1, true},
        {"StartFontMetrics 2.0\nAscender abc\nEndFontMetrics\n", 0, false},
    };
    for (auto const& c : cases) {
        std::istringstream in(c.text);
        t1::AFMData d;
        EXPECT_EQ(t1::Parser::loadAFM(&in, d), c.complete) << c.text;
        EXPECT_EQ(d.pairs.size(), c.pairs) << c.text;
        if (c.pairs == 1 && c.text.find("T o") != std::string::npos) EXPECT_EQ(d.pairs.front().value, -80);
    }
    std::istringstream empty;
    t1::AFMData d;
    // A stream that has already failed must be refused.
    empty.setstate(std::ios::failbit);
    EXPECT_FALSE(t1::Parser::loadAFM(&empty, d));
}

TEST(AFMFile, RoundTripAndFontTools)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto package = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    ot::Parser parser(*package, &in, 0, 0);
    // Also stops the test when the font is not installed, since nothing could then be parsed.
    ASSERT_TRUE(parser.go({}));
    // The kern table is not read into the kerning model by this reader: give the font a few pairs.
    package->font->kerning.setKerningValue("A", "V", -150, false);
    package->font->kerning.setKerningValue("T", "o", -200, false);
    package->font->kerning.setKerningValue("T", "a", -1, false); // rounds to 0 in a 1000-unit em
    t1::AFMData d(package.get(), nullptr);
    EXPECT_EQ(d.pairs.size(), 3u);
    std::string afm = afmOf(d);

    std::istringstream back(afm);
    t1::AFMData r;
    ASSERT_TRUE(t1::Parser::loadAFM(&back, r));
    EXPECT_EQ(r.fontName, d.fontName);
    EXPECT_EQ(r.ascender, d.ascender);
    EXPECT_EQ(r.descender, d.descender);
    EXPECT_EQ(r.capsHeight, d.capsHeight);
    // Counts the pairs that survive in the file. In this 2048-unit em the -1 becomes -0.49 and is
    // written as 0, which the reader drops: three pairs go in, two come back.
    size_t nonZero = 0;
    for (auto const& p : d.pairs)
        if (std::lround(p.value) != 0) ++nonZero;
    EXPECT_EQ(r.pairs.size(), nonZero);
    EXPECT_EQ(r.records.size() + 1, d.records.size()); // .notdef is not listed

    std::string path = std::string(testing::TempDir()) + "afm_" + std::to_string(::getpid()) + ".afm";
    std::ofstream(path) << afm;
    std::string script = "from fontTools import afmLib\n"
                         "import sys\n"
                         "a = afmLib.AFM(sys.argv[1])\n"
                         "print(a.FontName, a.Ascender, a.Descender, a.CapHeight, len(a.chars()), len(a._kerning))\n";
    std::string pyPath = path + ".py";
    std::ofstream(pyPath) << script;
    // Error output is joined to the normal output, so a Python failure appears in the comparison
    // below instead of vanishing.
    FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + pyPath + " " + path + " 2>&1").c_str(), "r");
    char buf[512] = {};
    std::string got;
    while (std::fgets(buf, sizeof buf, p)) got += buf;
    pclose(p);
    std::ostringstream want;
    want << d.fontName << " " << d.ascender << " " << d.descender << " " << d.capsHeight << " " << r.records.size() << " "
         << d.pairs.size() << "\n"; // afmLib keeps the pair of value 0 that our reader drops
    EXPECT_EQ(got, want.str());
    EXPECT_EQ(r.pairs.size(), 2u);
    // -150 * 1000 / 2048 is -73.2, rounded to -73.
    EXPECT_NE(afm.find("KPX A V -73\n"), std::string::npos);
    std::remove(path.c_str());
    std::remove(pyPath.c_str());
}

}  // namespace
