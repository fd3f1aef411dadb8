// Lookups written as feature text carry "useExtension" when their table would outgrow 16-bit
// offsets: each lookup is measured in binary form and the largest are marked until the rest fit.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LsSingle.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct ManyGlyphs {
    featest::FontWithGlyphs f;
    ManyGlyphs() : f(names()) {}
    static std::vector<std::pair<std::string, unsigned>> names()
    {
        std::vector<std::pair<std::string, unsigned>> out{{".notdef", 0}};
        for (int i = 0; i < 12000; ++i)
            out.emplace_back("g" + std::to_string(i), 0);
        return out;
    }
};

// A single substitution of the first `count` glyphs in reverse order: about 2 bytes a glyph.
void addSingle(otl::FeaBinData& data, int32_t id, int count)
{
    otl::Lookup* l = data.gsub.lookupsTable.createLookup(id);
    l->tableType = otl::GSUB;
    l->lookupType = otl::GSubSingle;
    // A flag makes each lookup a block of its own; bare rules of one kind would run together.
    l->flag.flags = 8;
    otl::LsSingle* st = new otl::LsSingle(&data.gsub.lookupsTable.namedCoverages);
    std::list<unsigned> from, to;
    for (int i = 0; i < count; ++i) {
        from.push_back(otl::_names.id("g" + std::to_string(i)));
        to.push_front(otl::_names.id("g" + std::to_string(i)));
    }
    st->coverage.set(from);
    st->substitutes.set(to);
    l->addSubtable(st);
    otl::Language& dflt = data.gsub.scripts.createNew(ot::Tag("latn")).languages[ot::Tag("dflt")];
    dflt.tag = ot::Tag("dflt");
    otl::FeatureTable& liga = dflt.features[ot::Tag("liga")];
    liga.tag = ot::Tag("liga");
    liga.lookups.push_back(id);
}

std::string written(const otl::FeaBinData& data)
{
    ts::Options::OTExportFeaFile options;
    std::ostringstream out;
    EXPECT_TRUE(data.writeFea(options, out));
    return out.str();
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(FeaWriterExtension, OnlyLookupsTheRestCannotHoldAreMarked)
{
    ManyGlyphs g;
    {
        // About 70000 bytes: one lookup of 20000 and ten of 5000. Without the large one the rest
        // fit, so nothing is marked.
        otl::FeaBinData data(&g.f.font, nullptr);
        addSingle(data, 1, 9990);
        for (int id = 2; id <= 11; ++id)
            addSingle(data, id, 2490);
        const std::string text = written(data);
        EXPECT_EQ(count(text, "lookup liga_"), 11) << text.substr(0, 2000);
        EXPECT_EQ(count(text, "useExtension"), 0);
    }
    {
        // Twelve lookups of about 6000 bytes (73500 in all): the largest must go, the next one
        // already leaves less than 65535.
        otl::FeaBinData data(&g.f.font, nullptr);
        for (int id = 1; id <= 12; ++id)
            addSingle(data, id, 3000 + 10 * (id - 1));
        const std::string text = written(data);
        // Lookups are named in the order of their IDs; the twelfth is the largest.
        EXPECT_EQ(count(text, "useExtension"), 1);
        EXPECT_EQ(count(text, "lookup liga_latn_12 useExtension  {"), 1);
    }
    {
        // Small tables are never marked.
        otl::FeaBinData data(&g.f.font, nullptr);
        addSingle(data, 1, 100);
        EXPECT_EQ(count(written(data), "useExtension"), 0);
    }
}

TEST(FeaWriterExtension, FeaLibReadsTheMarkedLookupAsExtension)
{
    ManyGlyphs g;
    otl::FeaBinData data(&g.f.font, nullptr);
    for (int id = 1; id <= 12; ++id)
        addSingle(data, id, 3000 + 10 * (id - 1));
    const std::string fea = featest::tempPath("ext.fea"), glyphs = featest::tempPath("ext_glyphs.txt");
    featest::writeFile(fea, written(data));
    std::string list;
    for (const std::string& n : g.f.order())
        list += n + "\n";
    featest::writeFile(glyphs, list);
    // feaLib's parser reads the marked lookup, and only it, as an extension lookup, and the text
    // builds. (Debian's feaLib does not act on useExtension itself; its overflow resolution
    // promotes lookups on its own.)
    const std::string script =
        "import sys\n"
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.feaLib import ast\n"
        "from fontTools.feaLib.parser import Parser\n"
        "from fontTools.feaLib.builder import addOpenTypeFeatures\n"
        "names = open(sys.argv[2]).read().split()\n"
        "doc = Parser(sys.argv[1], glyphNames=names).parse()\n"
        "def walk(sts):\n"
        "    for s in sts:\n"
        "        if isinstance(s, ast.LookupBlock) and s.use_extension:\n"
        "            yield s.name\n"
        "        yield from walk(getattr(s, 'statements', []))\n"
        "print('marked', ' '.join(walk(doc.statements)))\n"
        "fb = FontBuilder(1000, isTTF=True)\n"
        "fb.setupGlyphOrder(names)\n"
        "fb.setupCharacterMap({})\n"
        "addOpenTypeFeatures(fb.font, sys.argv[1])\n"
        "print('built', len(fb.font['GSUB'].table.LookupList.Lookup))\n";
    const std::string py = featest::tempPath("ext.py");
    featest::writeFile(py, script);
    const std::string out = featest::run(std::string(ORVANTA_PYTHON) + " " + py + " " + fea + " " + glyphs);
    EXPECT_NE(out.find("marked liga_latn_12\n"), std::string::npos) << out;
    EXPECT_NE(out.find("built 12\n"), std::string::npos) << out;
    std::remove(fea.c_str());
    std::remove(glyphs.c_str());
    std::remove(py.c_str());
}

} // namespace
