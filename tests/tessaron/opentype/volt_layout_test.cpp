// VOLT projects compiled into GSUB, GPOS and GDEF: fontTools sees the same layout as in the tables
// feaLib compiles from the equivalent feature file.
#include "volt_test_support.h"

#include "tessaron/core/GlyphNamesEngine.h"

namespace {

using namespace volttest;

struct Compiled {
    std::string ours;
    std::string reference;
    std::string ots;
    int otsStatus = -1;
};

// Compiles the project into tables of a font made by fontTools and the feature file with feaLib.
Compiled compile(otl::VOLT_TSIV_Data& holder, const std::string& fea, const std::string& name)
{
    Compiled c;
    const std::string dir = tempDir(name);
    writeGlyphList(dir + "/glyphs");
    writeFile(dir + "/features.fea", fea);
    int status = -1;
    const std::string made = oracle("font " + dir + "/glyphs " + dir + "/ref.ttf " + dir + "/features.fea", &status);
    EXPECT_EQ(status, 0) << made;
    c.reference = oracle("layout " + dir + "/ref.ttf");
    c.ours = layoutOf(holder, dir, &c.ots, &c.otsStatus);
    run("rm -rf " + dir);
    return c;
}

} // namespace

TEST(VoltLayout, ProjectCompilesToTheTablesFeaLibMakesOfTheSameFeatures)
{
    otl::VOLT_TSIV_Data holder(nullptr, nullptr);
    std::istringstream in(glyphDefinitions() + kLookups);
    const otl::GlyphOrder o = order();
    Messages messages;
    ASSERT_TRUE(holder.loadVoltTSIVTable(in, &o)) << messages.str();
    EXPECT_EQ(messages.str(), "");

    // Main lookups take the VOLT order through both tables; nested ones come after all of them.
    const auto& gsub = holder.binData.gsub.lookupsTable.lookups;
    const auto& gpos = holder.binData.gpos.lookupsTable.lookups;
    std::string names;
    for (const auto& l : gsub)
        names += std::to_string(l.first) + ":" + l.second->name + " ";
    EXPECT_EQ(names, "1:liga 2:smcp 3:alts 4:decomp 5:calt 6:rev 14:calt_ctx ");
    names.clear();
    for (const auto& l : gpos)
        names += std::to_string(l.first) + ":" + l.second->name + " ";
    EXPECT_EQ(names, "7:kern 8:single 9:mark 10:marklig 11:mkmk 12:curs ");
    EXPECT_EQ(gpos.at(7)->subtables.size(), 2u); // kern\2 joins the lookup named kern
    EXPECT_EQ(gsub.at(3)->lookupType, otl::GSubAlternate);
    EXPECT_EQ(gpos.at(10)->lookupType, otl::GPosMarkToLigature);
    EXPECT_EQ(gpos.at(11)->lookupType, otl::GPosMarkToMark);
    EXPECT_EQ(gpos.at(8)->flag.flags, 0x0009);

    const Compiled c = compile(holder, kFea, "volt_all");
    EXPECT_EQ(c.ours, c.reference);
    EXPECT_NE(c.ours.find("context"), std::string::npos) << c.ours;
    EXPECT_EQ(c.otsStatus, 0) << c.ots;
}

