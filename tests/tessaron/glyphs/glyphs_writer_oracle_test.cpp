// Glyphs sources we write read back as the font they came from, by glyphsLib and by our reader.
#include "glyphs_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/glyphs/Writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace glyphstest;

namespace {

struct Form {
    const char* name;
    bool legacy;
    bool folder;
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

class GlyphsWriterOracle : public testing::TestWithParam<Form> {};

TEST_P(GlyphsWriterOracle, GlyphsLibAndOurReaderReadTheSourceFont)
{
    const std::string dir = fixtureDir();
    ASSERT_FALSE(dir.empty()) << "the fixtures could not be made";
    const std::string source = dir + "/fixture3.glyphs";
    std::unique_ptr<ts::Package> package = read(source);
    ASSERT_TRUE(package);
    const std::string ours = facts(*package);

    const Form form = GetParam();
    const std::string out = dir + "/written-" + std::to_string(::getpid()) + "-" + form.name +
                            (form.folder ? ".glyphspackage" : ".glyphs");
    std::system(("rm -rf '" + out + "'").c_str());
    ts::Options options;
    options.exportOptions.legacyFormat = form.legacy;
    {
        std::string streamPath = out;
        if (form.folder) {
            std::system(("mkdir -p '" + out + "'").c_str());
            streamPath = out + "/fontinfo.plist";
        }
        std::ofstream stream(streamPath, std::ios::binary);
        glyphs::Writer writer(&stream, form.folder ? out : std::string());
        ASSERT_TRUE(writer.go(package.get(), &options)) << writer.lastError();
    }
    const std::string text = slurp(form.folder ? out + "/fontinfo.plist" : out);
    EXPECT_EQ(text.find(".formatVersion = 3;") != std::string::npos, !form.legacy || form.folder);

    // glyphsLib gives the same UFOs from our file as from the source. The newer form keeps
    // right-to-left pairs under "kerningRTL", which glyphsLib does not read: they are left to our
    // reader below.
    auto glyphsLibFacts = [&](const std::string& path) {
        std::string kept;
        for (const std::string& l : lines(oracleFacts(path)))
            if (form.legacy && !form.folder ? true : !(l.compare(0, 5, "kern ") == 0 && l.find("alef-ar") != std::string::npos))
                kept += l + "\n";
        return kept;
    };
    expectSameLines(glyphsLibFacts(source), glyphsLibFacts(out));
    // Our reader reads it back as it read the source.
    std::unique_ptr<ts::Package> again = read(out);
    ASSERT_TRUE(again);
    expectSameLines(ours, facts(*again));
    EXPECT_EQ(again->style->axes.masters.size(), 2u);
    // The older form names the axes only when they are not weight and width; a width axis that
    // does not vary then goes.
    if (!form.legacy || form.folder)
        EXPECT_EQ(again->style->axes.axes.size(), package->style->axes.axes.size());
    ASSERT_GE(again->style->axes.axes.size(), 1u);
    EXPECT_EQ(again->style->axes.axes[0].name, "Weight");
    EXPECT_EQ(again->style->names.tfn, "Glyphs Fixture");
    EXPECT_EQ(again->style->metrics.upm, 2816);
    std::vector<std::string> order, expected;
    for (const ts::Glyph* g : again->font->glyphs)
        order.push_back(g->name);
    for (const ts::Glyph* g : package->font->glyphs)
        expected.push_back(g->name);
    EXPECT_EQ(order, expected);
    if (!HasFailure())
        std::system(("rm -rf '" + out + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Forms, GlyphsWriterOracle,
                         testing::Values(Form{"g3", false, false}, Form{"g2", true, false},
                                         Form{"pkg", true, true}),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });
