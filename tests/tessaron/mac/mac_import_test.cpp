// The import dispatcher opens Mac font files: TrueType suitcases in every container, and a family
// whose PostScript font lives in an LWFN file beside it, with the family's names and kerning.
#include "tessaron/core/Font.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/mac/Fond.h"
#include "tessaron/mac/Lwfn.h"
#include "tessaron/mac/ResourceFork.h"

#include "mac_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mactest;

namespace {

std::vector<std::string> fontNames(io::Parser& p)
{
    std::vector<std::string> v;
    for (ts::Style* s : p.styles) v.push_back(s->names.psn);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(MacImport, SuitcasesInEveryContainer)
{
    std::string const fork = readFile(fixture() + "/ttf.dfont");
    std::string const dir = tempDir("import_suitcase");
    std::vector<std::pair<std::string, std::string>> const files = {
        {"Family.dfont", fork},
        {"Family.bin", readFile(fixture() + "/ttf.bin")},
        {"Family.hqx", binHex("FFIL", "DMOV", "", fork)},
        {"Family.single", appleFile(0x00051600, {{2, fork}})},
    };
    for (auto const& f : files) {
        SCOPED_TRACE(f.first);
        writeFile(dir + f.first, f.second);
        ts::Options o;
        io::Parser p;
        p.setFileName(dir + f.first);
        ASSERT_TRUE(p.go(&o, true));
        EXPECT_EQ(fontNames(p), (std::vector<std::string>{"LiberationSans", "LiberationSans-Bold"}));
        for (ts::Font* font : p.fonts) {
            EXPECT_EQ(font->source.kind, io::skMacSfnt);
            EXPECT_EQ(font->glyphs.size(), 96u);
            // ufond lists the sfnt resources before the family: they are read plain, once.
            EXPECT_EQ(font->source.fondId, 0);
        }
        p.done();
    }

    // Written again the family comes first, and its fonts carry their FOND ids.
    std::istringstream is(fork);
    WholeFork whole;
    ASSERT_TRUE(whole.load(&is, true));
    std::stringstream saved;
    ASSERT_TRUE(whole.save(&saved));
    writeFile(dir + "Again.dfont", saved.str());
    ts::Options o;
    io::Parser p;
    p.setFileName(dir + "Again.dfont");
    ASSERT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.fonts.size(), 2u);
    for (ts::Font* font : p.fonts) EXPECT_GE(uint16_t(font->source.fondId), 13171);
    EXPECT_EQ(p.fonts[0]->source.path, dir + "LiberSan.ttf");
    p.done();
}

// A suitcase of one bitmap size and a FOND naming the PostScript font "Century", whose LWFN file
// lies beside it as MacBinary.
void writeFamily(std::string const& dir)
{
    std::istringstream pfb(readFile(fixture() + "/C059-Roman.pfb"));
    mac::ResourceFork lwfn;
    ASSERT_TRUE(mac::Lwfn::PFBtoFork(&pfb, lwfn));
    std::stringstream lwfnBytes;
    ASSERT_TRUE(lwfn.save(&lwfnBytes));
    writeFile(dir + "Centu.bin", macBinaryFile("LWFN", "ZPNX", "", lwfnBytes.str()));

    mac::ResourceFork suitcase;
    auto* fond = new mac::Fond(&suitcase);
    fond->name = "Century";
    fond->familyName = "Century";
    fond->ascent = 0x0C00;
    fond->descent = -0x0400;
    mac::FontEntry bitmap;
    bitmap.size = 12;
    bitmap.resourceId = 500;
    bitmap.kernPairs = {{'A', 'V', -2048}, {'T', 'o', 0}};
    fond->entries.push_back(bitmap);
    mac::FontEntry type1;
    type1.type = mac::FontEntry::ftType1;
    type1.fontName = "Century";
    fond->entries.push_back(type1);
    suitcase.resources.push_back(fond);
    std::stringstream bytes;
    ASSERT_TRUE(suitcase.save(&bytes));
    writeFile(dir + "Century.dfont", bytes.str());
}

TEST(MacImport, FamilyWithItsPostScriptFont)
{
    std::string const dir = tempDir("import_family");
    writeFamily(dir);
    ts::Options o;
    io::Parser p;
    p.setFileName(dir + "Century.dfont");
    ASSERT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.fonts.size(), 1u);
    ts::Font* font = p.fonts[0];
    ts::Style* style = p.styles[0];
    EXPECT_EQ(font->source.kind, io::skMacType1);
    EXPECT_EQ(font->source.path, dir + "Centu");
    EXPECT_TRUE(font->source.hasFond);
    EXPECT_EQ(style->names.psn, "C059-Roman");
    EXPECT_DOUBLE_EQ(style->metrics.ascender, 750);
    EXPECT_DOUBLE_EQ(style->metrics.descender, -250);

