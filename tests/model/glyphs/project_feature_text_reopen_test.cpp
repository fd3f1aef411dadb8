// Feature texts through both project forms: every block comes back as it was written, the blank
// lines a decompiler or a user leaves after a block included, so that a font saved, reopened and
// saved again writes the same project (byte for byte in the binary form, the same JSON value in
// the other).
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace projecttest;

namespace {

using Blocks = std::vector<std::pair<std::string, std::string>>;

// The prefix and each feature's text as the layout gives them to a writer.
Blocks blocksOf(const otl::LayoutFea& layout)
{
    Blocks blocks;
    std::stringstream out;
    layout.dumpFeaPrefix(out, false);
    blocks.emplace_back("PREFIX", out.str());
    std::list<std::string> names;
    layout.features(names);
    for (const std::string& name : names) {
        layout.dumpFeature(name, out, false);
        blocks.emplace_back(name, out.str());
    }
    return blocks;
}

// The text as the layout stores it, part by part: prefix, each feature block with its tag, tables.
std::vector<std::string> storedParts(const otl::LayoutFea& layout)
{
    std::string prefix, tables;
    std::list<std::pair<std::string, std::string>> features;
    layout.storedBlocks(prefix, features, tables);
    std::vector<std::string> parts{"prefix: " + prefix};
    for (const auto& f : features)
        parts.push_back(f.first + ": " + f.second);
    parts.push_back("tables: " + tables);
    return parts;
}

// Where the blocks of a font's features differ, they differ at the end.
std::string tail(const std::string& text) { return text.substr(text.size() > 24 ? text.size() - 24 : 0); }

otl::LayoutFea* layoutOf(const ovPackage& font)
{
    PackageImpl* impl = packageImplOf(font);
    return impl && impl->package && impl->package->font ? impl->package->font->getLayoutFea() : nullptr;
}

struct Form {
    ovBlockPackageWriter::Format format;
    const char* suffix;
};
const Form kForms[] = {{ovBlockPackageWriter::Binary, "ykc"}, {ovBlockPackageWriter::Json, "ykj"}};

class FeatureTextReopen : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }

    // Saves the font, reopens it, expects its feature blocks back exactly, saves the reopened font
    // and expects the same file.
    void roundTrip(const ovPackage& font, const QString& base)
    {
        const otl::LayoutFea* source = layoutOf(font);
        ASSERT_TRUE(source && source->hasFeaText());
        const Blocks want = blocksOf(*source);
        const std::vector<std::string> wantParts = storedParts(*source);
        for (const Form& form : kForms) {
            SCOPED_TRACE(form.suffix);
            const bool json = form.format == ovBlockPackageWriter::Json;
            const QString first = base + ".first." + form.suffix, second = base + ".second." + form.suffix;
            QString why;
            ASSERT_TRUE(save(font, first, form.format, nullptr, &why)) << why.toStdString();
            ovPackage back = open(first, json, &why);
            ASSERT_TRUE(back.isLive()) << why.toStdString();
            const otl::LayoutFea* read = layoutOf(back);
            ASSERT_TRUE(read && read->hasFeaText());
            const Blocks got = blocksOf(*read);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].first, want[i].first);
                EXPECT_TRUE(got[i].second == want[i].second)
                    << "block " << want[i].first << " read " << got[i].second.size() << " bytes ending "
                    << ::testing::PrintToString(tail(got[i].second)) << ", written " << want[i].second.size()
                    << " bytes ending " << ::testing::PrintToString(tail(want[i].second));
            }
            EXPECT_EQ(read->storedFeaText(), source->storedFeaText());
            EXPECT_EQ(storedParts(*read), wantParts);
            ASSERT_TRUE(save(back, second, form.format, nullptr, &why)) << why.toStdString();
            back.release();
            const QByteArray a = readAll(first), b = readAll(second);
            ASSERT_FALSE(a.isEmpty());
            if (json) {
                const QByteArray ca = canonicalJson(a);
                ASSERT_FALSE(ca.isEmpty());
                EXPECT_TRUE(ca == canonicalJson(b)) << "sizes " << a.size() << " and " << b.size();
            } else {
                EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
            }
        }
    }
};

