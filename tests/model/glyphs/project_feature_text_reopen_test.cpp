// Feature texts through both project forms: every block comes back as it was written, the blank
// lines a decompiler or a user leaves after a block included, so that a font saved, reopened and
// saved again writes the same project (byte for byte in the binary form, the same JSON value in
// the other).
#include "project_file_helpers.h"

#include "model/ovglyph.h"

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

// Where the blocks of a font's features differ, they differ at the end.
std::string tail(const std::string& text) { return text.substr(text.size() > 24 ? text.size() - 24 : 0); }

otl::LayoutFea* layoutOf(const ovPackage& font)
{
    PackageImpl* impl = packageImplOf(font);
    return impl && impl->package && impl->package->font ? impl->package->font->getLayoutFea() : nullptr;
}

// The JSON value with its keys sorted, which is what the JSON form keeps from one save to the next.
QByteArray canonicalJson(const QByteArray& text)
{
    QByteArray out;
    if (runPython({QStringLiteral("-c"),
                   QStringLiteral("import json,sys; sys.stdout.write(json.dumps(json.load(sys.stdin), sort_keys=True))")},
                  &out, text) != 0)
        return QByteArray();
    return out;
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
        ASSERT_GT(want.size(), 1u);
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
            if (!json)
                EXPECT_EQ(read->storedFeaText(), source->storedFeaText());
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

} // namespace