    // The same font read straight from its PFB.
    std::string const pfb = dir + "C059-Roman.pfb";
    writeFile(pfb, readFile(fixture() + "/C059-Roman.pfb"));
    io::Parser direct;
    direct.setFileName(pfb);
    ASSERT_TRUE(direct.go(&o, true));
    EXPECT_EQ(font->glyphs.size(), direct.fonts[0]->glyphs.size());

    // The bitmap font's kerning of the same style, 4.12 ems at 1000 units; zero pairs are dropped.
    double v = 0;
    EXPECT_TRUE(font->kerning.getKerningValue(std::string("A"), std::string("V"), v));
    EXPECT_DOUBLE_EQ(v, -500);
    EXPECT_FALSE(font->kerning.findKerningValue(ts::KerningObject(), ts::KerningObject(), v));
    p.done();
    direct.done();

    // The LWFN file opened by itself gives the font without family data.
    io::Parser alone;
    alone.setFileName(dir + "Centu.bin");
    ASSERT_TRUE(alone.go(&o, true));
    ASSERT_EQ(alone.fonts.size(), 1u);
    EXPECT_EQ(alone.styles[0]->names.psn, "C059-Roman");
    EXPECT_EQ(alone.fonts[0]->source.kind, io::skMacType1);
    alone.done();
}

TEST(MacImport, FilesThatAreNoMacFonts)
{
    std::string const dir = tempDir("import_none");
    writeFile(dir + "notes.xyz", "nothing of a font here");
    ts::Options o;
    io::Parser p;
    p.setFileName(dir + "notes.xyz");
    EXPECT_FALSE(p.go(&o, true));
    // A family whose PostScript file is missing reads nothing.
    writeFamily(dir);
    std::remove((dir + "Centu.bin").c_str());
    io::Parser q;
    q.setFileName(dir + "Century.dfont");
    EXPECT_FALSE(q.go(&o, true));
    EXPECT_TRUE(q.fonts.empty());
}

TEST(MacImport, SecondFamilyOfTheSameLwfnAppliesItself)
{
    // Two families name the same PostScript file: the first reads it, the second gives it its
    // kerning and metrics.
    std::string const dir = tempDir("import_twice");
    writeFamily(dir);
    std::istringstream is(readFile(dir + "Century.dfont"));
    WholeFork fork;
    ASSERT_TRUE(fork.load(&is, true));
    auto* first = dynamic_cast<mac::Fond*>(fork.find("FOND", ""));
    ASSERT_NE(first, nullptr);
    auto* second = new mac::Fond(&fork);
    second->id = 129;
    second->name = "Century Again";
    second->familyName = "Century";
    second->ascent = 0x0E00;
    second->descent = -0x0200;
    second->entries = first->entries;
    second->entries[0].resourceId = 501;
    second->entries[0].kernPairs = {{'T', 'o', -1024}};
    fork.resources.push_back(second);
    std::stringstream bytes;
    ASSERT_TRUE(fork.save(&bytes));
    writeFile(dir + "Twice.dfont", bytes.str());

    ts::Options o;
    io::Parser p;
    p.setFileName(dir + "Twice.dfont");
    ASSERT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.fonts.size(), 1u);
    double v = 0;
    EXPECT_TRUE(p.fonts[0]->kerning.getKerningValue(std::string("A"), std::string("V"), v));
    EXPECT_DOUBLE_EQ(v, -500);
    EXPECT_TRUE(p.fonts[0]->kerning.getKerningValue(std::string("T"), std::string("o"), v));
    EXPECT_DOUBLE_EQ(v, -250);
    EXPECT_DOUBLE_EQ(p.styles[0]->metrics.ascender, 875);
    p.done();
}

} // namespace
