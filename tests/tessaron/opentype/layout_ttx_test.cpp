// The TTX layout document: its exact form on small compiled data, and whole tables of Debian fonts
// that fontTools reads from our document and compiles into the same layout.
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LsSingle.h"

#include "font_of_names.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

using namespace layouttest;

namespace {

// Whatever tool path or operands a caller puts in args become part of one command string. The
// outcome comes back twice: the output as the return value and the exit code through status.
std::string ttxOracle(const std::string& args, int* status = nullptr)
{
    return run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/layout_ttx_oracle.py " + args, status);
}

// Loads the font's GSUB and GPOS into compiled data bound to a font of its glyph names.
struct LoadedLayout {
    // Must stay declared before data, which keeps a raw pointer to names->font: members are
    // destroyed in reverse order, so the font outlives the data bound to it.
    std::unique_ptr<FontOfNames> names;
    std::unique_ptr<otl::FeaBinData> data;
    std::string log;

    LoadedLayout(const std::string& path, const std::string& dir)
    {
        // Assigned in the body rather than in an initializer list because log is declared last and
        // would not be constructed yet when extractFont receives it.
        names.reset(new FontOfNames(extractFont(path, dir, log)));
        data.reset(new otl::FeaBinData(&names->font, nullptr));
        data->parentFont = &names->font;
        // Binary layout tables refer to glyphs by index, so the order has to come from this same
        // font's glyph list or the rules would land on other glyphs.
        const otl::GlyphOrder order(names->font.glyphs);
        for (const char* tag : {"GSUB", "GPOS"}) {
            const std::string bin = dir + "/" + tag + ".bin";
            if (!exists(bin))
                continue;
            std::stringstream in(readFile(bin), std::ios::in | std::ios::binary);
            ot::Stream s(&in);
            // EXPECT and not ASSERT, since a fatal gtest assertion returns from the function and
            // cannot be used in a constructor. A table that fails to load is recorded and the loop
            // goes on to the next.
            EXPECT_TRUE(data->loadBinaryTable(&s, std::string(tag) == "GSUB" ? otl::GSUB : otl::GPOS, order)) << tag;
        }
    }
};

} // namespace

TEST(LayoutTtx, DebianFontsWrittenAsTtxCompileInFontToolsToTheSameLayout)
{
    for (const LayoutFontCase& c : kTtxFonts) {
        SCOPED_TRACE(c.name);
        // The process id keeps parallel test runs apart, and the _ttx_ infix keeps this test apart
        // from the next one, which uses _ttxt_ for the same fonts.
        const std::string dir = testing::TempDir() + std::to_string(::getpid()) + "_ttx_" + c.name;
        LoadedLayout layout(c.path, dir);
        // An empty glyph list is how a failed extraction shows up; log then explains it. Like each
        // ASSERT in this loop, it ends the whole test, so later fonts are not tried and the
        // directory stays on disk.
        ASSERT_FALSE(layout.names->font.glyphs.empty()) << layout.log;
        std::ostringstream doc;
        ASSERT_TRUE(layout.data->writeTTX(doc, false, true));
        writeFile(dir + "/ours.ttx", doc.str());
        // Starts as a failure value, so a status that was never filled in cannot pass for success.
        int status = -1;
        const std::string imported = ttxOracle("import " + std::string(c.path) + " " + dir + "/ours.ttx " + dir + "/out.ttf", &status);
        ASSERT_EQ(status, 0) << imported.substr(0, 3000);
        // Contextual subtables are compared through HarfBuzz: fontTools may pack their rules anew.
        EXPECT_EQ(py("compare " + std::string(c.path) + " " + dir + "/out.ttf " + kAllLookupTypes), "OK\n");
        // Checks the effect as well as the structure: the same sample text has to shape alike with
        // the source font and with the one rebuilt from our document.
        EXPECT_EQ(hbShape(c.path, c.text), hbShape(dir + "/out.ttf", c.text));
        // Setting KEEP_TTX to any value, even an empty one, keeps the files, as only a null getenv
        // result leads to the removal.
        if (!getenv("KEEP_TTX")) run("rm -rf " + dir);
    }
}