// The decompiled features of these fonts end each block with a blank line.
TEST_F(FeatureTextReopen, DecompiledFeaturesOfRealFonts)
{
    const char* fonts[] = {
        "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    const QString dir = freshDir("feature_text_fonts");
    for (const char* path : fonts) {
        SCOPED_TRACE(path);
        if (!QFileInfo::exists(QString::fromLatin1(path))) {
            ADD_FAILURE() << path << " is not installed";
            continue;
        }
        OpenedFont f;
        ASSERT_TRUE(openFont(path, f));
        const otl::LayoutFea* layout = layoutOf(f.handle);
        ASSERT_TRUE(layout && layout->hasFeaText()) << "the font's features are decompiled";
        int blankAfter = 0;
        for (const auto& block : blocksOf(*layout))
            blankAfter += block.first != "PREFIX" && block.second.size() >= 2 &&
                          block.second.compare(block.second.size() - 2, 2, "\n\n") == 0;
        EXPECT_GT(blankAfter, 0) << "no block ends in a blank line: the font shows nothing here";
        roundTrip(f.handle, dir + QLatin1Char('/') + QFileInfo(QString::fromLatin1(path)).completeBaseName());
    }
}

// Texts as a user may leave them: several blank lines, CR LF line ends, spaces and a comment
// after a block, a last block without a line end.
TEST_F(FeatureTextReopen, UserTextsComeBackAsWritten)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"blank lines", "languagesystem DFLT dflt;\n\n\nfeature liga {\n  sub f i by f_i;\n} liga;\n\n\n\n"
                        "feature kern {\n  pos A V -40;\n} kern;\n\n"},
        {"crlf", "languagesystem DFLT dflt;\r\n\r\nfeature liga {\r\n  sub f i by f_i;\r\n} liga;\r\n\r\n"
                 "feature kern {\r\n  pos A V -40;\r\n} kern;\r\n"},
        {"spaces and comment", "feature liga {\n  sub f i by f_i;\n} liga; \t\n# after liga\n\n"
                               "feature kern {\n  pos A V -40; # caf\xc3\xa9\n} kern;"},
        {"no prefix, one block", "feature ccmp {\n  sub A by A;\n} ccmp;\n\n\n"},
    };
    const QString dir = freshDir("feature_text_user");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFont f;
        ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
        otl::LayoutFea* layout = layoutOf(f.handle);
        ASSERT_TRUE(layout);
        layout->setFeaText(std::string(c.text));
        roundTrip(f.handle, dir + QStringLiteral("/case%1").arg(++n));
    }
}