TEST(VoltLayout, LoadingAndItsReports)
{
    otl::VOLT_TSIV_Data holder(nullptr, nullptr);
    const otl::GlyphOrder o = order();
    {
        std::istringstream in("\n  \n");
        EXPECT_FALSE(holder.loadVoltTSIVTable(in, &o));
        std::istringstream settings("GRID_PPEM 20");
        EXPECT_TRUE(holder.loadVoltTSIVTable(settings, &o));
        EXPECT_TRUE(holder.empty()); // a holder is empty by its compiled part
        EXPECT_FALSE(holder.voltData.empty());
    }
    Messages messages;
    std::istringstream in(glyphDefinitions() +
                          "DEF_GLYPH \"nothere\" ID 40 END_GLYPH\n"
                          "DEF_SCRIPT TAG \"latn\" DEF_LANGSYS TAG \"dflt\" "
                          "DEF_FEATURE NAME \"a\" TAG \"liga\" LOOKUP \"x\\2\" LOOKUP \"ctx\" END_FEATURE "
                          "DEF_FEATURE NAME \"b\" TAG \"kern\" LOOKUP \"broken\" END_FEATURE END_LANGSYS END_SCRIPT\n"
                          "DEF_LOOKUP \"x\\2\" PROCESS_MARKS \"nogroup\" AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" "
                          "END_SUB END_SUBSTITUTION\n"
                          "DEF_LOOKUP \"ctx\" IN_CONTEXT LEFT GLYPH \"c\" END_CONTEXT AS_SUBSTITUTION SUB GLYPH \"a\" "
                          "WITH GLYPH \"b\" END_SUB END_SUBSTITUTION\n"
                          "DEF_LOOKUP \"broken\" AS_POSITION ATTACH GLYPH \"acute\" GLYPH \"a\" TO GLYPH \"grave\" AT "
                          "ANCHOR \"top\" END_ATTACH END_POSITION\n"
                          "DEF_ANCHOR \"top\" ON 12 GLYPH unknown COMPONENT 1 AT POS END_POS END_ANCHOR\n");
    ASSERT_TRUE(holder.loadVoltTSIVTable(in, &o));
    const std::string m = messages.str();
    EXPECT_NE(m.find("Glyph \"nothere\" is not found in font's GlyphOrder"), std::string::npos) << m;
    EXPECT_NE(m.find("Glyph \"unknown\" is not found in VOLT Glyphs"), std::string::npos) << m;
    EXPECT_NE(m.find("Error gposMark: BASE and MARK or LIGATURE types of glyphs in one source coverage"),
              std::string::npos)
        << m;
    const auto& gsub = holder.binData.gsub.lookupsTable.lookups;
    ASSERT_EQ(gsub.size(), 3u);
    EXPECT_EQ(gsub.at(1)->name, "x"); // x\2 without an earlier x makes a new lookup
    EXPECT_EQ(gsub.at(1)->flag.flags, 0); // a mark class that is no group sets nothing
    EXPECT_EQ(gsub.at(2)->name, "ctx");
    EXPECT_EQ(gsub.at(2)->lookupType, otl::GSubChainedContext);
    EXPECT_EQ(gsub.at(4)->name, "ctx_ctx");
    EXPECT_EQ(holder.binData.gpos.lookupsTable.lookups.at(3)->lookupType, otl::GPosMarkToBase);
    const otl::Script& latn = holder.binData.gsub.scripts.at(ot::Tag("latn"));
    const otl::Language& dflt = latn.languages.at(ot::Tag("dflt"));
    EXPECT_EQ(dflt.features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(dflt.features.count(ot::Tag("kern")), 0u); // GPOS lookups stay out of GSUB
    EXPECT_EQ(holder.binData.gpos.scripts.at(ot::Tag("latn")).languages.at(ot::Tag("dflt")).features.count(ot::Tag("liga")),
              0u);
}

TEST(VoltLayout, CompiledLayoutKeepsOneProjectOfItsOwn)
{
    const otl::GlyphOrder o = order();
    otl::FeaBinData layout(nullptr, nullptr);
    std::istringstream empty(" \n");
    EXPECT_FALSE(layout.loadVoltTSIVTable(empty, &o));
    EXPECT_EQ(layout.voltData, nullptr);

    std::istringstream project(glyphDefinitions() + kLookups);
    ASSERT_TRUE(layout.loadVoltTSIVTable(project, &o));
    ASSERT_NE(layout.voltData, nullptr);
    EXPECT_EQ(layout.voltData->voltData.lookups.size(), 13u);
    EXPECT_FALSE(layout.voltData->binData.gsub.lookupsTable.lookups.empty());
    // The layout itself is not touched; a copy of it carries no project.
    EXPECT_TRUE(layout.gsub.lookupsTable.lookups.empty());
    otl::FeaBinData copy(nullptr, nullptr);
    copy = layout;
    EXPECT_EQ(copy.voltData, nullptr);
    layout.clear();
    EXPECT_NE(layout.voltData, nullptr);

    // A later text without a project drops the one kept.
    std::istringstream nothing("");
    EXPECT_FALSE(layout.loadVoltTSIVTable(nothing, &o));
    EXPECT_EQ(layout.voltData, nullptr);
}