namespace {

// The verdict is the printed text, with "OK\n" meaning equal. No status is collected, so a script
// that fails to start shows up as output other than that.
std::string ttxTextCompare(const std::string& ours, const std::string& theirs)
{
    return run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/ttx_text_compare.py " + ours + " " +
               theirs + " GSUB GPOS");
}

} // namespace

// Our document of each font's layout is, line for line, fontTools' ttx of the font that carries
// the same layout as binary tables written by us: the element names, attributes and values are
// fontTools', and every subtable shows what its binary form holds.
TEST(LayoutTtx, DocumentIsTtxsTextOfTheFontWrittenWithTheSameLayout)
{
    for (const LayoutFontCase& c : kTtxFonts) {
        SCOPED_TRACE(c.name);
        const std::string dir = testing::TempDir() + std::to_string(::getpid()) + "_ttxt_" + c.name;
        LoadedLayout layout(c.path, dir);
        ASSERT_FALSE(layout.names->font.glyphs.empty()) << layout.log;
        const otl::GlyphOrder order(layout.names->font.glyphs);
        for (otl::TableType type : {otl::GSUB, otl::GPOS}) {
            const std::string tag = type == otl::GSUB ? "GSUB" : "GPOS";
            if (!exists(dir + "/" + tag + ".bin"))
                continue;
            // A fresh stream for each table, so that GPOS does not follow the bytes of GSUB and
            // each .out file holds exactly one table.
            std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream s(&bytes);
            ASSERT_TRUE(layout.data->writeBinaryTable(&s, type, order, true)) << tag;
            writeFile(dir + "/" + tag + ".out", bytes.str());
        }
        int status = -1;
        // Gets only the directory, not the names of the .out files written above, so their naming
        // is shared with the script and has to change on both sides together.
        const std::string rebuilt = py("rebuild " + std::string(c.path) + " " + dir + "/out.ttf " + dir, &status);
        ASSERT_EQ(status, 0) << rebuilt;
        const std::string dumped = run(std::string(ORVANTA_PYTHON) + " -m fontTools.ttx -q -t GSUB -t GPOS -o " + dir +
                                           "/theirs.ttx " + dir + "/out.ttf",
                                       &status);
        ASSERT_EQ(status, 0) << dumped;
        std::ostringstream doc;
        ASSERT_TRUE(layout.data->writeTTX(doc, false, true));
        writeFile(dir + "/ours.ttx", doc.str());
        EXPECT_EQ(ttxTextCompare(dir + "/ours.ttx", dir + "/theirs.ttx"), "OK\n");
        if (!getenv("KEEP_TTX"))
            run("rm -rf " + dir);
    }
}

namespace {

// Glyph names in the feature text of these tests come from the list below. The order of members
// matters: data points at names.font and style, so both are declared first and destroyed last.
struct SmallLayout {
    FontOfNames names{{".notdef", "f", "i", "fi", "a", "acute", "b", "c"}};
    ts::Style style;
    otl::FeaBinData data{&names.font, nullptr};

    SmallLayout()
    {
        data.parentFont = &names.font;
        data.parentStyle = &style;
    }
    bool compile(const std::string& text)
    {
        std::stringstream in(text);
        std::list<std::string> missing;
        // A parse that succeeds but reports missing names counts as a failure too, so a typo in a
        // test's feature text cannot go unnoticed.
        return data.readFea(in, "none", {}, missing, nullptr) && missing.empty();
    }
    std::string ttx(bool header = true) const
    {
        std::ostringstream out;
        EXPECT_TRUE(data.writeTTX(out, false, header));
        return out.str();
    }
};

// Compares entire lines, leading spaces included, so a match also proves the nesting depth of the
// element. A substring search would not.
bool hasLine(const std::string& doc, const std::string& line)
{
    for (const std::string& l : lines(doc))
        if (l == line)
            return true;
    return false;
}

} // namespace