// Everything a user may type around the features: languagesystems, classes, lookups outside
// features, comments between them, table blocks (the name table is kept as a block of its own),
// a feature given in two blocks, and a table statement not yet closed.
TEST_F(FeatureTextReopen, EveryPartOfATextComesBack)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"tables between and after features",
         "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature liga {\n  sub f i by f_i;\n} liga;\n"
         "table GDEF {\n  GlyphClassDef [A], [f_i], , ;\n} GDEF;\n\nfeature kern {\n  pos A V -40;\n} kern;\n"
         "table OS/2 {\n  FSType 0;\n  TypoAscender 800;\n} OS/2;\n"
         "table name {\n  nameid 256 \"Alternates\";\n  nameid 257 3 1 0x409 \"Caf\\00e9\";\n} name;\n"},
        {"prefix with classes, lookups and comments",
         "# Made by hand\nlanguagesystem DFLT dflt;\n@caps = [A V];\n@lower = [f i];\n"
         "lookup SHARED {\n  sub f by i;\n} SHARED;\n\nfeature liga {\n  lookup SHARED;\n} liga;\n"
         "# between the features\nlookup KERNING {\n  pos @caps @caps -10;\n} KERNING;\n"
         "feature kern {\n  lookup KERNING;\n} kern;\n# the end\n"},
        {"a feature in two blocks",
         "languagesystem DFLT dflt;\nfeature liga {\n  sub f i by f_i;\n} liga;\n"
         "feature kern {\n  pos A V -40;\n} kern;\n"
         "feature liga {\n  sub f f by f_f;\n} liga;\nlookup AFTER {\n  sub A by V;\n} AFTER;\n# last comment\n"},
        {"prefix without languagesystems",
         "@caps = [A V];\nfeature kern {\n  pos @caps @caps -10;\n} kern;\n"},
        {"only a name table", "table name {\n  nameid 256 \"Swash\";\n} name;\n"},
        {"name table in the prefix, none after",
         "languagesystem DFLT dflt;\ntable name {\n  nameid 256 \"Swash\";\n} name;\n@caps = [A V];\n"
         "feature salt {\n  featureNames {\n    name \"Swash\";\n  };\n  sub A by V;\n} salt;\n"},
        {"name table still open", "languagesystem DFLT dflt;\ntable name {\n  nameid 256 \"Swash\";\n"
                                  "feature liga {\n  sub f i by f_i;\n} liga;\n# after\n"},
    };
    const QString dir = freshDir("feature_text_parts");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFont f;
        ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
        otl::LayoutFea* layout = layoutOf(f.handle);
        ASSERT_TRUE(layout);
        layout->setFeaText(std::string(c.text));
        // Nothing of the text is lost or added in the layout itself.
        std::string whole;
        for (const std::string& part : storedParts(*layout))
            whole += part.substr(part.find(": ") + 2);
        EXPECT_EQ(whole.size(), std::string(c.text).size());
        roundTrip(f.handle, dir + QStringLiteral("/case%1").arg(++n));
    }
}

// A .ykj of the earlier writer: its prefix holds the languagesystems a compile added, every feature
// has one element, and a user may have typed a name table into a feature's block. It opens with
// those blocks; the name table goes to the table blocks, as in the binary form.
TEST_F(FeatureTextReopen, TheEarlierJsonFormOpens)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    layoutOf(f.handle)->setFeaText(std::string("feature liga {\n  sub f i by f_i;\n} liga;\n"));
    const QString dir = freshDir("feature_text_earlier");
    const QString path = dir + "/earlier.ykj";
    QString why;
    ASSERT_TRUE(save(f.handle, path, ovBlockPackageWriter::Json, nullptr, &why)) << why.toStdString();
    const char* const kEarlier = R"PY(
import json, sys
d = json.load(open(sys.argv[1]))
d['font']['openTypeFeatures'] = [
    {'feature': '#> languagesystem\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt;\n#< languagesystem\n@caps = [A V];\n'},
    {'name': 'liga', 'feature': 'feature liga {\n  sub f i by f_i;\n} liga;\n'},
    {'name': 'ss01', 'feature': 'feature ss01 {\n  sub A by V;\n} ss01;\ntable name {\n  nameid 256 "Alt";\n} name;\n'},
    {'name': 'kern'},
]
json.dump(d, open(sys.argv[1], 'w'))
)PY";
    ASSERT_EQ(runPython({QStringLiteral("-c"), QString::fromUtf8(kEarlier), path}), 0);
    ovPackage back = open(path, true, &why);
    ASSERT_TRUE(back.isLive()) << why.toStdString();
    const otl::LayoutFea* read = layoutOf(back);
    ASSERT_TRUE(read);
    EXPECT_EQ(storedParts(*read),
              (std::vector<std::string>{
                  "prefix: #> languagesystem\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt;\n#< "
                  "languagesystem\n@caps = [A V];\n",
                  "liga: feature liga {\n  sub f i by f_i;\n} liga;\n", "ss01: feature ss01 {\n  sub A by V;\n} ss01;\n",
                  "kern: ", "tables: table name {\n  nameid 256 \"Alt\";\n} name;\n"}));
    back.release();
}

} // namespace
