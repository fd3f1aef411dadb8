// The feature-file writer: the record stage (inherited lookups stripped, exclusions, "aalt"), the
// lookup names, and real fonts whose layout written as feature text and compiled again by feaLib
// shapes as the original in HarfBuzz and passes OTS.
#include "tessaron/opentype/LayoutFeaWriter.h"

#include "tessaron/opentype/FeaCompiler.h"
#include "fea_test_support.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

namespace {

using otl::ot_fea_layout::FeatureInfo;
using otl::ot_fea_layout::LanguageInfo;
using otl::ot_fea_layout::LayoutFeaWriter;

// Adds one script, language and feature path to the data. Repeated calls for a script build up its
// languages, but a second call with the same three tags replaces the lookup list instead of
// extending it.
void registerFeature(otl::FeaturesData& data, const char* script, const char* language, const char* feature,
                     std::vector<int32_t> lookups)
{
    otl::Script& s = data.scripts.createNew(ot::Tag(script));
    otl::Language& l = s.languages[ot::Tag(language)];
    // Indexing the map only creates the entry under its key; the tag inside the object has to be
    // set separately.
    l.tag = ot::Tag(language);
    otl::FeatureTable f{ot::Tag(feature)};
    f.lookups = std::move(lookups);
    l.features[ot::Tag(feature)] = f;
}

// Joins the lookup ids in list order, so a comparison checks the order too. An empty list gives an
// empty string.
std::string ids(const otl::ot_fea_layout::LookupList& list)
{
    std::string s;
    for (const auto& l : list)
        s += (s.empty() ? "" : ",") + std::to_string(l.lookupID);
    return s;
}

TEST(FeaWriterRecords, InheritedLookupsAreStrippedAndExclusionsMarked)
{
    otl::FeaBinData data(nullptr, nullptr);
    registerFeature(data.gsub, "DFLT", "dflt", "liga", {1, 2});
    // Lookups 1 and 2 are already in the DFLT list, so only 3 is left for latn to state.
    registerFeature(data.gsub, "latn", "dflt", "liga", {1, 2, 3});
    registerFeature(data.gsub, "latn", "TRK ", "liga", {1, 2, 3});
    // ROM lacks lookup 2 of the default, so it cannot inherit: it must exclude the default and
    // list 1 and 3 in full.
    registerFeature(data.gsub, "latn", "ROM ", "liga", {1, 3});
    // Registered before the default language's aalt, yet 7 ends up behind 5 and 6.
    registerFeature(data.gsub, "latn", "DEU ", "aalt", {7});
    registerFeature(data.gsub, "latn", "dflt", "aalt", {5, 6});
    registerFeature(data.gsub, "DFLT", "TRK ", "smcp", {9});
    LayoutFeaWriter w;
    w.loadToFeaFormat(&data.gsub, &data.gpos);
    // Works on the records that loadToFeaFormat has just filled, so the two calls must keep this
    // order.
    w.features.optimize();
    // Asserted, not expected, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(w.features.features.size(), 3u);
    const FeatureInfo& aalt = *w.features.features[0];
    EXPECT_EQ(std::string(aalt.tag), "aalt");
    ASSERT_TRUE(aalt.defaultLanguage);
    // Feature text has one aalt for all scripts: the other languages' aalt lookups join it.
    EXPECT_EQ(ids(aalt.defaultLanguage->gsubLookups), "5,6,7");
    EXPECT_TRUE(aalt.scripts.empty());

    const FeatureInfo& liga = *w.features.features[1];
    ASSERT_EQ(liga.scripts.size(), 1u);
    const auto& latn = *liga.scripts[0];
    EXPECT_EQ(ids(latn.defaultLanguage->gsubLookups), "3");
    ASSERT_EQ(latn.languages.size(), 2u);
    // Languages are ordered by their last characters first: "TRK " before "ROM " ("K" < "M").
    EXPECT_EQ(std::string(latn.languages[0]->tag), "TRK ");
    // TRK has the same lookups as latn's default, {1,2,3}. Nothing is left to state, and an empty
    // list without the exclusion means that all of them are inherited.
    EXPECT_EQ(ids(latn.languages[0]->gsubLookups), "");
    EXPECT_FALSE(latn.languages[0]->excludeDefault);
    EXPECT_EQ(std::string(latn.languages[1]->tag), "ROM ");
    EXPECT_EQ(ids(latn.languages[1]->gsubLookups), "1,3");
    EXPECT_TRUE(latn.languages[1]->excludeDefault);

    const FeatureInfo& smcp = *w.features.features[2];
    // The only registration of smcp is for TRK under DFLT. The feature stays in the list, but with
    // neither a default language nor a script.
    EXPECT_FALSE(smcp.defaultLanguage);
    EXPECT_TRUE(smcp.scripts.empty());
}

TEST(FeaWriterNames, NamesComeFromUsesAndStayUnique)
{
    otl::FeaBinData data(nullptr, nullptr);
    for (int id : {1, 2, 3}) {
        otl::Lookup* l = data.gsub.lookupsTable.createLookup(id);
        l->tableType = otl::GSUB;
        l->lookupType = otl::LookupType(11);
    }
    // A name set beforehand wins over one built from the uses; only the space and the slash are
    // replaced by underscores.
    data.gsub.lookupsTable.get(3)->name = "my lookup/x";
    registerFeature(data.gsub, "DFLT", "dflt", "liga", {1, 2});
    registerFeature(data.gsub, "latn", "dflt", "liga", {1, 2});
    registerFeature(data.gsub, "latn", "dflt", "smcp", {3});
    registerFeature(data.gsub, "latn", "TRK ", "salt", {2});
    LayoutFeaWriter w;
    // Stores the names in the lookups of the data passed in, which is why the checks read them
    // back from there.
    w.namingLookups(data);
    EXPECT_EQ(data.gsub.lookupsTable.get(1)->name, "liga_1");
    // Lookup 2 serves liga and also salt in latn TRK, so both features appear in its name,
    // followed by script and language without the tag's trailing space.
    EXPECT_EQ(data.gsub.lookupsTable.get(2)->name, "liga_salt_latnTRK");
    EXPECT_EQ(data.gsub.lookupsTable.get(3)->name, "my_lookup_x");
}

// The path goes into shell commands unquoted and the text between single quotes, so a path must
// have no spaces and a text no single quote.
struct RealFont {
    const char* name;
    const char* path;
    const char* text;
};

// Needs the listed fonts, Python with fontTools, ots-sanitize and hb-shape on the machine. A
// failed ASSERT returns from the whole test, so the fonts after it are not run.
TEST(FeaWriterOracle, DebianFontsWrittenAsFeatureTextCompileToTheSameShaping)
{
    const RealFont fonts[] = {
        {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "office AVATAR Tyrol é̃ Ä фи́"},
        {"noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "office AVATAR Tyrol é̃ ệ а́"},
        {"arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "بِسْمِ اللَّهِ الرَّحْمَٰنِ سلام عليكم لا"},
        {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "office AVATAR Tyrol 1/2 -> é"},
        {"cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "office AVATAR Tyrol é"},
    };
    for (const RealFont& f : fonts) {
        SCOPED_TRACE(f.name);
        const std::string dir = featest::tempPath(std::string("fea_writer_") + f.name);
        layouttest::run("mkdir -p " + dir);
        int status = -1;
        const std::string extracted = layouttest::py("extract " + std::string(f.path) + " " + dir, &status);
        ASSERT_EQ(status, 0) << extracted;
        const std::list<std::string> nameList = layouttest::lines(layouttest::readFile(dir + "/glyphs"));
        const std::vector<std::string> names(nameList.begin(), nameList.end());
        // Read from the same file as the names above. Loader, writer and compiler must agree on
        // the glyph order, or the rebuilt lookups would act on other glyphs.
        const otl::GlyphOrder order = layouttest::orderFromFile(dir + "/glyphs");
        // GDEF names the mark attachment classes and filtering sets of the lookup flags.
        layouttest::run(std::string(ORVANTA_PYTHON) + " -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                        "open(sys.argv[2], 'wb').write(f.getTableData('GDEF')) if 'GDEF' in f else None\" " +
                        f.path + " " + dir + "/GDEF.bin");
        otl::FeaBinData data(nullptr, nullptr);
        for (const char* tag : {"GDEF", "GSUB", "GPOS"}) {
            const std::string bin = dir + "/" + tag + ".bin";
            // A font need not have all three tables; an absent one is skipped and its data stays
            // empty.
            if (!layouttest::exists(bin))
                continue;
            std::stringstream in(layouttest::readFile(bin), std::ios::in | std::ios::binary);
            ot::Stream s(&in);
            const otl::TableType type = std::string(tag) == "GSUB" ? otl::GSUB : std::string(tag) == "GPOS" ? otl::GPOS : otl::GDEF;
            ASSERT_TRUE(data.loadBinaryTable(&s, type, order)) << tag;
        }
        // Changes the loaded GPOS data in place, so it has to run before the writer turns that
        // data into text.
        otl::ot_fea_layout::splitMarkAttachmentLookups(data.gpos);
        ts::Options::OTExportFeaFile options;
        std::stringstream text;
        LayoutFeaWriter writer;
        ASSERT_TRUE(writer.go(nullptr, &order, &data.gsub, &data.gpos, data.gdef, &options, nullptr, text));
        // str() copies the buffer without moving the read position, so the compiler below still
        // reads the text from its start.
        layouttest::writeFile(dir + "/features.fea", text.str());

        FeaCompiler compiler("");
        std::stringstream sink;
        try {
            // Failure can show in two ways, a nonzero result or an exception carrying the line in
            // the feature text.
            ASSERT_EQ(compiler.compile(0, names, &text, &sink, true, 0), 0);
        } catch (const FeaCompilerException& e) {
            FAIL() << "line " << e.line << "\n" << sink.str().substr(0, 3000);
        }
        EXPECT_TRUE(compiler.missingGlyphs().empty());
        for (const char* tag : {"GSUB", "GPOS"}) {
            const std::string& bytes = std::string(tag) == "GSUB" ? compiler.GSUB() : compiler.GPOS();
            // A table the original font had must not get lost on the way through the text.
            if (layouttest::exists(dir + "/" + tag + ".bin"))
                EXPECT_FALSE(bytes.empty()) << tag;
            if (!bytes.empty())
                layouttest::writeFile(dir + "/" + tag + ".out", bytes);
        }
        const std::string out = dir + "/out.ttf";
        const std::string rebuilt = layouttest::py("rebuild " + std::string(f.path) + " " + out + " " + dir, &status);
        ASSERT_EQ(status, 0) << rebuilt;
        int ots = -1;
        const std::string otsText = layouttest::run("ots-sanitize " + out, &ots);
        EXPECT_EQ(ots, 0) << otsText.substr(0, 2000);
        // Glyph ids are printed instead of names, so naming differences in the rebuilt font do not
        // matter. The output also carries advances and offsets, so positioning is compared along
        // with substitution.
        const std::string shapeOriginal = layouttest::run(std::string("hb-shape --no-glyph-names ") + f.path + " '" + f.text + "'");
        const std::string shapeOurs = layouttest::run("hb-shape --no-glyph-names " + out + " '" + f.text + "'");
        EXPECT_EQ(shapeOriginal, shapeOurs);
        // Reached even when an EXPECT has failed; a failed ASSERT returns earlier and leaves the
        // directory in place.
        layouttest::run("rm -rf " + dir);
    }
}

} // namespace