TEST(LayoutTtx, NothingToWriteAndNoFont)
{
    SmallLayout s;
    EXPECT_EQ(s.ttx(), ""); // empty data: not even the declaration
    // Also empty, yet it must fail where the empty data above succeeded: the lack of a font is an
    // error, the lack of rules is not.
    otl::FeaBinData orphan(nullptr, nullptr);
    // Gives s.data something to write for the bad stream check below; orphan is a separate object
    // and stays empty.
    ASSERT_TRUE(s.compile("feature liga { sub f i by fi; } liga;"));
    std::ostringstream out;
    EXPECT_FALSE(orphan.writeTTX(out, false, true));
    EXPECT_EQ(out.str(), "");
    std::ostringstream bad;
    // Set before the call, so every insertion fails and writeTTX can only return false by looking
    // at the stream's state.
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(s.data.writeTTX(bad, false, true));
}

TEST(LayoutTtx, DocumentForm)
{
    SmallLayout s;
    ASSERT_TRUE(s.compile("languagesystem DFLT dflt; languagesystem latn dflt; languagesystem latn TRK;\n"
                          "markClass acute <anchor 10 20> @top; markClass c <anchor 5 5> @bottom;\n"
                          "feature liga { sub f i by fi; } liga;\n"
                          "feature mark { lookupflag UseMarkFilteringSet [acute];"
                          " pos base a <anchor 100 200> mark @top <anchor 100 -10> mark @bottom;"
                          " pos base b <anchor 50 200> mark @top; } mark;\n"));
    // Put straight into the style, as the feature text defines no names. The "<" in the value is
    // there to exercise XML escaping.
    s.style.names.records.insert({1, ot::NameTableRecordData(3, 1, 0x409, 1, "A<B")});
    const std::string doc = s.ttx();
    const std::list<std::string> all = lines(doc);
    // Guards the front, next and back accesses below, which are undefined on a list that is too
    // short.
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all.front(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(*std::next(all.begin()), "<OTLayout>");
    EXPECT_EQ(all.back(), "</OTLayout>");
    EXPECT_TRUE(hasLine(doc, "  <namerecord nameID=\"1\" platformID=\"3\" platEncID=\"1\" langID=\"0x409\">"));
    EXPECT_TRUE(hasLine(doc, "A&lt;B"));
    // GPOS first, both at indent 0.
    const size_t gpos = doc.find("\n<GPOS>\n"), gsub = doc.find("\n<GSUB>\n");
    // Both positions must be known before they are compared: npos is the largest size_t, so a
    // missing GSUB would otherwise satisfy gpos < gsub.
    ASSERT_NE(gpos, std::string::npos);
    ASSERT_NE(gsub, std::string::npos);
    EXPECT_LT(gpos, gsub);
    // Tags are four characters wide, so TRK is written with its padding space.
    EXPECT_TRUE(hasLine(doc, "          <LangSysTag value=\"TRK \"/>"));
    // 16 is 0x10, the UseMarkFilteringSet bit; the set itself follows as an index, 0 for the only
    // one defined.
    EXPECT_TRUE(hasLine(doc, "      <LookupFlag value=\"16\"/>"));
    EXPECT_TRUE(hasLine(doc, "      <MarkFilteringSet value=\"0\"/>"));
    EXPECT_TRUE(hasLine(doc, "      <SingleSubst index=\"0\" Format=\"2\">") || hasLine(doc, "      <LigatureSubst index=\"0\" Format=\"1\">"));
    // The first component, f, is not listed here, because a ligature is stored under its first
    // glyph.
    EXPECT_TRUE(hasLine(doc, "          <Ligature components=\"i\" glyph=\"fi\"/>"));
    // A base class without an anchor keeps its place as an empty record.
    EXPECT_TRUE(hasLine(doc, "            <BaseAnchor index=\"1\" empty=\"1\"/>"));
    // Glyph a has anchors for @top (class 0) and @bottom (class 1), so its index 1 is filled; b
    // has only @top, which gives the empty record checked above.
    EXPECT_TRUE(hasLine(doc, "            <BaseAnchor index=\"1\" Format=\"1\">"));
    // Without the header: the tables alone.
    const std::string bare = s.ttx(false);
    EXPECT_EQ(bare.find("<?xml"), std::string::npos);
    EXPECT_EQ(bare.find("OTLayout"), std::string::npos);
    // With position 0 as the limit, rfind acts as a starts-with test. The style's names still come
    // first even when the header is left out.
    EXPECT_EQ(bare.rfind("<name>", 0), 0u);
}
